// The loading and login screens' art: main_resources/images/login/*.png (the lobby backdrop, the game's
// title, three login tiles and the WeChat bar, input fields, the code button's countdown plate, the busy
// spinner).
#include <cmath>
#include <string>

#include "tools/artgen/Art.h"

using namespace artgen;

namespace {

// A card-table backdrop: deep green felt, a lit centre, faint suits and a wooden rail at the bottom.
void backdrop(Painter& p, float w, float h) {
    p.vgradient(0, 0, w, h, hex(0x0F5A40), hex(0x03140E));
    // The circles shrink from radius 520 to 520 - 11 * 38 = 102 and share one centre, so their
    // faint alphas add up: the outer ring gets one layer, the middle gets all twelve.
    for (int i = 0; i < 12; ++i) {
        float r = 520 - i * 38.0f;
        p.circle(w / 2, h * 0.42f, r, hex(0x1D7A55, 0.035f));
    }
    const char* suits[] = {"spade", "heart", "club", "diamond"};
    // The count follows the width: 1792 gives 17 suits, from x 60 to 60 + 16 * 102 = 1692. Even
    // ones hang at y 150, odd ones at 90.
    for (int i = 0; i < int(w / 102); ++i) {
        float x = 60 + i * 102.0f, y = (i % 2 ? 90.0f : 150.0f);
        suitShape(p, suits[i % 4], x, y, 22, hex(0xFFFFFF, 0.04f));
    }
    p.rect(0, h - 96, w, 96, hex(0x3A2212));
    // This shades only the top 20 of the rail, so it has to follow the flat fill, which would
    // otherwise cover it.
    p.vgradient(0, h - 96, w, 20, hex(0x8A5A2B), hex(0x4A2C14));
    p.rect(0, h - 100, w, 4, hex(0xE0B050, 0.7f));
}

void logo(Painter& p, float w, float h) {
    p.rounded(10, 14, w - 20, h - 28, 40, hex(0x000000, 0.35f));
    suitShape(p, "spade", 70, h / 2, 30, hex(0xF2C230));
    suitShape(p, "heart", w - 70, h / 2, 30, hex(0xE53935));
    // The same words go down first in black, 3 right and 4 down, so the gold text drawn next keeps
    // a shadow.
    p.text("德州扑克", w / 2 + 3, h / 2 + 4, 72, hex(0x000000, 0.6f));
    p.text("德州扑克", w / 2, h / 2, 72, hex(0xF6D36B));
}

// A login tile: a coloured plate with an icon in its upper part and its name below.
void tile(const std::string& path, unsigned top, unsigned bottom, const std::string& label,
          const std::function<void(Painter&, float cx, float cy)>& icon) {
    // The capture by value gives the painter its own copies of label and icon, which are only
    // references here and may be bound to the caller's temporaries.
    image(path, 200, 210, [=](Painter& p) {
        p.rounded(0, 4, 200, 206, 26, hex(0x000000, 0.45f));
        p.rounded(0, 0, 200, 200, 26, hex(0xFFFFFF, 0.9f));
        p.rounded(4, 4, 192, 192, 23, hex(bottom));
        p.rounded(4, 4, 192, 100, 23, hex(top));
        // The light plate ends at y 104 with rounded lower corners. The gradient runs from 40 to
        // 110 and ends in the bottom colour, so it hides that edge. It starts below the tile's own
        // rounded corners (4 + 23 = 27), so its square sides do not stick out.
        p.vgradient(4, 40, 192, 70, hex(top), hex(bottom));
        p.circle(100, 82, 50, hex(0xFFFFFF, 0.18f));
        icon(p, 100, 82);
        p.text(label, 101, 163, 30, hex(0x000000, 0.35f));
        p.text(label, 100, 161, 30, hex(0xFFFFFF));
    });
}

// All offsets are multiplied by s, so the figure scales about (cx, cy).
void personIcon(Painter& p, float cx, float cy, float s, const Color4F& col) {
    p.circle(cx, cy - 14 * s, 16 * s, col);
    p.rounded(cx - 28 * s, cy + 6 * s, 56 * s, 32 * s, 14 * s, col);
}

// The screen is painted over the body, not cut out of it, so the caller passes a colour that suits
// what lies behind. The phone reaches 34 * s above and below cy: at 0.45 that is 15.3, which fits
// a 34 high icon.
void phoneIcon(Painter& p, float cx, float cy, float s, const Color4F& col, const Color4F& screen) {
    p.rounded(cx - 20 * s, cy - 34 * s, 40 * s, 68 * s, 8 * s, col);
    p.rect(cx - 15 * s, cy - 26 * s, 30 * s, 46 * s, screen);
    p.circle(cx, cy + 27 * s, 3.5f * s, screen);
}

// The order matters: body, shackle, then the hole painted on top of both. icon_lock.png passes
// 0x1C2A38 for the hole, the same colour as the slot in field.png.
void keyIcon(Painter& p, float cx, float cy, float s, const Color4F& col, const Color4F& hole) {
    p.rounded(cx - 22 * s, cy - 6 * s, 44 * s, 36 * s, 6 * s, col);
    p.rounded(cx - 14 * s, cy - 30 * s, 28 * s, 34 * s, 14 * s, col);
    p.rounded(cx - 8 * s, cy - 24 * s, 16 * s, 22 * s, 8 * s, hole);
    p.circle(cx, cy + 10 * s, 5 * s, hole);
}

void drawLogin(const std::string& out) {
    const std::string dir = out + "/main_resources/images/login";
    // Wider than the screens' box, for frames up to 21:9.
    image(dir + "/background.png", 1792, 768, [](Painter& p) { backdrop(p, 1792, 768); });
    // These lambdas capture nothing, so the size is written twice, for the image and for the
    // drawing. Change both together.
    image(dir + "/logo.png", 520, 150, [](Painter& p) { logo(p, 520, 150); });

    tile(dir + "/guest.png", 0xFFB74D, 0xE65100, "游客登录",
         [](Painter& p, float cx, float cy) { personIcon(p, cx, cy, 1.0f, hex(0xFFFFFF)); });
    // WeChat: a wide bar under the tiles, so the row stays centred when it is hidden.
    image(dir + "/weixin.png", 660, 86, [](Painter& p) {
        p.rounded(0, 4, 660, 82, 24, hex(0x000000, 0.45f));
        p.rounded(0, 0, 660, 80, 24, hex(0xFFFFFF, 0.9f));
        p.rounded(3, 3, 654, 74, 22, hex(0x1B8E3A));
        p.rounded(3, 3, 654, 38, 22, hex(0x43B85C));
        // A middle green from y 30 to 42 covers the light plate's lower edge at 41 and softens the
        // step to the dark half.
        p.rect(3, 30, 654, 12, hex(0x2FA04A));
        // The text is centred at 370, not at the bar's middle of 330, to leave room for the badge
        // on its left.
        p.text("微信登录", 371, 42, 32, hex(0x000000, 0.3f));
        p.text("微信登录", 370, 40, 32, hex(0xFFFFFF));
        p.circle(250, 40, 27, hex(0xFFFFFF, 0.2f));
        p.circle(244, 36, 15, hex(0xFFFFFF));
        p.circle(259, 47, 11, hex(0xE8F5E9));
        p.circle(239, 34, 2.5f, hex(0x1B8E3A));
        p.circle(249, 34, 2.5f, hex(0x1B8E3A));
    });
    tile(dir + "/phone.png", 0x64B5F6, 0x1565C0, "手机登录",
         [](Painter& p, float cx, float cy) { phoneIcon(p, cx, cy, 1.0f, hex(0xFFFFFF), hex(0x1E88E5)); });
    tile(dir + "/account.png", 0xBA68C8, 0x6A1B9A, "账号登录",
         [](Painter& p, float cx, float cy) { keyIcon(p, cx, cy, 1.0f, hex(0xFFFFFF), hex(0x7B1FA2)); });

    // Input field plate with a slot on the left for its icon.
    image(dir + "/field.png", 400, 60, [](Painter& p) {
        p.rounded(0, 0, 400, 60, 14, hex(0xB08A4A));
        p.rounded(2, 2, 396, 56, 12, hex(0x0E1620));
        p.rounded(2, 2, 56, 56, 12, hex(0x1C2A38));
    });
    image(dir + "/icon_user.png", 34, 34, [](Painter& p) { personIcon(p, 17, 19, 0.5f, hex(0xE0C080)); });
    image(dir + "/icon_lock.png", 34, 34,
          [](Painter& p) { keyIcon(p, 17, 19, 0.55f, hex(0xE0C080), hex(0x1C2A38)); });
    image(dir + "/icon_phone.png", 34, 34,
          [](Painter& p) { phoneIcon(p, 17, 17, 0.45f, hex(0xE0C080), hex(0x1C2A38)); });
    image(dir + "/icon_code.png", 34, 34, [](Painter& p) {
        p.rounded(3, 7, 28, 20, 4, hex(0xE0C080));
        // The points walk the flap's outline: down and up along the top edge, then back 3 lower,
        // which leaves a V-shaped band of even height.
        p.poly({{3, 9}, {17, 19}, {31, 9}, {31, 12}, {17, 22}, {3, 12}}, hex(0x1C2A38));
    });

    auto small = [&](const std::string& name, unsigned top, unsigned bottom) {
        // The painter copies top and bottom because they are parameters of this call. The plates
        // made here share one size, so one can take another's place without a shift.
        image(dir + "/" + name, 160, 60, [top, bottom](Painter& p) {
            p.rounded(0, 0, 160, 60, 14, hex(0x000000, 0.5f));
            p.rounded(2, 2, 156, 56, 12, hex(bottom));
            p.rounded(2, 2, 156, 28, 12, hex(top));
        });
    };
    small("send.png", 0x66D17A, 0x2E7D32);
    small("send_pressed.png", 0x43A047, 0x1B5E20);
    small("clock_bg.png", 0x78909C, 0x455A64);
    image(dir + "/close.png", 56, 56, [](Painter& p) {
        p.circle(28, 28, 27, hex(0xE0C080));
        p.circle(28, 28, 24, hex(0x8E2424));
        // The two bars of the cross mirror each other about x 28, the centre of the disc.
        p.poly({{17, 21}, {21, 17}, {39, 35}, {35, 39}}, hex(0xFFFFFF));
        p.poly({{35, 17}, {39, 21}, {21, 39}, {17, 35}}, hex(0xFFFFFF));
    });
    // Twelve dots fading round a ring.
    image(dir + "/spinner.png", 96, 96, [](Painter& p) {
        for (int i = 0; i < 12; ++i) {
            // Sine for x and minus cosine for y start the ring at the top and go clockwise: dot 0
            // is at (48, 12), dot 3 at (84, 48). Dividing by 11 below makes the last dot fully
            // opaque.
            float a = i * 2 * kPi / 12;
            p.circle(48 + 36 * std::sin(a), 48 - 36 * std::cos(a), 7,
                     hex(0xF6D36B, 0.15f + 0.85f * i / 11.0f));
        }
    });
}

// The constructor of this global runs during static initialisation, and this is the one place that
// hands drawLogin on. Nothing here may rely on globals of other source files being ready by then.
const ArtSet reg("login", drawLogin);

}  // namespace
