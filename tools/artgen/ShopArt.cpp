// The shop, match, activity, daily gift, recommendation, browser and lucky-wheel art:
// main_resources/images/shop/*.png and the sheet main_resources/images/shop/gift.plist (the gift calendar's
// frames: "icon_gift_getted1.png" a day collected, "icon_gift_today.png" today's, still to collect).
#include <cmath>
#include <string>
#include <vector>

#include "tools/artgen/Art.h"

using namespace artgen;

namespace {

// A dark panel with a gold rim: the frame of every side screen (drawn as a nine-patch).
void panel(Painter& p, float w, float h) {
    // Each plate covers the middle of the one before, so only rings of 4 remain visible: gold,
    // then brown, then the dark fill. The faces end 6 above the bottom, where the shadow shows.
    p.rounded(0, 6, w, h - 6, 30, hex(0x000000, 0.5f));
    p.rounded(0, 0, w, h - 6, 30, hex(0xE8B84A));
    p.rounded(4, 4, w - 8, h - 14, 27, hex(0x7A4A12));
    p.rounded(8, 8, w - 16, h - 22, 24, hex(0x2A1340));
    // The gradient ends in the fill's own colour, so no line shows where it stops at y 68.
    p.vgradient(8, 8, w - 16, 60, hex(0x4A2470), hex(0x2A1340));
}

// A raised button plate with a glossy top half.
void button(Painter& p, float w, float h, unsigned top, unsigned bottom, bool pressed) {
    // Pressing moves the face down 3 while the shadow stays, so the button seems to sink. At
    // height 64 the face then ends at 3 + 58 = 61, still inside the image.
    const float dy = pressed ? 3 : 0;
    p.rounded(0, 5, w, h - 5, h / 2 - 4, hex(0x000000, 0.45f));
    p.rounded(0, dy, w, h - 6, h / 2 - 4, hex(0xFFF2C0));
    // The radius is half of the plate's height, which makes round ends: at h 64 the plate is 52
    // high and the radius 26. The sizes subtract up to 12 from h, so h must be well above that.
    p.rounded(3, dy + 3, w - 6, h - 12, h / 2 - 6, hex(bottom));
    p.rounded(3, dy + 3, w - 6, (h - 12) * 0.6f, (h - 12) * 0.3f, hex(top));
    p.rounded(12, dy + 6, w - 24, (h - 12) / 3, h / 6, hex(0xFFFFFF, pressed ? 0.12f : 0.25f));
}

// A stack of gold coins for a chip product.
void coins(Painter& p, float cx, float cy, int count, float r) {
    // cy is the centre of the lowest coin, and each further one lies 0.32 * r higher and covers
    // part of the last. With cy 66, r 22 and four coins the centres are 66, 58.96, 51.92 and
    // 44.88. A count of zero draws nothing.
    for (int i = 0; i < count; ++i) {
        float y = cy - i * r * 0.32f;
        // The darker disc 3 lower shows as the coin's edge and gives it thickness.
        p.circle(cx, y + 3, r, hex(0x8A5A10));
        p.circle(cx, y, r, hex(0xF2C230));
        p.circle(cx, y, r * 0.72f, hex(0xE0A820));
        p.circle(cx - r * 0.25f, y - r * 0.25f, r * 0.22f, hex(0xFFFFFF, 0.35f));
    }
}

// The box is not centred on cy: it reaches 41 * s above it (the bows) and 38 * s below. In a 96
// high icon with cy 56 and scale 1 it therefore spans 15 to 94.
void giftBox(Painter& p, float cx, float cy, float s, unsigned body, unsigned ribbon) {
    p.rounded(cx - 34 * s, cy - 10 * s, 68 * s, 48 * s, 6 * s, hex(body));
    p.rounded(cx - 40 * s, cy - 24 * s, 80 * s, 18 * s, 5 * s, hex(body));
    // The ribbon runs over both lid and body, from 24 * s above cy to 38 * s below, so it must be
    // drawn after them.
    p.rect(cx - 7 * s, cy - 24 * s, 14 * s, 62 * s, hex(ribbon));
    p.circle(cx - 14 * s, cy - 30 * s, 11 * s, hex(ribbon));
    p.circle(cx + 14 * s, cy - 30 * s, 11 * s, hex(ribbon));
}

void arrow(Painter& p, float cx, float cy, float s, bool left, const Color4F& col) {
    // The sign mirrors the head's points about cx: pointing left, the tip is at cx - 16 * s.
    float d = left ? -1 : 1;
    p.poly({Vec2(cx + d * 16 * s, cy), Vec2(cx - d * 6 * s, cy - 16 * s), Vec2(cx - d * 6 * s, cy + 16 * s)},
           col);
    // A rectangle needs its left edge and a positive width, so the shaft picks its start by
    // direction instead of using the sign. It begins at cx, 6 * s inside the head, so no gap
    // appears between them.
    p.rect(left ? cx : cx - 18 * s, cy - 5 * s, 18 * s, 10 * s, col);
}

// Kind 0 is the left arrow, 1 the right arrow and 2 the circular one. Another value would give a
// bare plate.
void toolButton(const std::string& path, int kind, bool enabled) {
    image(path, 72, 56, [=](Painter& p) {
        p.rounded(0, 2, 72, 54, 14, hex(0x000000, 0.4f));
        p.rounded(0, 0, 72, 52, 14, hex(enabled ? 0x3C6FB0 : 0x4A4F58));
        p.vgradient(3, 3, 66, 22, hex(enabled ? 0x5A92D8 : 0x5E646E), hex(enabled ? 0x3C6FB0 : 0x4A4F58));
        Color4F ink = hex(enabled ? 0xFFFFFF : 0x8A9098);
        if (kind == 0) arrow(p, 36, 26, 1, true, ink);
        if (kind == 1) arrow(p, 36, 26, 1, false, ink);
        if (kind == 2) {
            // The arc is a row of overlapping dots: 28 steps over 270 degrees, starting at 54.
            // Neighbours are about 2.4 apart with a radius of 3.2, so they merge into a line. The
            // last dot lies near (46, 16), where the arrowhead below covers it.
            for (int i = 0; i < 28; ++i) {
                float a = kPi * 0.3f + i * kPi * 1.5f / 28;
                p.circle(36 + 14 * std::cos(a), 26 + 14 * std::sin(a), 3.2f, ink);
            }
            p.poly({Vec2(50, 10), Vec2(54, 26), Vec2(40, 20)}, ink);
        }
    });
}

void wheel(Painter& p, float w, float h) {
    // The radius comes from the width alone, so the image must be square. At 480 r is 234, and the
    // gold rim at r + 6 just touches the edges.
    const float cx = w / 2, cy = h / 2, r = w / 2 - 6;
    p.circle(cx, cy, r + 6, hex(0xE8B84A));
    p.circle(cx, cy, r, hex(0x7A1F1F));
    // Four colours over eight wedges keep neighbours different, also where the last meets the
    // first. A wedge count such as 9 would put two reds side by side.
    const unsigned colours[] = {0xD83A3A, 0xF2C230, 0x3C8FD8, 0x4CB050};
    const char* prizes[] = {"500", "1000", "2000", "谢谢", "5000", "800", "10000", "300"};
    const int n = 8;
    for (int i = 0; i < n; ++i) {
        // Angle -90 degrees is the top, and half a wedge is taken off so that prize 0 is centred
        // there: it spans -112.5 to -67.5. Further prizes follow clockwise, 45 degrees each, so
        // reordering the list moves prizes to other angles.
        float a0 = -kPi / 2 + i * 2 * kPi / n - kPi / n, a1 = a0 + 2 * kPi / n;
        std::vector<Vec2> pts{Vec2(cx, cy)};
        // The bound is inclusive: 17 points make 16 short chords, and the last point lies on the
        // edge where the next wedge begins. Together with the centre they close the slice.
        for (int k = 0; k <= 16; ++k) {
            float a = a0 + (a1 - a0) * k / 16;
            pts.emplace_back(cx + (r - 8) * std::cos(a), cy + (r - 8) * std::sin(a));
        }
        p.poly(pts, hex(colours[i % 4]));
        float am = (a0 + a1) / 2;
        // The label sits at two thirds of the radius on the wedge's middle line: prize 0 lands at
        // about (240, 86).
        p.text(prizes[i], cx + r * 0.66f * std::cos(am), cy + r * 0.66f * std::sin(am), 30, hex(0xFFFFFF));
    }
    // The lamps stand 15 degrees apart on the seam between rim and wheel. Their number is even, so
    // the two colours still alternate where the ring closes.
    for (int i = 0; i < 24; ++i) {
        float a = i * 2 * kPi / 24;
        p.circle(cx + (r - 1) * std::cos(a), cy + (r - 1) * std::sin(a), 5, hex(i % 2 ? 0xFFFFFF : 0xFFE08A));
    }
    // The hub comes last to cover the point where all the wedges meet.
    p.circle(cx, cy, 46, hex(0xE8B84A));
    p.circle(cx, cy, 40, hex(0xB8322A));
}

void draw(const std::string& out) {
    // The path ends in a slash here, so file names are appended without one.
    const std::string dir = out + "/main_resources/images/shop/";
    image(dir + "panel.png", 120, 120, [](Painter& p) { panel(p, 120, 120); });
    image(dir + "list_bg.png", 60, 60, [](Painter& p) { p.rounded(0, 0, 60, 60, 16, hex(0x12081F, 0.7f)); });
    image(dir + "ribbon.png", 420, 72, [](Painter& p) {
        // The notched tails reach x 40 while the band starts at 30, so they must be drawn before
        // it to look tucked behind.
        p.poly({Vec2(0, 14), Vec2(40, 14), Vec2(40, 66), Vec2(0, 66), Vec2(18, 40)}, hex(0x8E1C1C));
        p.poly({Vec2(420, 14), Vec2(380, 14), Vec2(380, 66), Vec2(420, 66), Vec2(402, 40)}, hex(0x8E1C1C));
        p.rounded(30, 4, 360, 58, 12, hex(0xB8322A));
        p.vgradient(30, 4, 360, 28, hex(0xE24C3C), hex(0xB8322A));
        p.rect(30, 8, 360, 3, hex(0xF6D36B, 0.8f));
        p.rect(30, 54, 360, 3, hex(0xF6D36B, 0.8f));
    });
    image(dir + "close.png", 64, 64, [](Painter& p) {
        p.circle(32, 34, 29, hex(0x000000, 0.45f));
        p.circle(32, 32, 29, hex(0xFFF2C0));
        p.circle(32, 32, 25, hex(0xC0392B));
        p.poly({Vec2(20, 16), Vec2(48, 44), Vec2(44, 48), Vec2(16, 20)}, hex(0xFFFFFF));
        p.poly({Vec2(44, 16), Vec2(48, 20), Vec2(20, 48), Vec2(16, 44)}, hex(0xFFFFFF));
    });
    image(dir + "item_bg.png", 120, 104, [](Painter& p) {
        p.rounded(0, 3, 120, 101, 18, hex(0x000000, 0.4f));
        p.rounded(0, 0, 120, 98, 18, hex(0x6A3A9A));
        p.rounded(3, 3, 114, 92, 16, hex(0x3A1E5C));
        p.vgradient(3, 3, 114, 40, hex(0x4E2A78), hex(0x3A1E5C));
    });
    image(dir + "buy.png", 170, 64, [](Painter& p) { button(p, 170, 64, 0x7ED957, 0x2E8B2E, false); });
    // The pressed plates keep the size of the normal ones, so swapping the two does not move the
    // layout.
    image(dir + "buy_pressed.png", 170, 64, [](Painter& p) { button(p, 170, 64, 0x5EB040, 0x1E6B1E, true); });
    image(dir + "go.png", 170, 64, [](Painter& p) { button(p, 170, 64, 0xFFB347, 0xD8701A, false); });
    image(dir + "go_pressed.png", 170, 64, [](Painter& p) { button(p, 170, 64, 0xE09030, 0xB05010, true); });
    // A row's button once its match is entered or its activity done today.
    image(dir + "done.png", 170, 64, [](Painter& p) { button(p, 170, 64, 0x9E9E9E, 0x6E6E6E, false); });
    image(dir + "chips.png", 96, 96, [](Painter& p) {
        coins(p, 34, 66, 4, 22);
        // The second stack overlaps the first between x 40 and 56 and stands in front because it
        // is drawn later.
        coins(p, 62, 72, 3, 22);
    });
    image(dir + "ticket.png", 110, 80, [](Painter& p) {
        p.rounded(4, 10, 102, 62, 10, hex(0x000000, 0.35f));
        p.rounded(2, 6, 102, 62, 10, hex(0xF2C230));
        p.rounded(8, 12, 90, 50, 6, hex(0xB8322A));
        // The notches are painted, not cut out. Their colour equals the lower fill of item_bg.png,
        // so they pass for holes only on that plate or one of the same shade.
        p.circle(2, 37, 9, hex(0x3A1E5C));
        p.circle(104, 37, 9, hex(0x3A1E5C));
        p.text("赛", 53, 37, 34, hex(0xFFF2C0));
    });
    image(dir + "activity_icon.png", 96, 96, [](Painter& p) { giftBox(p, 48, 54, 1, 0xD83A3A, 0xF2C230); });

    // The gift calendar: a day plate, a collected mark, and the frames of the sheet.
    image(dir + "day_cell.png", 116, 150, [](Painter& p) {
        p.rounded(0, 3, 116, 147, 16, hex(0x000000, 0.45f));
        p.rounded(0, 0, 116, 144, 16, hex(0xE8B84A));
        p.rounded(3, 3, 110, 138, 14, hex(0x5A2E86));
        p.rounded(3, 3, 110, 44, 14, hex(0x7A44B0));
        p.vgradient(3, 26, 110, 24, hex(0x7A44B0), hex(0x5A2E86));
        coins(p, 58, 88, 3, 20);
    });
    // The painters ignore the size they are given and use coordinates fixed for 96 by 96, so a
    // frame of another size needs its numbers redrawn.
    std::vector<Frame> gift{
        {"icon_gift_day.png", 96, 96,
         [](Painter& p, float, float) { giftBox(p, 48, 56, 1, 0x3C8FD8, 0xF2C230); }},
        {"icon_gift_getted1.png", 96, 96,
         [](Painter& p, float, float) {
             giftBox(p, 48, 56, 1, 0xD83A3A, 0xF2C230);
             // The badge goes over the finished box, and the tick's six points stay inside its
             // circle.
             p.circle(72, 70, 20, hex(0x2E8B2E));
             p.poly({Vec2(60, 70), Vec2(66, 64), Vec2(72, 72), Vec2(84, 58), Vec2(89, 64), Vec2(72, 82)},
                    hex(0xFFFFFF));
         }},
        // Today's gift, still to be collected: a glowing box, no check mark.
        {"icon_gift_today.png", 96, 96,
         [](Painter& p, float, float) {
             // Two glow discs lie over each other: the outer ring has alpha 0.35, the inner part 1
             // - 0.65 * 0.65, about 0.58.
             p.circle(48, 50, 46, hex(0xFFE08A, 0.35f));
             p.circle(48, 50, 38, hex(0xFFE08A, 0.35f));
             giftBox(p, 48, 56, 1, 0xD83A3A, 0xF2C230);
             for (int i = 0; i < 4; ++i) {
                 // The lowest bit of i picks the side and i < 2 the height, which gives the
                 // corners (12, 16), (84, 16), (12, 84) and (84, 84).
                 float x = i % 2 ? 84.0f : 12.0f, y = i < 2 ? 16.0f : 84.0f;
                 p.poly({Vec2(x, y - 8), Vec2(x + 3, y), Vec2(x, y + 8), Vec2(x - 3, y)}, hex(0xFFF6C8));
             }
         }},
    };
    sheet(dir, "gift", gift, 256);
    image(dir + "gain.png", 220, 72, [](Painter& p) { button(p, 220, 72, 0xFFD54F, 0xE09A10, false); });
    image(dir + "gain_pressed.png", 220, 72,
          [](Painter& p) { button(p, 220, 72, 0xE0B030, 0xB07A08, true); });

    // Recommendations: a card per application and a stand-in icon.
    image(dir + "app_card.png", 220, 300, [](Painter& p) {
        p.rounded(0, 4, 220, 296, 22, hex(0x000000, 0.45f));
        p.rounded(0, 0, 220, 292, 22, hex(0xE8B84A));
        p.rounded(3, 3, 214, 286, 20, hex(0x2E4A7A));
        p.rounded(3, 3, 214, 120, 20, hex(0x3E64A0));
        p.vgradient(3, 60, 214, 64, hex(0x3E64A0), hex(0x2E4A7A));
    });
    image(dir + "app_icon.png", 140, 140, [](Painter& p) {
        p.rounded(0, 0, 140, 140, 28, hex(0x4CB050));
        suitShape(p, "spade", 70, 70, 40, hex(0xFFFFFF));
    });

    // The browser's tool bar and buttons.
    image(dir + "toolbar.png", 64, 72, [](Painter& p) {
        // The picture changes only from top to bottom, so it can be stretched sideways to any
        // width without showing it.
        p.vgradient(0, 0, 64, 72, hex(0x3A2458), hex(0x1E1030));
        p.rect(0, 68, 64, 4, hex(0xE8B84A));
    });
    toolButton(dir + "back.png", 0, true);
    toolButton(dir + "back_disabled.png", 0, false);
    toolButton(dir + "forward.png", 1, true);
    toolButton(dir + "forward_disabled.png", 1, false);
    toolButton(dir + "refresh.png", 2, true);

    // The lucky wheel.
    // Wider than the screens' box, for frames up to 21:9; the rays start at its centre.
    image(dir + "turntable_bg.png", 1792, 768, [](Painter& p) {
        p.vgradient(0, 0, 1792, 768, hex(0x4A1A6A), hex(0x12061E));
        for (int i = 0; i < 16; ++i) {
            // Rays start every 22.5 degrees and are 0.12 radians wide, about 7 degrees. Their
            // length of 1200 exceeds the 975 from centre to corner, so the outer ends stay out of
            // sight.
            float a = i * 2 * kPi / 16;
            p.poly({Vec2(896, 384), Vec2(896 + 1200 * std::cos(a), 384 + 1200 * std::sin(a)),
                    Vec2(896 + 1200 * std::cos(a + 0.12f), 384 + 1200 * std::sin(a + 0.12f))},
                   hex(0xFFFFFF, 0.04f));
        }
        // The dots are scattered by remainders instead of random numbers, so each run gives the
        // same picture. Dot 10 lands at 1970 % 1792 = 178 and 1310 % 768 = 542 with radius 3.
        for (int i = 0; i < 70; ++i)
            p.circle(float((i * 197) % 1792), float((i * 131) % 768), 2 + i % 3, hex(0xF6D36B, 0.35f));
    });
    image(dir + "wheel.png", 480, 480, [](Painter& p) { wheel(p, 480, 480); });
    image(dir + "pointer.png", 80, 120, [](Painter& p) {
        p.poly({Vec2(40, 4), Vec2(16, 80), Vec2(64, 80)}, hex(0xE8B84A));
        // This disc hides the triangle's base. Its centre (40, 80) is not the image's centre (40,
        // 60), which matters when lining the pointer up with the wheel's hub.
        p.circle(40, 80, 30, hex(0xE8B84A));
        p.circle(40, 80, 24, hex(0xC0392B));
        p.text("抽", 40, 80, 26, hex(0xFFFFFF));
    });

    // The desktop's stand-in video: a screen with a play mark.
    image(dir + "video.png", 640, 360, [](Painter& p) {
        p.vgradient(0, 0, 640, 360, hex(0x1C3D6E), hex(0x0A1426));
        p.circle(320, 180, 70, hex(0xFFFFFF, 0.2f));
        // The triangle is placed by its centre of mass, about (320.7, 180), so it looks centred in
        // the disc although its box is not.
        p.poly({Vec2(296, 136), Vec2(296, 224), Vec2(370, 180)}, hex(0xFFFFFF, 0.85f));
        p.text("德州扑克 · 精彩视频", 320, 310, 30, hex(0xF6D36B));
    });
}

// The same name in the other art sources does not clash, because each is local to its own file.
const artgen::ArtSet reg("shop", draw);

}  // namespace
