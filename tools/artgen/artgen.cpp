// artgen: draws the placeholder art and sounds of the resource pack.
//   artgen OUTPUT_RESOURCES_DIR
// Writes game_resources/images/game.png + game.plist (one sprite sheet with the card pieces, card back and
// dark face, chips, status icons, hand titles, portraits, check boxes, the dealer button and dealer),
// main_resources/images/dialog/*.png (buttons, panel, check box, slider), a table background, and short
// generated tones under the sound names the game plays. Run once; the output is committed.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/FontCache.h"
#include "engine/assets/TextLayout.h"
#include "engine/render/Canvas.h"
#include "engine/render/PngWriter.h"

using engine::Canvas;
using engine::Color4F;
using engine::RasterVertex;
using engine::Vec2;

namespace fs = std::filesystem;

namespace {

constexpr float kPi = 3.14159265f;

// Takes 0xRRGGBB and scales each byte from 0..255 to 0..1; bits above the low 24 are dropped.
// 0xF2C230 gives 242/255, 194/255 and 48/255, about 0.95, 0.76 and 0.19.
Color4F hex(unsigned rgb, float a = 1) {
    return Color4F(((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, a);
}

// Drawing on a canvas in image coordinates (y down).
struct Painter {
    // Held by reference, so the canvas has to outlive the painter.
    Canvas& c;
    // Gives every vertex the same colour. Outlines are passed convex: callers cut a concave shape
    // such as a tick or a ring into convex pieces first.
    void poly(const std::vector<Vec2>& pts, const Color4F& col) {
        std::vector<RasterVertex> v;
        for (auto& p : pts)
            v.push_back(RasterVertex{p.x, p.y, 0, 0, col});
        c.fillPolygon(v.data(), int(v.size()), nullptr, nullptr);
    }
    void rect(float x, float y, float w, float h, const Color4F& col) {
        poly({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, col);
    }
    // Approximates the circle by a 48-sided polygon. The closing point is not repeated, since the
    // polygon joins last to first. At radius 36, the largest used here, a side strays less than
    // 0.08 pixel from the true circle.
    void circle(float cx, float cy, float r, const Color4F& col) {
        std::vector<Vec2> pts;
        for (int i = 0; i < 48; ++i)
            pts.push_back({cx + r * std::cos(i * 2 * kPi / 48), cy + r * std::sin(i * 2 * kPi / 48)});
        poly(pts, col);
    }
    // A rounded rectangle: one convex outline, so translucent colours blend once.
    void rounded(float x, float y, float w, float h, float r, const Color4F& col) {
        // A radius above half the shorter side would make opposite corner arcs cross. At exactly
        // half, as for a 14 high bar with radius 7, the ends become semicircles.
        r = std::min(r, std::min(w, h) / 2);
        std::vector<Vec2> pts;
        const Vec2 centres[4] = {
            {x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}, {x + r, y + r}};
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i <= 8; ++i) {
                // With y down, k = 0 sweeps from -90 to 0 degrees, the top right corner, and each
                // further k adds 90 degrees. The centres must stay in this clockwise order,
                // because the straight sides arise only from joining the last point of one arc to
                // the first of the next.
                float a = (k - 1) * kPi / 2 + i * (kPi / 2) / 8;
                pts.push_back({centres[k].x + r * std::cos(a), centres[k].y + r * std::sin(a)});
            }
        poly(pts, col);
    }
    // Sets the vertices itself because poly() has one colour for the whole shape; here the two
    // upper corners differ from the two lower ones.
    void vgradient(float x, float y, float w, float h, const Color4F& top, const Color4F& bottom) {
        RasterVertex v[4] = {
            {x, y, 0, 0, top}, {x + w, y, 0, 0, top}, {x + w, y + h, 0, 0, bottom}, {x, y + h, 0, 0, bottom}};
        c.fillPolygon(v, 4, nullptr, nullptr);
    }
    // Text centred on (cx, cy) through the installed CJK font.
    void text(const std::string& s, float cx, float cy, float size, const Color4F& col) {
        auto* fonts = engine::FontCache::getInstance();
        int face = fonts->faceForPath(fonts->resolveSystemFont("Arial"));
        // Without a usable font the text is left out and the rest of the picture is still drawn.
        if (face < 0) return;
        auto cps = engine::utf8ToCodepoints(s);
        float width = 0;
        // The face is looked up per code point, so one string can mix Latin and Chinese glyphs
        // from different fonts.
        for (uint32_t cp : cps)
            width += fonts->getAdvance(fonts->faceForCodepoint(face, cp), cp, size);
        engine::FontMetrics m = fonts->getMetrics(face, size);
        // Ascender counts up from the baseline and descender is negative. With 18 and -4 the
        // baseline lands 7 below cy, so the line spans cy - 11 to cy + 11. The metrics are those
        // of the base face even when the glyphs come from a fallback.
        float pen = cx - width / 2, base = cy + (m.ascender + m.descender) / 2;
        for (uint32_t cp : cps) {
            int f = fonts->faceForCodepoint(face, cp);
            engine::GlyphBitmap g = fonts->rasterize(f, cp, size);
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x) {
                    // The bitmap holds coverage from 0 to 255, one value per pixel, row by row.
                    float a = g.alpha[size_t(y) * g.width + x] / 255.f;
                    if (a <= 0) continue;
                    float px = pen + g.left + x, py = base - g.top + y;
                    // Each glyph pixel becomes a unit square whose alpha is the coverage times
                    // that of the colour, so smooth edges blend with what is already painted.
                    // Backgrounds therefore have to be drawn before their text.
                    rect(px, py, 1, 1, Color4F(col.r, col.g, col.b, col.a * a));
                }
            // Has to advance by the same face and size as the measuring pass, or the text would no
            // longer be centred.
            pen += fonts->getAdvance(f, cp, size);
        }
    }
};

// s is roughly half the height of the symbol: the diamond reaches s above and below the centre and
// 0.72 s to each side. The other suits are built from overlapping pieces, so the colour should be
// opaque; a translucent one would show darker where pieces overlap. A name that matches no branch
// is drawn as a club.
void suitShape(Painter& p, const std::string& suit, float cx, float cy, float s, const Color4F& col) {
    if (suit == "diamond") {
        p.poly({{cx, cy - s}, {cx + s * 0.72f, cy}, {cx, cy + s}, {cx - s * 0.72f, cy}}, col);
    } else if (suit == "heart") {
        p.circle(cx - s * 0.45f, cy - s * 0.3f, s * 0.5f, col);
        p.circle(cx + s * 0.45f, cy - s * 0.3f, s * 0.5f, col);
        p.poly({{cx - s * 0.93f, cy - s * 0.12f}, {cx + s * 0.93f, cy - s * 0.12f}, {cx, cy + s * 0.95f}},
               col);
    } else if (suit == "spade") {
        p.circle(cx - s * 0.45f, cy + s * 0.2f, s * 0.48f, col);
        p.circle(cx + s * 0.45f, cy + s * 0.2f, s * 0.48f, col);
        p.poly({{cx - s * 0.9f, cy + s * 0.05f}, {cx, cy - s * 0.95f}, {cx + s * 0.9f, cy + s * 0.05f}}, col);
        p.poly({{cx - s * 0.12f, cy + s * 0.3f},
                {cx + s * 0.12f, cy + s * 0.3f},
                {cx + s * 0.35f, cy + s},
                {cx - s * 0.35f, cy + s}},
               col);
    } else {  // club
        p.circle(cx, cy - s * 0.45f, s * 0.42f, col);
        p.circle(cx - s * 0.48f, cy + s * 0.15f, s * 0.42f, col);
        p.circle(cx + s * 0.48f, cy + s * 0.15f, s * 0.42f, col);
        p.poly(
            {{cx - s * 0.12f, cy}, {cx + s * 0.12f, cy}, {cx + s * 0.35f, cy + s}, {cx - s * 0.35f, cy + s}},
            col);
    }
}

// A sprite waiting to be drawn. main() first collects all of them, pack() then fills in x and y,
// and only after that does draw run, with the size as floats. A draw closure must therefore copy
// loop variables, while main()'s own locals may be captured by reference.
struct Frame {
    std::string name;
    int w, h;
    std::function<void(Painter&, float w, float h)> draw;
    int x = 0, y = 0;
};

// Needs the positions set by pack(). Sprites are stored untrimmed and unrotated, so the offset is
// zero and the source rectangle is the whole frame. Names go into the XML unescaped and must not
// contain characters such as & or <.
void writePlist(const std::string& path, const std::string& texture, const std::vector<Frame>& frames, int tw,
                int th) {
    std::ofstream f(path);
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n";
    for (auto& fr : frames) {
        f << "    <key>" << fr.name << "</key>\n    <dict>\n"
          << "      <key>frame</key><string>{{" << fr.x << "," << fr.y << "},{" << fr.w << "," << fr.h
          << "}}</string>\n"
          << "      <key>offset</key><string>{0,0}</string>\n"
          << "      <key>rotated</key><false/>\n"
          << "      <key>sourceColorRect</key><string>{{0,0},{" << fr.w << "," << fr.h << "}}</string>\n"
          << "      <key>sourceSize</key><string>{" << fr.w << "," << fr.h << "}</string>\n    </dict>\n";
    }
    f << "  </dict>\n  <key>metadata</key>\n  <dict>\n    <key>format</key><integer>2</integer>\n"
      << "    <key>size</key><string>{" << tw << "," << th << "}</string>\n"
      << "    <key>textureFileName</key><string>" << texture << "</string>\n  </dict>\n</dict>\n</plist>\n";
}

// Shelf packing into a sheet of the given width; returns the height used.
int pack(std::vector<Frame>& frames, int width) {
    // Frames keep their list order, and a shelf is as high as its tallest frame. The 22 wide rank
    // sprites advance by 23, so the 22nd ends at 505 in a 512 sheet and the 23rd opens a second
    // shelf at y = 25.
    int x = 0, y = 0, shelf = 0;
    for (auto& f : frames) {
        // Tests the frame without its gap, so one that ends exactly at the sheet's edge still
        // fits. No frame may be wider than the sheet, since a new shelf would not help it.
        if (x + f.w > width) {
            x = 0;
            // The one pixel gap, here between shelves and below between neighbours, keeps filtered
            // sampling at a sprite's edge from picking up the next sprite.
            y += shelf + 1;
            shelf = 0;
        }
        f.x = x;
        f.y = y;
        x += f.w + 1;
        shelf = std::max(shelf, f.h);
    }
    return y + shelf;
}

// Starts from a fully transparent canvas, so whatever draw leaves untouched, such as the area
// outside rounded corners, stays see-through. The folder is created before saving.
void image(const std::string& path, int w, int h, const std::function<void(Painter&)>& draw) {
    Canvas c(w, h);
    c.clear(engine::Color4B(0, 0, 0, 0));
    Painter p{c};
    draw(p);
    fs::create_directories(fs::path(path).parent_path());
    engine::savePng(c, path);
}

// Writes a mono 16-bit PCM file whose pitch glides from freq to freq2. For 0.25 seconds n is 5512
// samples, which makes 11024 data bytes and a RIFF size of 11060.
void tone(const std::string& path, float seconds, float freq, float freq2) {
    const int rate = 22050;
    int n = int(seconds * rate);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream f(path, std::ios::binary);
    // Copies the value's bytes in host order. WAV fields are little-endian, so this relies on a
    // little-endian host.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // 36 counts the header bytes after this field: 4 for WAVE, 24 for the format chunk and 8 for
    // the data chunk's header.
    u32(uint32_t(36 + n * 2));
    f.write("WAVEfmt ", 8);
    // The format chunk in field order: its length, PCM, one channel, sample rate, bytes per
    // second, bytes per sample frame and bits per sample.
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    f.write("data", 4);
    u32(uint32_t(n * 2));
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        float t = float(i) / float(n);
        // The phase is summed step by step because the frequency changes. Taking the sine of the
        // current frequency times the elapsed time would overshoot: a glide from 440 to 880 would
        // end sounding like 1320.
        phase += 2 * kPi * (freq + (freq2 - freq) * t) / rate;
        // Rises to full level over the first 5 percent, then fades to nearly zero at the end,
        // which avoids clicks. The product peaks at 0.95, so samples stay within about 8550, well
        // inside 16 bits.
        float env = std::min(1.f, t * 20) * (1 - t);
        u16(uint16_t(int16_t(9000 * env * std::sin(phase))));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: artgen OUTPUT_RESOURCES_DIR\n");
        return 2;
    }
    std::string out = argv[1];
    const char* suits[] = {"diamond", "club", "heart", "spade"};
    const char* ranks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "j", "q", "k", "a"};
    const Color4F red = hex(0xD0202A), black = hex(0x1A1A22), white = hex(0xFFFFFF), gold = hex(0xF2C230);
    std::vector<Frame> frames;

    for (const char* colour : {"red", "black"})
        for (const char* rank : ranks) {
            Color4F col = std::string(colour) == "red" ? red : black;
            std::string label = rank;
            for (auto& ch : label)
                ch = char(std::toupper(ch));
            // The file name keeps the lower-case rank while the label is upper-case. label and col
            // are copied because both are gone by the time the sprite is drawn.
            frames.push_back({std::string("card_rank_") + rank + "_" + colour + ".png", 22, 24,
                              [label, col](Painter& p, float w, float h) {
                                  // "10" is the only label with two characters and gets a smaller
                                  // size to fit the 22 pixel width.
                                  p.text(label, w / 2, h / 2, label.size() > 1 ? 17 : 21, col);
                              }});
        }
    for (const char* suit : suits) {
        Color4F col = (std::string(suit) == "diamond" || std::string(suit) == "heart") ? red : black;
        frames.push_back(
            {std::string("card_suit_") + suit + "_shape.png", 18, 18,
             [suit, col](Painter& p, float w, float h) { suitShape(p, suit, w / 2, h / 2, 8, col); }});
        for (const char* face : {"j", "q", "k"}) {
            std::string F = face;
            F[0] = char(std::toupper(F[0]));
            frames.push_back({std::string("card_suit_") + suit + "_" + face + ".png", 40, 52,
                              [suit, col, F](Painter& p, float w, float h) {
                                  // Borders come from painting ever smaller shapes over each
                                  // other: each inset of 2 leaves a 2 pixel band of the layer
                                  // below. The order must stay from largest to smallest, with
                                  // letter and suit last.
                                  p.rounded(1, 1, w - 2, h - 2, 5, hex(0xF4E6C0));
                                  p.rounded(3, 3, w - 6, h - 6, 4, col);
                                  p.rounded(5, 5, w - 10, h - 10, 3, hex(0xFFF8E6));
                                  p.text(F, w / 2, h * 0.36f, 20, col);
                                  suitShape(p, suit, w / 2, h * 0.72f, 7, col);
                              }});
        }
    }
    frames.push_back({"card_front.png", 60, 84, [&](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 6, hex(0x9A9A9A));
                          p.rounded(1, 1, w - 2, h - 2, 5, white);
                      }});
    frames.push_back({"card_back_2.png", 60, 84, [&](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 6, white);
                          p.rounded(3, 3, w - 6, h - 6, 4, hex(0x1F4E9C));
                          // Centres run from 10 to 50 across and 12 to 72 down, which puts the
                          // grid's middle at (30, 42), the centre of the 60 by 84 card.
                          for (int i = 0; i < 5; ++i)
                              for (int j = 0; j < 7; ++j)
                                  suitShape(p, "diamond", 10 + i * 10, 12 + j * 10, 3.5f, hex(0x3D74D0));
                      }});
    frames.push_back({"card_bg_2.png", 60, 84, [&](Painter& p, float w, float h) {
                          // One shape only, since a second translucent layer would darken the
                          // overlap.
                          p.rounded(0, 0, w, h, 6, Color4F(0, 0, 0, 0.45f));
                      }});
    const unsigned chipColours[] = {0xC62828, 0x1565C0, 0x2E7D32, 0x212121, 0x6A1B9A};
    for (int i = 0; i < 5; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "icon_chip%02d.png", i + 1);
        unsigned c = chipColours[i];
        frames.push_back({name, 32, 32, [c, white](Painter& p, float w, float h) {
                              p.circle(w / 2, h / 2, 15.5f, hex(c));
                              // Eight spots 45 degrees apart, 12 from the centre with radius 2.5.
                              // They reach from 9.5 to 14.5, clear of both the chip's edge at 15.5
                              // and the white ring, which ends at 8.
                              for (int k = 0; k < 8; ++k) {
                                  float a = k * kPi / 4;
                                  p.circle(w / 2 + std::cos(a) * 12, h / 2 + std::sin(a) * 12, 2.5f, white);
                              }
                              p.circle(w / 2, h / 2, 8, white);
                              p.circle(w / 2, h / 2, 6.5f, hex(c));
                          }});
    }
    struct Status {
        const char* name;
        const char* text;
        unsigned colour;
    } statuses[] = {{"fold", "弃牌", 0x757575},   {"call", "跟注", 0x1E88E5},  {"check", "看牌", 0x43A047},
                    {"raise", "加注", 0xF4511E},  {"allin", "全下", 0xD81B60}, {"thinking", "思考", 0xFDD835},
                    {"waiting", "等待", 0x8D6E63}};
    // Each closure copies its whole entry; the pointers in it refer to string literals and stay
    // valid.
    for (auto& s : statuses)
        frames.push_back(
            {std::string("icon_status_") + s.name + ".png", 64, 26, [s, white](Painter& p, float w, float h) {
                 p.rounded(0, 0, w, h, 8, hex(s.colour));
                 p.text(s.text, w / 2, h / 2, 16, white);
             }});
    struct Title {
        const char* name;
        const char* text;
    } titles[] = {{"royalflush", "皇家同花顺"}, {"straightflush", "同花顺"}, {"fourkind", "金刚"},
                  {"fullhouse", "葫芦"},        {"flush", "同花"},           {"straight", "顺子"},
                  {"threekind", "三条"},        {"twopair", "两对"},         {"onepair", "对子"},
                  {"highcard", "高牌"}};
    // The longest title has five full-width characters, about 120 pixels at size 24, and so fits
    // the 140 wide plate.
    for (auto& t : titles)
        frames.push_back(
            {std::string("title_0_") + t.name + ".png", 140, 36, [t, gold](Painter& p, float w, float h) {
                 p.rounded(0, 0, w, h, 10, hex(0x4A1010, 0.85f));
                 p.text(t.text, w / 2, h / 2, 24, gold);
             }});
    // All measures are fractions of the size, so one drawing serves both 80 and 64 pixels. The
    // face disc is smaller than the hair disc and sits slightly lower, which leaves the hair
    // showing mostly on top: about 5.6 pixels there and 0.8 below at size 80.
    auto portrait = [&](const std::string& name, unsigned bg, unsigned hair, int size) {
        frames.push_back(
            {name, size, size, [bg, hair](Painter& p, float w, float h) {
                 p.rounded(0, 0, w, h, w / 8, hex(bg));
                 p.circle(w / 2, h * 0.42f, w * 0.24f, hex(hair));
                 p.circle(w / 2, h * 0.45f, w * 0.2f, hex(0xF6D2B0));
                 p.poly({{w * 0.18f, h}, {w * 0.3f, h * 0.7f}, {w * 0.7f, h * 0.7f}, {w * 0.82f, h}},
                        hex(hair));
             }});
    };
    portrait("block_player_girl.png", 0xF8BBD0, 0x6D4C41, 80);
    portrait("block_player_boy.png", 0xBBDEFB, 0x263238, 80);
    portrait("icon_user_girl.png", 0xF8BBD0, 0x6D4C41, 64);
    portrait("icon_user_boy.png", 0xBBDEFB, 0x263238, 64);
    frames.push_back({"icon_checkbox1.png", 28, 28, [&](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 5, hex(0xE0E0E0));
                          p.rounded(3, 3, w - 6, h - 6, 3, hex(0x37474F));
                      }});
    frames.push_back({"icon_checkbox2.png", 28, 28, [&](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 5, hex(0xE0E0E0));
                          p.rounded(3, 3, w - 6, h - 6, 3, hex(0x37474F));
                          // A tick is concave as a whole, so it is drawn as two convex quads that
                          // share the edge from (13, 15) to (11, 20).
                          p.poly({{6, 14}, {10, 10}, {13, 15}, {11, 20}}, hex(0x66BB6A));
                          p.poly({{11, 20}, {13, 15}, {20, 6}, {24, 9}}, hex(0x66BB6A));
                      }});
    frames.push_back({"icon_button.png", 40, 40, [&](Painter& p, float w, float h) {
                          p.circle(w / 2, h / 2, 19.5f, hex(0x9E9E9E));
                          p.circle(w / 2, h / 2, 18, white);
                          p.text("D", w / 2, h / 2, 24, black);
                      }});
    frames.push_back({"icon_kiss0.png", 32, 28, [&](Painter& p, float w, float) {
                          suitShape(p, "heart", w / 2, 14, 12, hex(0xE91E63));
                      }});
    frames.push_back({"block_player_think1.png", 88, 88, [&](Painter& p, float w, float h) {
                          // A ring has a hole and cannot be one convex outline. It is made of 64
                          // quads between radius 37 and 44, which meet at their edges without
                          // overlapping, so the translucent green is not blended twice. The outer
                          // radius just touches the 88 pixel frame.
                          for (int i = 0; i < 64; ++i) {
                              float a0 = i * 2 * kPi / 64, a1 = (i + 1) * 2 * kPi / 64;
                              auto at = [&](float a, float r) {
                                  return Vec2(w / 2 + std::cos(a) * r, h / 2 + std::sin(a) * r);
                              };
                              p.poly({at(a0, 37), at(a0, 44), at(a1, 44), at(a1, 37)}, hex(0x64DD17, 0.9f));
                          }
                      }});
    frames.push_back(
        {"dealer_girl.png", 120, 150, [&](Painter& p, float w, float h) {
             p.circle(w / 2, h * 0.32f, w * 0.3f, hex(0x4E342E));
             p.circle(w / 2, h * 0.34f, w * 0.24f, hex(0xF6D2B0));
             p.poly({{w * 0.1f, h}, {w * 0.25f, h * 0.6f}, {w * 0.75f, h * 0.6f}, {w * 0.9f, h}},
                    hex(0xB71C1C));
             // Painted after the red body so that it lies on top.
             p.poly({{w * 0.42f, h * 0.6f}, {w * 0.58f, h * 0.6f}, {w * 0.5f, h * 0.75f}}, white);
         }});

    int sheetW = 512;
    // Has to come before the sheet is created and filled: it yields the height and every frame's
    // position.
    int sheetH = pack(frames, sheetW);
    Canvas sheet(sheetW, sheetH);
    sheet.clear(engine::Color4B(0, 0, 0, 0));
    for (auto& f : frames) {
        // Each sprite gets a canvas of its own, so it draws from (0, 0) and anything beyond its
        // edges is cut off instead of landing on a neighbour in the sheet.
        Canvas one(f.w, f.h);
        one.clear(engine::Color4B(0, 0, 0, 0));
        Painter p{one};
        f.draw(p, float(f.w), float(f.h));
        // Rows are copied one at a time because the two canvases have different pitches, at four
        // bytes per pixel. Copying instead of blending carries the alpha over unchanged.
        for (int y = 0; y < f.h; ++y)
            std::copy(one.data() + size_t(y) * one.pitch(),
                      one.data() + size_t(y) * one.pitch() + size_t(f.w) * 4,
                      sheet.data() + size_t(f.y + y) * sheet.pitch() + size_t(f.x) * 4);
    }
    std::string images = out + "/game_resources/images";
    fs::create_directories(images);
    engine::savePng(sheet, images + "/game.png");
    writePlist(images + "/game.plist", "game.png", frames, sheetW, sheetH);

    image(out + "/game_resources/images/table_bg.png", 512, 384, [](Painter& p) {
        p.vgradient(0, 0, 512, 384, hex(0x0B3D2A), hex(0x06241A));
        // The outer shape is inset by 12 on each side for the inner one, which leaves an even
        // brown rim around the green.
        p.rounded(40, 50, 432, 284, 120, hex(0x4E2B12));
        p.rounded(52, 62, 408, 260, 110, hex(0x14744A));
    });
    std::string dialog = out + "/main_resources/images/dialog";
    image(dialog + "/panel.png", 48, 48, [](Painter& p) {
        p.rounded(0, 0, 48, 48, 12, hex(0xE0C080));
        p.rounded(3, 3, 42, 42, 10, hex(0x23303F, 0.96f));
    });
    // The three button states share this shape and differ only in their colours. The lighter top
    // colour covers the upper half, y 2 to 32, over a full face in the bottom colour, with a
    // translucent dark edge 2 pixels wide around both.
    auto button = [&](const std::string& name, unsigned top, unsigned bottom) {
        image(dialog + "/" + name, 160, 60, [top, bottom](Painter& p) {
            p.rounded(0, 0, 160, 60, 14, hex(0x202020, 0.6f));
            p.rounded(2, 2, 156, 56, 12, hex(bottom));
            p.rounded(2, 2, 156, 30, 12, hex(top));
        });
    };
    button("button.png", 0xF0A030, 0xD07810);
    button("button_pressed.png", 0xC07010, 0xA05808);
    button("button_disabled.png", 0x9E9E9E, 0x757575);
    image(dialog + "/check_bg.png", 36, 36, [](Painter& p) {
        p.rounded(0, 0, 36, 36, 6, hex(0xE0E0E0));
        p.rounded(3, 3, 30, 30, 4, hex(0x37474F));
    });
    // Has the same 36 by 36 size as check_bg.png and a transparent background, so laid over it at
    // the same position the tick falls inside the box.
    image(dialog + "/check_cross.png", 36, 36, [](Painter& p) {
        p.poly({{8, 18}, {13, 13}, {17, 19}, {14, 26}}, hex(0x66BB6A));
        p.poly({{14, 26}, {17, 19}, {27, 8}, {31, 12}}, hex(0x66BB6A));
    });
    image(dialog + "/slider_bar.png", 200, 14,
          [](Painter& p) { p.rounded(0, 0, 200, 14, 7, hex(0x455A64)); });
    image(dialog + "/slider_ball.png", 30, 30, [](Painter& p) {
        p.circle(15, 15, 14.5f, hex(0xFFFFFF));
        p.circle(15, 15, 11, hex(0xF0A030));
    });

    // Sounds: short tones as WAV data. The game names them .mp3; SDL_mixer tells formats by content.
    struct Sound {
        const char* path;
        float seconds, f0, f1;
    } sounds[] = {{"sound/back.mp3", 0.12f, 660, 440},    {"sound/chip.mp3", 0.08f, 1800, 1500},
                  {"sound/fapai.mp3", 0.06f, 900, 700},   {"sound/fapai1.mp3", 0.06f, 1000, 800},
                  {"sound/goin.mp3", 0.25f, 440, 880},    {"sound/half_time.mp3", 0.3f, 880, 880},
                  {"sound/hechip.mp3", 0.2f, 1500, 1200}, {"sound/kiss.mp3", 0.18f, 700, 1400},
                  {"sound/on_turn.mp3", 0.2f, 523, 784},  {"exp/exp.mp3", 0.4f, 300, 150}};
    // The paths carry their own subfolders, sound and exp, which tone() creates as needed.
    for (auto& s : sounds)
        tone(out + "/game_resources/" + s.path, s.seconds, s.f0, s.f1);
    std::printf("artgen: %zu frames in a %dx%d sheet\n", frames.size(), sheetW, sheetH);
    return 0;
}
