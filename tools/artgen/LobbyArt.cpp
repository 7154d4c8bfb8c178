// The lobby's art: main_resources/images/lobby/lobby.png + lobby.plist (tabs, entry buttons, zone cards
// with their pictures and titles, rank crowns, row backgrounds) and a background picture.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/artgen/Art.h"

using namespace artgen;

namespace {

// Adds one button frame of three layers: the rim colour over the whole frame, the lower colour
// inset by 3, and the upper colour over the top half of that. The colours are captured by copy,
// because the frame is drawn after this function has returned.
void button(std::vector<Frame>& frames, const std::string& name, int w, int h, unsigned top, unsigned bottom,
            unsigned rim) {
    frames.push_back({name, w, h, [top, bottom, rim](Painter& p, float fw, float fh) {
                          p.rounded(0, 0, fw, fh, 14, hex(rim));
                          p.rounded(3, 3, fw - 6, fh - 6, 12, hex(bottom));
                          p.rounded(3, 3, fw - 6, (fh - 6) * 0.5f, 12, hex(top));
                      }});
}

// Draws stacks of chips side by side, centred on cx. Base is the level of the lowest chip, whose
// dark edge reaches 4 units below it.
void chipPile(Painter& p, float cx, float base, int stacks, unsigned colour) {
    for (int s = 0; s < stacks; ++s) {
        // Stacks stand 30 apart. Dividing by 2.0f keeps the half step for even counts: two stacks
        // land at -15 and +15 from cx, where whole-number division would give 0 and 30.
        float x = cx + (s - (stacks - 1) / 2.0f) * 30;
        // The heights alternate between 4 and 6 chips: s = 0 gives 3 + 1 % 4 = 4, s = 1 gives 3 +
        // 3 % 4 = 6, and s = 2 gives 3 + 5 % 4 = 4 again.
        int height = 3 + (s * 2 + 1) % 4;
        // Chips rise by 7 while each is 10 high, so they have to be drawn from the bottom up for
        // each to overlap the one below.
        for (int k = 0; k < height; ++k) {
            float y = base - k * 7;
            p.rounded(x - 14, y - 6, 28, 10, 5, hex(0x202020));
            p.rounded(x - 13, y - 6, 26, 8, 4, hex(colour));
            p.rect(x - 3, y - 5, 6, 6, hex(0xFFFFFF, 0.85f));
        }
    }
}

void drawLobby(const std::string& out) {
    const std::string dir = out + "/main_resources/images/lobby";
    const Color4F gold = hex(0xF2C230), cream = hex(0xFFF3D6);
    std::vector<Frame> frames;

    // Each pressed button takes the normal one's lower colour as its upper colour, adds a darker
    // lower one and keeps the rim. Recolouring a button therefore means changing its pressed twin
    // as well.
    button(frames, "lobby_tab.png", 140, 48, 0x3C5A78, 0x2A4058, 0x17222F);
    button(frames, "lobby_tab_pressed.png", 140, 48, 0x2A4058, 0x1E2E40, 0x17222F);
    button(frames, "lobby_tab_on.png", 140, 48, 0xF5C24A, 0xD89A1C, 0x6B4A0E);
    button(frames, "lobby_entry.png", 250, 120, 0x2E9B5E, 0x1C6E40, 0x0E3A22);
    button(frames, "lobby_entry_pressed.png", 250, 120, 0x1C6E40, 0x135030, 0x0E3A22);
    button(frames, "lobby_entry_gold.png", 250, 120, 0xF0A830, 0xC07A10, 0x5A3806);
    button(frames, "lobby_entry_gold_pressed.png", 250, 120, 0xC07A10, 0x955C08, 0x5A3806);
    button(frames, "lobby_entry_blue.png", 250, 120, 0x4A7FD0, 0x2C5AA6, 0x142A52);
    button(frames, "lobby_entry_blue_pressed.png", 250, 120, 0x2C5AA6, 0x1E4582, 0x142A52);
    button(frames, "lobby_mid_green.png", 180, 56, 0x2E9B5E, 0x1C6E40, 0x0E3A22);
    button(frames, "lobby_mid_green_pressed.png", 180, 56, 0x1C6E40, 0x135030, 0x0E3A22);
    button(frames, "lobby_mid_blue.png", 180, 56, 0x4A7FD0, 0x2C5AA6, 0x142A52);
    button(frames, "lobby_mid_blue_pressed.png", 180, 56, 0x2C5AA6, 0x1E4582, 0x142A52);
    button(frames, "lobby_mid_off.png", 180, 56, 0x6E7780, 0x545C64, 0x2A2F34);
    button(frames, "lobby_small.png", 120, 48, 0x5B6B7C, 0x3E4B58, 0x1E252C);
    button(frames, "lobby_small_pressed.png", 120, 48, 0x3E4B58, 0x2B343E, 0x1E252C);

    // Zone cards: a felt card with a gold rim; pressed is darker.
    for (int pressed = 0; pressed < 2; ++pressed)
        frames.push_back({pressed ? "lobby_zone_btn_pressed.png" : "lobby_zone_btn.png", 220, 320,
                          [pressed](Painter& p, float w, float h) {
                              p.rounded(0, 0, w, h, 18, hex(pressed ? 0x8A6A20 : 0xE2B64A));
                              p.rounded(5, 5, w - 10, h - 10, 15, hex(pressed ? 0x0B3A26 : 0x12573A));
                              // The gradient ends in the card's own colour, so its lower edge at
                              // 55 percent of the height shows no seam. Change the card's colour
                              // and the gradient's end together.
                              p.vgradient(12, 12, w - 24, h * 0.55f, hex(pressed ? 0x145A3C : 0x1E7A50),
                                          hex(pressed ? 0x0B3A26 : 0x12573A));
                              p.rounded(14, h - 96, w - 28, 82, 10, hex(0x000000, 0.28f));
                          }});
    const unsigned pileColours[] = {0xC62828, 0x1565C0, 0x2E7D32, 0x6A1B9A};
    for (int i = 0; i < 4; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "lobby_zone_pic_%d.png", i + 1);
        unsigned colour = pileColours[i];
        // The picture number and the stacks grow together: lobby_zone_pic_1.png shows 2 stacks and
        // lobby_zone_pic_4.png shows 5. Five stacks reach 74 units either side of the centre and
        // still fit the 170 wide frame.
        int stacks = i + 2;
        frames.push_back({name, 170, 110, [colour, stacks](Painter& p, float w, float h) {
                              chipPile(p, w / 2, h - 14, stacks, colour);
                          }});
    }
    frames.push_back({"lobby_zone_pic_friend.png", 170, 110, [](Painter& p, float w, float h) {
                          const float xs[] = {w / 2 - 36, w / 2 + 36, w / 2};
                          const unsigned cs[] = {0x5C9DFF, 0xFF7EB0, 0xFFC857};
                          // The middle figure is last in the arrays and so is drawn over the other
                          // two, whose shoulders it overlaps by 8 units. It also stands a little
                          // higher.
                          for (int k = 0; k < 3; ++k) {
                              float x = xs[k], y = k == 2 ? h * 0.48f : h * 0.56f;
                              p.circle(x, y - 18, 15, hex(cs[k]));
                              p.rounded(x - 22, y, 44, 34, 14, hex(cs[k]));
                          }
                      }});
    frames.push_back(
        {"lobby_zone_pic_match.png", 170, 110, [gold](Painter& p, float w, float) {
             // Cup, disc, stem and foot overlap one another on purpose: the disc rounds the cup's
             // bottom down to y = 76, the stem starts at 70 and the foot at 86, so no gaps show.
             p.poly({{w / 2 - 34, 18}, {w / 2 + 34, 18}, {w / 2 + 26, 58}, {w / 2 - 26, 58}}, gold);
             p.circle(w / 2, 58, 18, gold);
             p.rect(w / 2 - 6, 70, 12, 18, gold);
             p.rounded(w / 2 - 30, 86, 60, 14, 4, hex(0xB8860B));
             p.text("冠", w / 2, 38, 22, hex(0x7A4A00));
         }});
    struct Badge {
        const char* name;
        const char* text;
        unsigned colour;
    } badges[] = {{"lobby_badge_new.png", "新手", 0x43A047},    {"lobby_badge_hot.png", "火爆", 0xE53935},
                  {"lobby_badge_vip.png", "高手", 0x8E24AA},    {"lobby_badge_top.png", "土豪", 0xFB8C00},
                  {"lobby_badge_friend.png", "约战", 0x1E88E5}, {"lobby_badge_match.png", "奖励", 0xF4B400}};
    for (const Badge& b : badges) {
        std::string text = b.text;
        unsigned colour = b.colour;
        frames.push_back({b.name, 76, 30, [text, colour, cream](Painter& p, float w, float h) {
                              p.rounded(0, 0, w, h, 10, hex(colour));
                              p.text(text, w / 2, h / 2, 18, cream);
                          }});
    }
    struct Title {
        // The id goes into the file name and is not a position in the table: after 4 comes 9,
        // which gives lobby_zone_title_9.png.
        int id;
        const char* text;
    } titles[] = {{1, "新手场"}, {2, "初级场"},      {3, "中级场"},  {4, "高级场"},
                  {9, "好友房"}, {10, "好友高级房"}, {11, "比赛场"}, {12, "大奖赛"}};
    for (const Title& t : titles) {
        char name[40];
        std::snprintf(name, sizeof name, "lobby_zone_title_%d.png", t.id);
        std::string text = t.text;
        frames.push_back({name, 190, 46, [text, gold](Painter& p, float w, float h) {
                              // The translucent black copy, shifted by (1, 2), has to be drawn
                              // first to lie behind the gold text as its shadow.
                              p.text(text, w / 2 + 1, h / 2 + 2, 30, hex(0x000000, 0.5f));
                              p.text(text, w / 2, h / 2, 30, gold);
                          }});
    }
    const char* typeTitles[] = {"普通场", "高级场", "好友·比赛"};
    for (int i = 0; i < 3; ++i) {
        char name[40];
        // The number is the position in typeTitles plus one, so reordering that list changes which
        // picture each file name holds.
        std::snprintf(name, sizeof name, "lobby_title_type%d.png", i + 1);
        std::string text = typeTitles[i];
        frames.push_back({name, 300, 64, [text, gold](Painter& p, float w, float h) {
                              p.rounded(0, 6, w, h - 12, 24, hex(0x000000, 0.35f));
                              p.text(text, w / 2 + 2, h / 2 + 2, 36, hex(0x000000, 0.6f));
                              p.text(text, w / 2, h / 2, 36, gold);
                          }});
    }
    const unsigned crowns[] = {0xF2C230, 0xC9D1D9, 0xD08A4A};
    for (int i = 0; i < 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "icon_rank%d.png", i + 1);
        unsigned c = crowns[i];
        int place = i + 1;
        frames.push_back(
            {name, 44, 40, [c, place](Painter& p, float w, float h) {
                 // The outline is fixed to the 44 x 40 frame and symmetric about x = 22. Its base
                 // at y = 32 meets the band below, and the place number is centred at y = 26.4,
                 // under the notches at 22.
                 p.poly({{4, 14}, {14, 22}, {22, 6}, {30, 22}, {40, 14}, {36, 32}, {8, 32}}, hex(c));
                 p.rect(8, 32, 28, 6, hex(c));
                 p.circle(22, 6, 3, hex(c));
                 p.text(std::to_string(place), w / 2, h * 0.66f, 14, hex(0x3A2A00));
             }});
    }
    frames.push_back({"lobby_row.png", 64, 40, [](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 8, hex(0x000000, 0.25f));
                          // The face is inset by 1 but is 3 shorter than the frame, so the dark
                          // layer shows 1 unit at the top and sides and 2 at the bottom, like a
                          // shadow.
                          p.rounded(1, 1, w - 2, h - 3, 8, hex(0x1C2A38, 0.9f));
                      }});
    for (int pressed = 0; pressed < 2; ++pressed)
        frames.push_back({pressed ? "lobby_notice_row_pressed.png" : "lobby_notice_row.png", 480, 48,
                          [pressed](Painter& p, float w, float h) {
                              p.rounded(0, 0, w, h, 10, hex(0x000000, 0.3f));
                              p.rounded(1, 1, w - 2, h - 4, 10, hex(pressed ? 0x2A4058 : 0x1C2A38));
                              // The thin gold line runs from y = 42 to 43, inside the face, which
                              // ends at 45.
                              p.rect(14, h - 6, w - 28, 1, hex(0xB8902E, 0.6f));
                          }});
    frames.push_back({"lobby_avatar_ring.png", 64, 64, [gold](Painter& p, float w, float h) {
                          // The middle is filled, not cut out: gold remains visible as a ring 3.5
                          // wide, and the frame would hide a picture placed under it.
                          p.circle(w / 2, h / 2, 31.5f, gold);
                          p.circle(w / 2, h / 2, 28, hex(0x1C2A38));
                      }});
    // This frame and lobby_gender_box.png share size and white disc, so swapping them changes only
    // the inside.
    frames.push_back({"lobby_gender_mark.png", 28, 28, [](Painter& p, float w, float h) {
                          p.circle(w / 2, h / 2, 13.5f, hex(0xFFFFFF));
                          p.circle(w / 2, h / 2, 9, hex(0x43A047));
                      }});
    frames.push_back({"lobby_gender_box.png", 28, 28, [](Painter& p, float w, float h) {
                          p.circle(w / 2, h / 2, 13.5f, hex(0xFFFFFF));
                          p.circle(w / 2, h / 2, 11, hex(0x37474F));
                      }});
    frames.push_back({"lobby_chip_icon.png", 36, 36, [](Painter& p, float w, float h) {
                          p.circle(w / 2, h / 2, 17, hex(0xF2C230));
                          p.circle(w / 2, h / 2, 12, hex(0xC62828));
                          p.text("$", w / 2, h / 2, 18, hex(0xFFFFFF));
                      }});
    // The width is given because the notice rows are 480 wide, and in the default 512 each would
    // take nearly a full row.
    sheet(dir, "lobby", frames, 1024);

    // Drawn at half size and shown twice as large; wider than the screens' box, for frames up to 21:9.
    image(dir + "/lobby_bg.png", 896, 384, [](Painter& p) {
        p.vgradient(0, 0, 896, 384, hex(0x0F4A34), hex(0x05160F));
        // The circles' centre lies 86 units below the image, so only their upper arcs show, with
        // tops from y = 50 to y = 338. Each is almost invisible, but they lie on one another:
        // where all seven meet, the white adds up to about 12 percent.
        for (int i = 0; i < 7; ++i)
            p.circle(448, 470, 420 - i * 48.0f, hex(0xFFFFFF, 0.018f));
        const char* suits[] = {"spade", "heart", "club", "diamond"};
        // Seven suits stand 124 apart from x = 76 to x = 820, which leaves 76 on both sides of the
        // 896 wide image. The remainder starts the list of four again after the diamond.
        for (int i = 0; i < 7; ++i)
            suitShape(p, suits[i % 4], 76 + i * 124.0f, 48, 18, hex(0xFFFFFF, 0.05f));
    });
}

// Registers the set under "lobby" when the program starts; this is the only use of drawLobby.
const ArtSet reg("lobby", drawLobby);

}  // namespace
