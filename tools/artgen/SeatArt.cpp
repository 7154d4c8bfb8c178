// The seat, chip-stack and chat art of the table: game_resources/images/seat.png + seat.plist (seat frame,
// chip strip, win mark, raise display, speech bubble, bet-spot pill, chat panel, tabs and row frames)
// and the six animated emoticons game_resources/exp/exp1.gif to exp6.gif (giflib).
#include <gif_lib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/artgen/Art.h"

using namespace artgen;

namespace {

// Writes the frames as a looping GIF: a 6x6x6 colour cube plus one transparent index (alpha under half).
bool writeGif(const std::string& path, int w, int h, const std::vector<std::function<void(Painter&)>>& frames,
              int delayCs) {
    // The folder must exist first, because opening a GIF for writing does not create directories.
    // This overload throws on failure instead of returning false, so a folder that cannot be made
    // does not reach the caller as a false result.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int error = 0;
    // The false argument turns off the existence check, so a GIF left by an earlier run is
    // overwritten.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) return false;
    GifColorType colours[256] = {};
    // An index is 36 * red + 6 * green + blue with each level from 0 to 5, and a level stands for
    // level * 51. Index 123 gives levels 3, 2 and 3, so the colour is (153, 102, 153). The pixel
    // loop below packs its indices by the same formula, so the two must change together.
    for (int i = 0; i < 216; ++i)
        colours[i] = {GifByteType(i / 36 * 51), GifByteType(i / 6 % 6 * 51), GifByteType(i % 6 * 51)};
    // The cube ends at index 215, so 255 can never be the index of a drawn colour.
    const int transparent = 255;
    ColorMapObject* map = GifMakeMapObject(256, colours);
    // The extensions written below belong to GIF89, and the version has to be chosen before the
    // screen descriptor, which writes the file header.
    EGifSetGifVersion(gif, true);
    // From here ok guards each write: after the first failure the later ones are skipped, but
    // control still reaches the map release and the file close.
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
    // Loop for ever (the application extension browsers and players read).
    unsigned char loop[3] = {1, 0, 0};
    // The loop block holds a sub-block id of 1 and a 16-bit repeat count, low byte first, where
    // zero means no limit. It has to come before the first image.
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    std::vector<GifPixelType> line(size_t(w), 0);
    for (const auto& draw : frames) {
        // Each frame starts on its own empty canvas, so a draw callback must paint the whole
        // picture and cannot build on the frame before it.
        Canvas c(w, h);
        c.clear(engine::Color4B(0, 0, 0, 0));
        Painter p{c};
        draw(p);
        GraphicsControlBlock gcb{};
        // The shown frame is erased before the next one. Without this, parts that move, such as
        // the bobbing face, would stay visible through the next frame's transparent pixels.
        gcb.DisposalMode = DISPOSE_BACKGROUND;
        gcb.DelayTime = delayCs;
        gcb.TransparentColor = transparent;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        // A graphics control block applies to the image that follows it, so it is written before
        // every image descriptor.
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
        ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                engine::Color4B px = c.pixel(x, y);
                // GIF pixels are either opaque or clear, so soft edges turn hard here: alpha 127
                // is dropped and 128 becomes fully opaque.
                if (px.a < 128) {
                    line[size_t(x)] = transparent;
                    continue;
                }
                // Rounds a channel to the nearest of the six cube levels. For 200, (1000 + 127) /
                // 255 gives 4, which is shown as 204; 25 falls to 0 and 26 rises to 1.
                auto level = [](int v) { return (v * 5 + 127) / 255; };
                line[size_t(x)] = GifPixelType(level(px.r) * 36 + level(px.g) * 6 + level(px.b));
            }
            ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    // The close stands first in the expression so that it runs even when ok is already false;
    // otherwise a failed write would leave the file open.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    std::printf("artgen: %s: %zu frames\n", path.c_str(), frames.size());
    return ok;
}

// One emoticon face of 96 x 96 in frame `i` of `n`.
void face(Painter& p, int kind, int i, int n) {
    // t stays below 1 because i stops at n - 1. Frame n would equal frame 0, so the loop closes
    // without showing one picture twice.
    const float t = float(i) / float(n);
    // With 8 frames s runs 0, 0.71, 1, 0.71, 0, -0.71, -1, -0.71. Shapes that use fabs(s)
    // therefore pulse twice per loop, and those that use s swing once.
    const float s = std::sin(t * 2 * kPi);
    // Only the crying face bobs, with cy between 46 and 54. At 54 its outer circle of radius 42
    // ends exactly at 96, the canvas edge, so a larger swing would be cut off.
    const float cx = 48, cy = 50 + (kind == 3 ? s * 4 : 0);
    const Color4F skin = hex(0xFFCA28), edge = hex(0xE65100), dark = hex(0x3E2723), white = hex(0xFFFFFF);
    const Color4F red = hex(0xE53935), blue = hex(0x42A5F5), pink = hex(0xF48FB1);
    float r = 40 + (kind == 1 ? s * 2 : 0);
    p.circle(cx, cy, r + 2, edge);
    p.circle(cx, cy, r, skin);
    switch (kind) {
        case 1: {  // laughing: squeezed eyes, open mouth
            p.rect(cx - 22, cy - 12, 14, 4, dark);
            p.rect(cx + 8, cy - 12, 14, 4, dark);
            float open = 10 + 6 * std::fabs(s);
            p.rounded(cx - 18, cy + 6, 36, open, 6, dark);
            // The red strip is placed from the mouth's lower edge, so it moves down as open grows
            // from 10 to 16.
            p.rounded(cx - 12, cy + 6 + open - 5, 24, 5, 2, red);
            break;
        }
        case 2: {  // love: heart eyes that beat
            // The hearts grow from 1 to 1.2 times their size. The two circles reach 4k + 5k = 9k
            // to each side, which is also half the triangle's width, so the outline stays joined
            // at any k.
            float k = 1 + 0.2f * std::fabs(s);
            for (float ex : {cx - 15, cx + 15}) {
                p.circle(ex - 4 * k, cy - 12, 5 * k, red);
                p.circle(ex + 4 * k, cy - 12, 5 * k, red);
                p.poly({{ex - 9 * k, cy - 10}, {ex + 9 * k, cy - 10}, {ex, cy + 1 * k}}, red);
            }
            p.rounded(cx - 14, cy + 12, 28, 8, 4, dark);
            p.circle(cx - 26, cy + 6, 6, pink);
            p.circle(cx + 26, cy + 6, 6, pink);
            break;
        }
        case 3: {  // crying: tears running down
            p.rect(cx - 22, cy - 12, 14, 4, dark);
            p.rect(cx + 8, cy - 12, 14, 4, dark);
            p.rounded(cx - 12, cy + 14, 24, 6, 3, dark);
            // Each tear falls 30 pixels per loop, 3.75 per frame. The right one runs half a cycle
            // apart: in frame 0 the offsets are 0 and 15, in frame 4 they are 15 and 0.
            float drop = std::fmod(t * 30, 30);
            p.circle(cx - 15, cy - 4 + drop, 4, blue);
            p.circle(cx + 15, cy - 4 + std::fmod(drop + 15, 30), 4, blue);
            break;
        }
        case 4: {  // angry: red face pulsing, brows down
            Color4F angry = hex(0xFF7043);
            angry.a = 0.4f + 0.4f * std::fabs(s);
            // The tint is laid over the plain face before the brows, eyes and mouth, so those keep
            // their dark colour.
            p.circle(cx, cy, r, angry);
            p.poly({{cx - 26, cy - 22}, {cx - 8, cy - 14}, {cx - 9, cy - 10}, {cx - 27, cy - 18}}, dark);
            p.poly({{cx + 26, cy - 22}, {cx + 8, cy - 14}, {cx + 9, cy - 10}, {cx + 27, cy - 18}}, dark);
            p.circle(cx - 15, cy - 6, 4, dark);
            p.circle(cx + 15, cy - 6, 4, dark);
            p.rounded(cx - 14, cy + 14, 28, 5, 2, dark);
            break;
        }
        case 5: {  // cool: sunglasses with a moving glint
            p.rounded(cx - 30, cy - 18, 26, 14, 5, dark);
            p.rounded(cx + 4, cy - 18, 26, 14, 5, dark);
            p.rect(cx - 4, cy - 14, 8, 3, dark);
            // The glint moves one way, from x = 20 in frame 0 to 65.5 in frame 7, then starts
            // again. It is drawn after the lenses to lie on top of them.
            float gx = cx - 28 + 52 * t;
            p.poly({{gx, cy - 18}, {gx + 5, cy - 18}, {gx + 1, cy - 4}, {gx - 4, cy - 4}},
                   hex(0xFFFFFF, 0.8f));
            p.poly({{cx - 14, cy + 12}, {cx + 16, cy + 8}, {cx + 14, cy + 14}, {cx - 12, cy + 17}}, dark);
            break;
        }
        default: {  // wink and thumbs up
            p.circle(cx - 15, cy - 10, 5, dark);
            // With 8 frames the right eye is open in frames 0 to 3 and a closed bar in 4 to 7.
            if (i % n < n / 2)
                p.circle(cx + 15, cy - 10, 5, dark);
            else
                p.rect(cx + 8, cy - 11, 14, 4, dark);
            p.poly({{cx - 16, cy + 10}, {cx + 16, cy + 10}, {cx, cy + 22}}, dark);
            // All three hand parts subtract the same offset, so the hand rises by up to 4 pixels
            // as one piece.
            float up = 4 * std::fabs(s);
            p.rounded(70, 66 - up, 18, 22, 5, white);
            p.rounded(74, 52 - up, 9, 18, 4, white);
            p.rounded(72, 68 - up, 14, 18, 4, skin);
            break;
        }
    }
}

void drawSeat(const std::string& out) {
    const Color4F gold = hex(0xF2C230), goldDark = hex(0x9C6B10), white = hex(0xFFFFFF);
    std::vector<Frame> frames;
    // Frame callbacks paint from back to front. Inset and corner radius change by equal amounts (0
    // and 16, 1 and 15, 3 and 13, 5 and 11), which keeps the rims evenly wide around the corners.
    frames.push_back({"seat_frame.png", 140, 137, [=](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 16, hex(0x000000, 0.45f));
                          p.rounded(1, 1, w - 2, h - 2, 15, goldDark);
                          p.rounded(3, 3, w - 6, h - 6, 13, gold);
                          p.rounded(5, 5, w - 10, h - 10, 11, hex(0x1B2A36));
                      }});
    frames.push_back({"seat_winbg.png", 170, 170, [=](Painter& p, float w, float h) {
                          // Twelve rays start 30 degrees apart and are about 13 degrees wide,
                          // which leaves gaps of about 17 degrees between them.
                          for (int i = 0; i < 12; ++i) {
                              float a0 = float(i) * 2 * kPi / 12, a1 = a0 + kPi / 14;
                              p.poly({{w / 2, h / 2},
                                      {w / 2 + std::cos(a0) * w / 2, h / 2 + std::sin(a0) * h / 2},
                                      {w / 2 + std::cos(a1) * w / 2, h / 2 + std::sin(a1) * h / 2}},
                                     hex(0xFFE082, 0.55f));
                          }
                          p.circle(w / 2, h / 2, w * 0.36f, hex(0xFFF59D, 0.35f));
                      }});
    frames.push_back({"seat_chips_bg.png", 124, 24,
                      [](Painter& p, float w, float h) { p.rounded(0, 0, w, h, 10, hex(0x000000, 0.7f)); }});
    frames.push_back({"seat_name_bg.png", 150, 26,
                      [](Painter& p, float w, float h) { p.rounded(0, 0, w, h, 10, hex(0x000000, 0.55f)); }});
    frames.push_back({"seat_win.png", 110, 44, [=](Painter& p, float w, float h) {
                          // The notched tails reach in to x = 20 while the plate starts at 12, so
                          // the plate, painted later, hides the joint.
                          p.poly({{0, 8}, {14, 22}, {0, 36}, {20, 36}, {20, 8}}, hex(0xB71C1C));
                          p.poly({{w, 8}, {w - 14, 22}, {w, 36}, {w - 20, 36}, {w - 20, 8}}, hex(0xB71C1C));
                          p.rounded(12, 2, w - 24, h - 4, 8, goldDark);
                          p.rounded(14, 4, w - 28, h - 8, 7, hex(0xE53935));
                          p.text("WIN", w / 2, h / 2, 26, white);
                      }});
    frames.push_back({"seat_raise_bg.png", 108, 30, [](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 12, hex(0x000000, 0.65f));
                          p.rounded(2, 2, w - 4, h - 4, 10, hex(0x37474F, 0.9f));
                      }});
    // No tail: the table shows the bubble above lower seats and below upper ones.
    frames.push_back({"chat_bubble.png", 300, 88, [](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 20, hex(0x000000, 0.35f));
                          p.rounded(2, 2, w - 4, h - 4, 18, hex(0x8D6E63));
                          p.rounded(4, 4, w - 8, h - 8, 16, hex(0xFFF8E1));
                      }});
    frames.push_back({"chip_pill.png", 120, 34, [](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 16, hex(0x000000, 0.6f));
                          p.rounded(1, 1, w - 2, h - 2, 15, hex(0x263238, 0.6f));
                      }});
    frames.push_back({"chat_panel.png", 360, 520, [=](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 18, hex(0x000000, 0.5f));
                          p.rounded(2, 2, w - 4, h - 4, 16, goldDark);
                          p.rounded(5, 5, w - 10, h - 10, 14, hex(0x1E2B38, 0.96f));
                          // The inner area ends at 62 + 446 = 508, which leaves 12 pixels below it
                          // like the 12 at the sides. The 446 is fixed, so a new panel height
                          // needs a new value here.
                          p.rounded(12, 62, w - 24, 446, 10, hex(0x0F1820, 0.9f));
                      }});
    frames.push_back({"chat_tab.png", 160, 48, [](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 12, hex(0x3A4D5E));
                          p.rounded(2, 2, w - 4, h - 4, 10, hex(0x2A3A48));
                      }});
    frames.push_back(
        {"chat_tab_on.png", 140, 6, [=](Painter& p, float w, float h) { p.rounded(0, 0, w, h, 3, gold); }});
    frames.push_back({"block_chat_bg1.png", 32, 32,
                      [](Painter& p, float w, float h) { p.rect(0, 0, w, h, hex(0xFFFFFF)); }});
    frames.push_back({"block_chat_line.png", 32, 2,
                      [](Painter& p, float w, float h) { p.rect(0, 0, w, h, hex(0x5C6B78, 0.8f)); }});
    sheet(out + "/game_resources/images", "seat", frames, 512);

    // Kind 6 has no case of its own in face and takes the default branch; a further kind without a
    // case would draw that same wink.
    for (int kind = 1; kind <= 6; ++kind) {
        const int n = 8;
        std::vector<std::function<void(Painter&)>> steps;
        // kind and i are captured by value because the callbacks run later, inside writeGif. n
        // needs no capture, being a constant that is passed by value.
        for (int i = 0; i < n; ++i)
            steps.push_back([kind, i](Painter& p) { face(p, kind, i, n); });
        char path[96];
        std::snprintf(path, sizeof path, "/game_resources/exp/exp%d.gif", kind);
        // A failed file is reported and the loop goes on with the next kind. A delay of 12
        // hundredths over 8 frames makes a loop of 0.96 seconds.
        if (!writeGif(out + path, 96, 96, steps, 12)) std::fprintf(stderr, "artgen: cannot write %s\n", path);
    }
}

// The constructor runs during static initialisation and receives the set's name and its draw
// function, so no call to drawSeat appears in this file.
const ArtSet reg("seat", drawSeat);

}  // namespace
