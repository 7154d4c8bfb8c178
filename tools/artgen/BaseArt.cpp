// artgen: draws the placeholder art and sounds of the resource pack.
//   artgen OUTPUT_RESOURCES_DIR
// This set writes game_resources/images/game.png + game.plist (one sprite sheet with the card pieces,
// card back and dark face, chips, status icons, hand titles, portraits, check boxes, the dealer button
// and dealer), main_resources/images/dialog/*.png (buttons, panel, check box, slider), a table
// background, and short generated tones under the sound names the game plays. Other areas add their
// own sets in files beside this one. Run once; the output is committed.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/artgen/Art.h"

using namespace artgen;

namespace {
// A court card's picture: the figure's upper half, and the same turned about the centre (as printed
// cards show it, so that it reads either way up). A king wears a pointed crown and a beard, a queen a
// jewelled crown and long hair, a jack a feathered cap; each robe takes the suit's colour, trimmed with
// gold, with the suit on the chest.
void courtFace(Painter& p, float w, float h, char rank, const char* suit, const Color4F& col) {
    // The numbers below are fixed offsets from the card's top edge and centre line, made for the
    // 40 x 52 frame that drawBase asks for: the centre is then x = 20, the robe spans 5 to 35 and
    // the middle line lies at y = 26. Another frame size would move the centre and the middle line
    // but not scale the figure.
    const Color4F skin = hex(0xF6D2B0), gold = hex(0xF2C230), dark = hex(0x2B1B10), trim = hex(0xFFF3D0);
    const Color4F hair = rank == 'q' ? hex(0xE0A83A) : rank == 'k' ? hex(0x9E9E9E) : hex(0x6D4C41);
    for (int turn = 0; turn < 2; ++turn) {
        // Upper-half coordinates; the second pass turns them half a circle about the card's centre.
        auto at = [&](float x, float y) { return turn ? Vec2(w - x, h - y) : Vec2(x, y); };
        // Takes upper-half points and hands them to the painter through at(), so one set of
        // numbers serves both passes. A half turn, unlike a mirror image, keeps the order in which
        // the outline runs round the shape.
        auto poly = [&](std::initializer_list<Vec2> pts, const Color4F& c) {
            std::vector<Vec2> out;
            for (const Vec2& q : pts)
                out.push_back(at(q.x, q.y));
            p.poly(out, c);
        };
        auto dot = [&](float x, float y, float r, const Color4F& c) {
            Vec2 q = at(x, y);
            p.circle(q.x, q.y, r, c);
        };
        const float cx = w / 2;
        // Robe: shoulders down to the middle line, a gold collar, the suit on the chest.
        poly({{cx - 15, h / 2}, {cx - 12, 16}, {cx + 12, 16}, {cx + 15, h / 2}}, col);
        poly({{cx - 12, 16}, {cx + 12, 16}, {cx + 7, 19}, {cx - 7, 19}}, rank == 'q' ? trim : gold);
        {
            // Only the centre of the suit goes through at(): with w = 40 and h = 52, (27, 22)
            // becomes (13, 30) on the second pass.
            Vec2 q = at(cx + 7, 22);
            suitShape(p, suit, q.x, q.y, 2.6f, rank == 'q' ? gold : trim);
        }
        // Later shapes cover earlier ones, so the hair has to come after the robe and before the
        // face disc. Drawn after the disc it would hide the lower part of the face.
        if (rank == 'q') {  // long hair behind the face
            poly({{cx - 7, 5}, {cx + 7, 5}, {cx + 8, 17}, {cx - 8, 17}}, hair);
        }
        dot(cx, 10, 5.2f, skin);
        dot(cx - 1.9f, 9.4f, 0.75f, dark);
        dot(cx + 1.9f, 9.4f, 0.75f, dark);
        poly({{cx - 1.4f, 12.6f}, {cx + 1.4f, 12.6f}, {cx + 0.8f, 13.3f}, {cx - 0.8f, 13.3f}}, hex(0xB23A30));
        switch (rank) {
            case 'k':
                // The beard starts at y = 12.5, just above the mouth at 12.6 to 13.3, and is wider
                // than it, so on a king it covers the mouth drawn for every rank.
                poly({{cx - 4.5f, 12.5f}, {cx + 4.5f, 12.5f}, {cx + 3, 17}, {cx, 18.5f}, {cx - 3, 17}}, hair);
                // The crown: a band and three points.
                poly({{cx - 6, 5.5f}, {cx + 6, 5.5f}, {cx + 6, 3.6f}, {cx - 6, 3.6f}}, gold);
                // The points stand on y = 3.8 while the band's top edge is at 3.6. The overlap of
                // 0.2 leaves no gap between band and points.
                poly({{cx - 6, 3.8f}, {cx - 2.5f, 3.8f}, {cx - 6, 0.6f}}, gold);
                poly({{cx - 2.6f, 3.8f}, {cx + 2.6f, 3.8f}, {cx, 0.2f}}, gold);
                poly({{cx + 2.5f, 3.8f}, {cx + 6, 3.8f}, {cx + 6, 0.6f}}, gold);
                dot(cx, 4.6f, 0.8f, hex(0xE53935));
                break;
            case 'q':
                poly({{cx - 5, 5.5f}, {cx + 5, 5.5f}, {cx + 4, 2.5f}, {cx - 4, 2.5f}}, gold);
                dot(cx, 2.2f, 1.3f, hex(0xE53935));
                dot(cx - 3.5f, 2.6f, 0.9f, trim);
                dot(cx + 3.5f, 2.6f, 0.9f, trim);
                break;
            // Any rank other than 'k' and 'q' ends here; drawBase passes only 'j', 'q' and 'k'.
            default:  // the jack's cap and its feather
                poly({{cx - 6.5f, 6.2f}, {cx + 6.5f, 6.2f}, {cx + 4.5f, 2.5f}, {cx - 4.5f, 2.5f}}, col);
                poly({{cx - 6.5f, 6.2f}, {cx + 6.5f, 6.2f}, {cx + 6.5f, 7.2f}, {cx - 6.5f, 7.2f}}, gold);
                poly({{cx + 3, 3}, {cx + 11, -1}, {cx + 12, 0.5f}, {cx + 4.5f, 4.5f}}, hex(0xFFFFFF, 0.9f));
                break;
        }
    }
    // The middle line between the two halves.
    p.rect(w / 2 - 15, h / 2 - 0.5f, 30, 1, gold);
}

// Fills one list of frames, has sheet() draw it, then writes the single images and the tones. A
// frame only stores its drawing function, which runs later, so values that change or end with a
// loop pass are captured by copy. Captures by reference are limited to locals of this function,
// which live until after the sheet() call.
void drawBase(const std::string& out) {
    const char* suits[] = {"diamond", "club", "heart", "spade"};
    const char* ranks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "j", "q", "k", "a"};
    const Color4F red = hex(0xD0202A), black = hex(0x1A1A22), white = hex(0xFFFFFF), gold = hex(0xF2C230);
    std::vector<Frame> frames;

    // The std::string around the literal makes == compare the text; two const char* would compare
    // addresses. The same holds for the suits below.
    for (const char* colour : {"red", "black"})
        for (const char* rank : ranks) {
            Color4F col = std::string(colour) == "red" ? red : black;
            std::string label = rank;
            for (auto& ch : label)
                ch = char(std::toupper(ch));
            // The file name keeps the lower-case rank while the label is upper case: "q" in red
            // gives card_rank_q_red.png showing Q. Two colours by thirteen ranks make 26 frames.
            frames.push_back({std::string("card_rank_") + rank + "_" + colour + ".png", 22, 24,
                              [label, col](Painter& p, float w, float h) {
                                  // Only "10" has two characters; it drops from size 21 to 17 to
                                  // fit the 22 wide frame.
                                  p.text(label, w / 2, h / 2, label.size() > 1 ? 17 : 21, col);
                              }});
        }
    for (const char* suit : suits) {
        Color4F col = (std::string(suit) == "diamond" || std::string(suit) == "heart") ? red : black;
        // The captured suit is a pointer to a string literal, which lasts for the whole run, so
        // copying the pointer is enough.
        frames.push_back(
            {std::string("card_suit_") + suit + "_shape.png", 18, 18,
             [suit, col](Painter& p, float w, float h) { suitShape(p, suit, w / 2, h / 2, 8, col); }});
        for (const char* face : {"j", "q", "k"}) {
            const char rank = face[0];
            frames.push_back(
                {std::string("card_suit_") + suit + "_" + face + ".png", 40, 52,
                 [suit, col, rank](Painter& p, float w, float h) { courtFace(p, w, h, rank, suit, col); }});
        }
    }
    frames.push_back({"card_front.png", 60, 84, [&](Painter& p, float w, float h) {
                          // The grey shape shows as a rim one unit wide round the white one. The
                          // inner radius is smaller by the same inset, 6 - 1 = 5, which keeps the
                          // rim even round the corners.
                          p.rounded(0, 0, w, h, 6, hex(0x9A9A9A));
                          p.rounded(1, 1, w - 2, h - 2, 5, white);
                      }});
    frames.push_back({"card_back_2.png", 60, 84, [&](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 6, white);
                          p.rounded(3, 3, w - 6, h - 6, 4, hex(0x1F4E9C));
                          // The diamonds' centres run from 10 to 50 across and from 12 to 72 down,
                          // which leaves equal margins on opposite sides of the 60 x 84 card. A
                          // change of the frame size needs new starts or steps here.
                          for (int i = 0; i < 5; ++i)
                              for (int j = 0; j < 7; ++j)
                                  suitShape(p, "diamond", 10 + i * 10, 12 + j * 10, 3.5f, hex(0x3D74D0));
                      }});
    frames.push_back({"card_bg_2.png", 60, 84, [&](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 6, Color4F(0, 0, 0, 0.45f));
                      }});
    const unsigned chipColours[] = {0xC62828, 0x1565C0, 0x2E7D32, 0x212121, 0x6A1B9A};
    for (int i = 0; i < 5; ++i) {
        char name[32];
        // Numbers start at 1, so the first colour becomes icon_chip01.png. The frame's name is a
        // std::string that copies the buffer, so the buffer may be local to the loop.
        std::snprintf(name, sizeof name, "icon_chip%02d.png", i + 1);
        unsigned c = chipColours[i];
        frames.push_back({name, 32, 32, [c, white](Painter& p, float w, float h) {
                              p.circle(w / 2, h / 2, 15.5f, hex(c));
                              // Eight dots stand 45 degrees apart at distance 12. With radius 2.5
                              // they cover 9.5 to 14.5 from the centre, clear of both the white
                              // disc (8) and the chip's edge (15.5).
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
    // The capture copies s with its pointers and colour; the pointers lead to string literals and
    // stay valid until the frame is drawn.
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
    // The title's name is part of the file name, so "flush" gives title_0_flush.png. A new hand
    // needs only a new row in the table above.
    for (auto& t : titles)
        frames.push_back(
            {std::string("title_0_") + t.name + ".png", 140, 36, [t, gold](Painter& p, float w, float h) {
                 p.rounded(0, 0, w, h, 10, hex(0x4A1010, 0.85f));
                 p.text(t.text, w / 2, h / 2, 24, gold);
             }});
    // Adds one square portrait. All measures are fractions of the frame, so the same drawing
    // serves sizes 80 and 64. The inner function copies bg and hair because it runs after this
    // call has returned and its parameters are gone.
    auto portrait = [&](const std::string& name, unsigned bg, unsigned hair, int size) {
        frames.push_back(
            {name, size, size, [bg, hair](Painter& p, float w, float h) {
                 p.rounded(0, 0, w, h, w / 8, hex(bg));
                 // The face disc is smaller than the hair disc and sits a little lower, so the
                 // hair shows mostly above it: at size 80 the hair starts at y = 14.4 and the face
                 // at y = 20.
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
    // The same box as icon_checkbox1.png with a tick on it, so exchanging the two frames changes
    // nothing but the tick. A change to the box belongs in both.
    frames.push_back({"icon_checkbox2.png", 28, 28, [&](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 5, hex(0xE0E0E0));
                          p.rounded(3, 3, w - 6, h - 6, 3, hex(0x37474F));
                          // The tick bends, so it is made of two convex pieces that share the edge
                          // from (13, 15) to (11, 20). Moving one of these points means moving it
                          // in both pieces.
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
    // The turn ring: a thick band round the whole seat (the seat is 130 x 127), white so that the table
    // can tint it (green while the time runs, red in the last seconds).
    frames.push_back({"block_player_think1.png", 136, 133, [&](Painter& p, float w, float h) {
                          const int n = 160;
                          // Gives point i of n on a rounded box with half extents a and b. Taking
                          // the square root of |cos| and |sin| pushes the corners of an ellipse
                          // outwards: the points satisfy (x/a)^4 + (y/b)^4 = 1. At i = 20, which
                          // is 45 degrees, the outer x is 68 + 67 * 0.841 = 124.3, where a plain
                          // ellipse would give 115.4.
                          auto at = [&](int i, float a, float b) {
                              // The remainder turns i = 160 back into 0, so the last piece ends on
                              // exactly the points where the first one began and the ring closes.
                              const float t = float(i % n) * 2 * kPi / float(n);
                              const float c = std::cos(t), s = std::sin(t);
                              // The root is taken of the absolute value, as that of a negative
                              // number is not a number; copysign then puts the point back into its
                              // own quarter.
                              return Vec2(w / 2 + a * std::copysign(std::sqrt(std::fabs(c)), c),
                                          h / 2 + b * std::copysign(std::sqrt(std::fabs(s)), s));
                          };
                          // Each pass fills the piece between two neighbouring angles, from the
                          // inner outline to the outer one, 8 units apart at the middle of each
                          // side. Neighbours share an edge without overlapping, so the translucent
                          // white is laid down once.
                          for (int i = 0; i < n; ++i)
                              p.poly({at(i, w / 2 - 9, h / 2 - 9), at(i, w / 2 - 1, h / 2 - 1),
                                      at(i + 1, w / 2 - 1, h / 2 - 1), at(i + 1, w / 2 - 9, h / 2 - 9)},
                                     hex(0xFFFFFF, 0.95f));
                      }});
    // Behind the seconds left on the viewer's own turn.
    frames.push_back({"turn_seconds_bg.png", 64, 64, [&](Painter& p, float w, float h) {
                          // The smaller disc lies on top of the larger, so the middle is covered
                          // twice and comes out denser than the rim, which is 3 units wide.
                          p.circle(w / 2, h / 2, 31, hex(0x000000, 0.55f));
                          p.circle(w / 2, h / 2, 28, hex(0x1B1B1B, 0.6f));
                      }});

    frames.push_back(
        {"dealer_girl.png", 120, 150, [&](Painter& p, float w, float h) {
             // Radii follow the width and heights follow the height, so the head stays round in
             // the 120 x 150 frame. Hair comes before face, and the white collar after the dress
             // it lies on.
             p.circle(w / 2, h * 0.32f, w * 0.3f, hex(0x4E342E));
             p.circle(w / 2, h * 0.34f, w * 0.24f, hex(0xF6D2B0));
             p.poly({{w * 0.1f, h}, {w * 0.25f, h * 0.6f}, {w * 0.75f, h * 0.6f}, {w * 0.9f, h}},
                    hex(0xB71C1C));
             p.poly({{w * 0.42f, h * 0.6f}, {w * 0.58f, h * 0.6f}, {w * 0.5f, h * 0.75f}}, white);
         }});

    // Every frame has to be in the list by now, since this call packs and draws them. It uses the
    // default sheet width of 512.
    sheet(out + "/game_resources/images", "game", frames);

    // LiveReloadTest copies table_bg.png from the resource folder by this path, so a new name or
    // place has to be followed there.
    image(out + "/game_resources/images/table_bg.png", 512, 384, [](Painter& p) {
        p.vgradient(0, 0, 512, 384, hex(0x0B3D2A), hex(0x06241A));
        // The brown rim and the green felt share the centre (256, 192): the felt is inset by 12 on
        // each side, so 432 x 284 becomes 408 x 260.
        p.rounded(40, 50, 432, 284, 120, hex(0x4E2B12));
        p.rounded(52, 62, 408, 260, 110, hex(0x14744A));
    });
    std::string dialog = out + "/main_resources/images/dialog";
    image(dialog + "/panel.png", 48, 48, [](Painter& p) {
        p.rounded(0, 0, 48, 48, 12, hex(0xE0C080));
        p.rounded(3, 3, 42, 42, 10, hex(0x23303F, 0.96f));
    });
    // Writes one dialog button as its own file at once, not as a frame of the sheet. The lower
    // colour fills the whole face and the upper one covers its top 30 of 56 units, so the order of
    // the two matters.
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
    // Only the tick, without a box. It has the same 36 x 36 size as check_bg.png, and its points
    // lie within that image's dark field, so the two line up when laid corner on corner.
    image(dialog + "/check_cross.png", 36, 36, [](Painter& p) {
        p.poly({{8, 18}, {13, 13}, {17, 19}, {14, 26}}, hex(0x66BB6A));
        p.poly({{14, 26}, {17, 19}, {27, 8}, {31, 12}}, hex(0x66BB6A));
    });
    // The radius is half the height, which turns both ends into half circles.
    image(dialog + "/slider_bar.png", 200, 14,
          [](Painter& p) { p.rounded(0, 0, 200, 14, 7, hex(0x455A64)); });
    image(dialog + "/slider_ball.png", 30, 30, [](Painter& p) {
        p.circle(15, 15, 14.5f, hex(0xFFFFFF));
        p.circle(15, 15, 11, hex(0xF0A030));
    });

    // Sounds: short tones as WAV data. The game names them .mp3; SDL_mixer tells formats by content.
    struct Sound {
        // The path is relative to game_resources and includes its folder, since exp.mp3 does not
        // live under sound/.
        const char* path;
        // The tone's length, then its first and second frequency as tone() takes them: goin goes
        // from 440 to 880, while half_time has 880 twice and so keeps its pitch.
        float seconds, f0, f1;
    } sounds[] = {{"sound/back.mp3", 0.12f, 660, 440},    {"sound/chip.mp3", 0.08f, 1800, 1500},
                  {"sound/fapai.mp3", 0.06f, 900, 700},   {"sound/fapai1.mp3", 0.06f, 1000, 800},
                  {"sound/goin.mp3", 0.25f, 440, 880},    {"sound/half_time.mp3", 0.3f, 880, 880},
                  {"sound/hechip.mp3", 0.2f, 1500, 1200}, {"sound/kiss.mp3", 0.18f, 700, 1400},
                  {"sound/on_turn.mp3", 0.2f, 523, 784},  {"exp/exp.mp3", 0.4f, 300, 150}};
    for (auto& s : sounds)
        tone(out + "/game_resources/" + s.path, s.seconds, s.f0, s.f1);
}

// Constructing this object registers the set; nothing else here refers to drawBase, so without
// this line none of its files would be drawn. Sets run in name order, which puts "base" before
// "lobby".
const artgen::ArtSet base("base", drawBase);
}  // namespace
