// The table screen's own art: the room and felt, the bottom bar and its buttons, empty chairs, the notice
// strip, the menu, the hand-ranking card, the raise list, the player panel, and the action voices.
#include "tools/artgen/Art.h"

namespace {
using namespace artgen;

// Three kinds of output come from here: the room as an image of its own, the small parts gathered
// into one sheet, and the sound files.
void drawTable(const std::string& out) {
    const std::string images = out + "/game_resources/images";
    // Wider than the screens' 1024-point box, for frames up to 21:9: the felt stands in the middle and the
    // room goes on at both sides (the screen shows as much of it as the frame is wide).
    image(images + "/table_room.png", 1792, 768, [](Painter& p) {
        // This is the left edge of the 1024-wide box inside the wide picture: (1792 - 1024) / 2 =
        // 384. Felt coordinates are offsets from it, so they read as positions in the box.
        const float x = 384;
        p.vgradient(0, 0, 1792, 768, hex(0x2A1A12), hex(0x120A06));
        // Wooden rim, a padded rail and the felt, with a lighter centre.
        p.rounded(x + 36, 92, 952, 560, 270, hex(0x1A0E07));
        // Every plate must lie inside the one before, because only the uncovered ring of each
        // stays visible. They share the centre (x + 512, 372): here 44 + 936 / 2 = 512 and 98 +
        // 548 / 2 = 372. Keep that when changing a size, or the rail gets uneven.
        p.rounded(x + 44, 98, 936, 548, 264, hex(0x6B3A1C));
        p.rounded(x + 58, 110, 908, 524, 252, hex(0x3E2110));
        p.rounded(x + 70, 120, 884, 504, 240, hex(0x0F5A38));
        p.rounded(x + 150, 180, 724, 384, 180, hex(0x13704A));
        p.rounded(x + 260, 250, 504, 244, 110, hex(0x167A51));
        // The name is only a little lighter than the felt under it, so it reads as a print on the
        // cloth. At y 470 it lies low in the innermost plate, which spans 250 to 494.
        p.text("德州扑克", x + 512, 470, 44, hex(0x1E8A5C));
    });

    // The entries below only store a name, a size and a painter. The list is handed over in the
    // sheet() call near the end, so a frame pushed after that call would be missing.
    std::vector<Frame> frames;
    auto button = [&](const char* name, int w, int h, unsigned top, unsigned bottom) {
        // The helper reaches the list by reference, but the stored painter copies the two colours:
        // they are parameters of this call and would be gone when the painter runs later.
        frames.push_back({name, w, h, [top, bottom](Painter& p, float fw, float fh) {
                              p.rounded(0, 0, fw, fh, 14, hex(0x000000, 0.55f));
                              p.rounded(2, 2, fw - 4, fh - 4, 12, hex(bottom));
                              // The light upper part covers half of the height: for a 56 high
                              // button it goes from y 2 to 30, over the dark plate.
                              p.rounded(2, 2, fw - 4, fh / 2, 12, hex(top));
                          }});
    };
    button("btn_fold.png", 124, 56, 0xE05A4E, 0xB23A30);
    button("btn_call.png", 124, 56, 0x4CAF50, 0x2E7D32);
    button("btn_check.png", 124, 56, 0x42A5F5, 0x1565C0);
    button("btn_raise.png", 124, 56, 0xFFB74D, 0xEF6C00);
    button("btn_allin.png", 124, 56, 0xBA68C8, 0x7B1FA2);
    button("btn_sit.png", 200, 62, 0xFFCA28, 0xF57F17);
    // The grey plate has the size of the fold, call, check, raise and all-in plates, so it can
    // replace any of them in place. The sit button is larger and does not match it.
    button("btn_disabled.png", 124, 56, 0x9E9E9E, 0x616161);
    button("btn_auto.png", 130, 50, 0x546E7A, 0x37474F);
    button("btn_menu_item.png", 180, 52, 0x5D4037, 0x3E2723);
    auto round = [&](const char* name, const char* glyph, unsigned colour) {
        // Only the pointer to the glyph is copied, not its text. That holds for string literals,
        // which live as long as the program. Text from a temporary string would be gone by the
        // time the painter runs.
        frames.push_back({name, 64, 64, [glyph, colour](Painter& p, float w, float h) {
                              p.circle(w / 2, h / 2, 31, hex(0x000000, 0.5f));
                              p.circle(w / 2, h / 2, 28, hex(colour));
                              // The pale disc is moved up 4 to suggest light from above. It
                              // reaches 26 above the centre, so it stays within the coloured disc
                              // of radius 28.
                              p.circle(w / 2, h / 2 - 4, 22, hex(0xFFFFFF, 0.12f));
                              p.text(glyph, w / 2, h / 2, 22, hex(0xFFFFFF));
                          }});
    };
    round("icon_menu.png", "菜单", 0x37474F);
    round("icon_talk.png", "聊天", 0x00897B);
    round("icon_reward.png", "打赏", 0xD81B60);
    round("icon_pokerhand.png", "牌型", 0x5E35B1);
    frames.push_back({"chair_empty.png", 96, 96, [](Painter& p, float w, float h) {
                          p.circle(w / 2, h / 2, 46, hex(0x000000, 0.35f));
                          p.circle(w / 2, h / 2, 42, hex(0x0B4A2E, 0.8f));
                          p.text("空位", w / 2, h / 2, 20, hex(0x7FBF9F));
                      }});
    // The shade depends only on the height, so this narrow strip can be stretched across a screen
    // of any width.
    frames.push_back({"bar_bottom.png", 64, 80, [](Painter& p, float w, float h) {
                          p.vgradient(0, 0, w, h, hex(0x000000, 0.25f), hex(0x000000, 0.75f));
                      }});
    // The radius is half the height, which turns both ends into half circles. The clock plate does
    // the same with 18 of 36.
    frames.push_back({"notice_bg.png", 520, 40,
                      [](Painter& p, float w, float h) { p.rounded(0, 0, w, h, 20, hex(0x000000, 0.6f)); }});
    frames.push_back({"clock_bg.png", 96, 36,
                      [](Painter& p, float w, float h) { p.rounded(0, 0, w, h, 18, hex(0x000000, 0.5f)); }});
    frames.push_back({"menu_panel.png", 210, 250, [](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 16, hex(0xE0C080));
                          // The gold plate beneath fills the whole panel, not just the rim. At
                          // alpha 0.97 it is therefore gold that tints the dark fill slightly.
                          p.rounded(3, 3, w - 6, h - 6, 14, hex(0x2B1B12, 0.97f));
                      }});
    frames.push_back({"pokerhand_panel.png", 300, 430, [](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 16, hex(0xE0C080));
                          p.rounded(3, 3, w - 6, h - 6, 14, hex(0x1B2633, 0.97f));
                          p.text("牌型大小", w / 2, 30, 24, hex(0xFFD54F));
                          // The hands run from strongest to weakest, and the row number is the
                          // index plus one, so the order of this list is the ranking shown.
                          const char* names[] = {"皇家同花顺", "同花顺", "金刚", "葫芦", "同花",
                                                 "顺子",       "三条",   "两对", "对子", "高牌"};
                          // The bound must match the number of names. Rows are 36 apart, and the
                          // last is centred at 70 + 9 * 36 = 394, so its plate ends at 409 inside
                          // the panel's 430. A further row would not fit.
                          for (int i = 0; i < 10; ++i) {
                              float y = 70 + i * 36.f;
                              // Plates 30 high on a step of 36 leave gaps of 6, and the
                              // alternating alpha sets neighbouring rows apart.
                              p.rounded(16, y - 15, w - 32, 30, 8, hex(0xFFFFFF, i % 2 ? 0.04f : 0.09f));
                              p.text(std::to_string(i + 1), 36, y, 18, hex(0xB0BEC5));
                              p.text(names[i], w / 2 + 10, y, 20, hex(0xFFFFFF));
                          }
                      }});
    frames.push_back({"raise_tab_bg.png", 64, 64,
                      [](Painter& p, float w, float h) { p.rounded(0, 0, w, h, 14, hex(0x000000, 0.65f)); }});
    frames.push_back({"raise_item_bg.png", 104, 50, [](Painter& p, float w, float h) {
                          p.rounded(4, 4, w - 8, h - 8, 12, hex(0xFFB74D));
                          // The highlight covers the upper half only: at height 50 it is (50 - 12)
                          // / 2 = 19 high, from y 6 to 25.
                          p.rounded(6, 6, w - 12, (h - 12) / 2, 10, hex(0xFFE0B2, 0.5f));
                      }});
    frames.push_back({"raise_allin.png", 80, 30, [](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 8, hex(0x7B1FA2));
                          p.text("全下", w / 2, h / 2, 20, hex(0xFFFFFF));
                      }});
    frames.push_back({"info_panel.png", 460, 270, [](Painter& p, float w, float h) {
                          p.rounded(0, 0, w, h, 18, hex(0xE0C080));
                          p.rounded(3, 3, w - 6, h - 6, 16, hex(0x23303F, 0.97f));
                          p.rounded(24, 30, 124, 124, 12, hex(0x0F1A24));
                      }});
    frames.push_back({"gender_boy.png", 28, 28, [](Painter& p, float w, float h) {
                          p.circle(w / 2, h / 2, 13, hex(0x42A5F5));
                          p.text("男", w / 2, h / 2, 16, hex(0xFFFFFF));
                      }});
    frames.push_back({"gender_girl.png", 28, 28, [](Painter& p, float w, float h) {
                          p.circle(w / 2, h / 2, 13, hex(0xEC407A));
                          p.text("女", w / 2, h / 2, 16, hex(0xFFFFFF));
                      }});
    frames.push_back({"deck.png", 60, 84, [](Painter& p, float w, float h) {
                          // The loop counts down so that the rear card is drawn first, at (4, 0),
                          // then (2, 2), and the front one at (0, 4). Cards are 6 smaller than the
                          // frame, which leaves room for the shift of 4.
                          for (int i = 2; i >= 0; --i) {
                              p.rounded(float(i) * 2, float(2 - i) * 2, w - 6, h - 6, 6, hex(0xFFFFFF));
                              p.rounded(float(i) * 2 + 3, float(2 - i) * 2 + 3, w - 12, h - 12, 5,
                                        hex(0x1E3A8A));
                          }
                      }});
    sheet(images, "table", frames);

    // Action voices: the word and the speaker, as short tones (no recordings here).
    const char* words[] = {"fold", "call", "check", "raise", "allin"};
    // The pitches pair with the words by index, so both arrays need the same length and order.
    const float pitch[] = {300, 420, 380, 520, 620};
    for (int i = 0; i < 5; ++i) {
        // The second pitch is 0.8 of the first here, and the girl's pair is 1.6 and 1.3 times the
        // base. For "fold" that gives 300 and 240 against 480 and 390.
        tone(out + "/game_resources/sound/" + words[i] + "_boy.mp3", 0.18f, pitch[i], pitch[i] * 0.8f);
        tone(out + "/game_resources/sound/" + words[i] + "_girl.mp3", 0.18f, pitch[i] * 1.6f,
             pitch[i] * 1.3f);
    }
}

const artgen::ArtSet reg("table", drawTable);
}  // namespace
