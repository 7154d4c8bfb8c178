// Drawing hook of transitions: each family records both scenes (moved, scaled, faded, or cut by stencils and
// scissors) into the frame's command list.
#include <random>

#include "engine/core/Director.h"
#include "engine/render/DrawRecorder.h"
#include "engine/render/draw/DrawGeometry.h"
#include "engine/scene/TransitionScene.h"

namespace engine {

namespace {

using Polygons = std::vector<std::vector<Vec2>>;

// One transition frame: the two scenes, the progress and the window in design points.
struct TransitionFrame {
    DrawRecorder& r;
    const AffineTransform& base;
    TransitionType type;
    Node* in;
    Node* out;
    float p;
    float W, H;

    void scene(Node* s, float sx, float sy, float rotation, const Vec2& offset, float opacity = 1) const {
        r.visitScene(s, base, sx, sy, rotation, offset, opacity);
    }
    void plain(Node* s) const { scene(s, 1, 1, 0, Vec2()); }
    void full(const Color4F& c) const {
        std::vector<Vec2> quad = draw::rectPoly(Rect(0, 0, W, H));
        for (auto& q : quad)
            q = base.apply(q);
        r.fillPixelPolygon(quad.data(), 4, c);
    }
    // Tiles of the old scene that are still (partly) there, each as a rect scaled by factor(i, j).
    template <typename Factor>
    Polygons tiles(int cols, int rows, Factor&& factor) const {
        Polygons polys;
        float tw = W / cols, th = H / rows;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i) {
                float f = std::clamp(factor(i, j), 0.f, 1.f);
                if (f <= 0) continue;
                float cx = (i + 0.5f) * tw, cy = (j + 0.5f) * th;
                polys.push_back(draw::rectPoly(Rect(cx - tw * f / 2, cy - th * f / 2, tw * f, th * f)));
            }
        return polys;
    }
    void outOverTiles(const Polygons& polys) const {
        plain(in);
        r.beginDesignClip(polys, base, false);
        plain(out);
        r.popClip();
    }
    void inOverClip(const Polygons& polys, bool inverted) const {
        plain(out);
        r.beginDesignClip(polys, base, inverted);
        plain(in);
        r.popClip();
    }
};

// Old scene spins (or jumps) and shrinks away in the first half, the new one comes in the second.
void recordZoom(const TransitionFrame& f) {
    const float p = f.p, W = f.W, H = f.H;
    if (f.type == TransitionType::RotoZoom) {
        if (p < 0.5f)
            f.scene(f.out, 1 - 2 * p, 1 - 2 * p, 720 * 2 * p, Vec2());
        else
            f.scene(f.in, 2 * p - 1, 2 * p - 1, 720 * (2 * p - 1), Vec2());
        return;
    }
    // Jump zoom: the old scene shrinks and jumps off to the left; the new one jumps in from the right and
    // grows.
    if (p < 0.5f) {
        float q = p * 2;
        float s = 1 - 0.5f * std::min(1.f, q * 3);
        float x = q < 0.33f ? 0 : -W * (q - 0.33f) / 0.67f;
        float y = std::fabs(std::sin(q * 2 * draw::kPi)) * H * 0.15f;
        f.scene(f.out, s, s, 0, Vec2(x, y));
    } else {
        float q = (p - 0.5f) * 2;
        float x = q > 0.67f ? 0 : W * (0.67f - q) / 0.67f;
        float y = std::fabs(std::sin(q * 2 * draw::kPi)) * H * 0.15f;
        float s = q < 0.67f ? 0.5f : 0.5f + 0.5f * (q - 0.67f) / 0.33f;
        f.scene(f.in, s, s, 0, Vec2(x, y));
    }
}

// The new scene moves in over the old one (move-in), or pushes it out (slide-in), from one side.
void recordMoveOrSlide(const TransitionFrame& f) {
    const float p = f.p, W = f.W, H = f.H;
    Vec2 from;  // where the new scene starts, as a multiple of the window
    bool slide = false;
    switch (f.type) {
        case TransitionType::MoveInL:
            from = Vec2(-1, 0);
            break;
        case TransitionType::MoveInR:
            from = Vec2(1, 0);
            break;
        case TransitionType::MoveInT:
            from = Vec2(0, 1);
            break;
        case TransitionType::MoveInB:
            from = Vec2(0, -1);
            break;
        case TransitionType::SlideInL:
            from = Vec2(-1, 0), slide = true;
            break;
        case TransitionType::SlideInR:
            from = Vec2(1, 0), slide = true;
            break;
        case TransitionType::SlideInB:
            from = Vec2(0, -1), slide = true;
            break;
        default:  // SlideInT
            from = Vec2(0, 1), slide = true;
            break;
    }
    if (slide)
        f.scene(f.out, 1, 1, 0, Vec2(-from.x * W * p, -from.y * H * p));
    else
        f.plain(f.out);
    f.scene(f.in, 1, 1, 0, Vec2(from.x * W * (1 - p), from.y * H * (1 - p)));
}

void recordShrinkGrow(const TransitionFrame& f) {
    f.scene(f.out, 1 - f.p, 1 - f.p, 0, Vec2(f.W * 0.17f * f.p, 0));
    f.scene(f.in, f.p, f.p, 0, Vec2(-f.W * 0.17f * (1 - f.p), 0));
}

// The screen turns over about an axis (squashed along it), the new scene on its back.
void recordFlip(const TransitionFrame& f) {
    const float p = f.p;
    float sq = std::fabs(std::cos(p * draw::kPi));
    switch (f.type) {
        case TransitionType::FlipX:
        case TransitionType::ZoomFlipX: {
            float zoom = f.type == TransitionType::ZoomFlipX ? 1 - 0.5f * std::sin(p * draw::kPi) : 1;
            f.scene(p < 0.5f ? f.out : f.in, sq * zoom, zoom, 0, Vec2());
            break;
        }
        case TransitionType::FlipY:
        case TransitionType::ZoomFlipY: {
            float zoom = f.type == TransitionType::ZoomFlipY ? 1 - 0.5f * std::sin(p * draw::kPi) : 1;
            f.scene(p < 0.5f ? f.out : f.in, zoom, sq * zoom, 0, Vec2());
            break;
        }
        default:  // FlipAngular
            if (p < 0.5f)
                f.scene(f.out, sq, 1, 0, Vec2());
            else
                f.scene(f.in, 1, sq, 0, Vec2());
            break;
    }
}

void recordFade(const TransitionFrame& f) {
    const float p = f.p;
    if (f.type == TransitionType::CrossFade) {
        f.scene(f.out, 1, 1, 0, Vec2(), 1 - p);
        f.scene(f.in, 1, 1, 0, Vec2(), p);
        return;
    }
    // To black, then up from black.
    if (p < 0.5f) {
        f.plain(f.out);
        f.full(Color4F(0, 0, 0, p * 2));
    } else {
        f.plain(f.in);
        f.full(Color4F(0, 0, 0, (1 - p) * 2));
    }
}

// Tiles of the old scene switch off in a fixed random order.
void recordTurnOffTiles(const TransitionFrame& f) {
    const int cols = 16, rows = 12;
    std::vector<int> order(cols * rows);
    for (int i = 0; i < int(order.size()); ++i)
        order[i] = i;
    std::mt19937 rng(12345);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<int> rank(order.size());
    for (int i = 0; i < int(order.size()); ++i)
        rank[order[i]] = i;
    int off = int(f.p * float(order.size()));
    f.outOverTiles(f.tiles(cols, rows, [&](int i, int j) { return rank[j * cols + i] >= off ? 1.f : 0.f; }));
}

// Three strips of the old scene move away, alternately up and down (columns) or left and right (rows).
void recordSplit(const TransitionFrame& f) {
    const float p = f.p, W = f.W, H = f.H;
    bool cols = f.type == TransitionType::SplitCols;
    f.plain(f.in);
    PixelRect saved = f.r.scissor();
    for (int k = 0; k < 3; ++k) {
        float dir = (k % 2 == 0) ? 1.f : -1.f;
        Rect strip = cols ? Rect(W * k / 3, 0, W / 3, H) : Rect(0, H * k / 3, W, H / 3);
        Vec2 off = cols ? Vec2(0, dir * H * p) : Vec2(dir * W * p, 0);
        strip.origin += off;
        Vec2 a = f.base.apply(strip.origin), b = f.base.apply(Vec2(strip.getMaxX(), strip.getMaxY()));
        PixelRect pr{int(std::floor(std::min(a.x, b.x) + 0.5f)), int(std::floor(std::min(a.y, b.y) + 0.5f)),
                     int(std::floor(std::max(a.x, b.x) + 0.5f)), int(std::floor(std::max(a.y, b.y) + 0.5f))};
        f.r.setScissor(saved.intersect(pr));
        if (!f.r.scissor().empty()) f.scene(f.out, 1, 1, 0, off);
    }
    f.r.setScissor(saved);
}

// Tiles of the old scene shrink away in a wave.
void recordFadeTiles(const TransitionFrame& f) {
    const int cols = 16, rows = 12;
    const float p = f.p;
    const TransitionType type = f.type;
    auto factor = [&](int i, int j) {
        float pos;  // 0 where the wave starts, 1 where it ends
        switch (type) {
            case TransitionType::FadeTR:
                pos = float(i + j) / float(cols + rows - 2);
                break;
            case TransitionType::FadeBL:
                pos = 1 - float(i + j) / float(cols + rows - 2);
                break;
            case TransitionType::FadeUp:
                pos = float(j) / float(rows - 1);
                break;
            default:
                pos = 1 - float(j) / float(rows - 1);
                break;
        }
        // The wave front crosses the screen while p runs 0..1; each tile shrinks over a third of it.
        return 1 - (p * 1.5f - pos * 0.5f) / 1.0f * 1.0f;
    };
    f.outOverTiles(f.tiles(cols, rows, factor));
}

// The old page folds over from its right edge: its visible part narrows and darkens.
void recordPageTurn(const TransitionFrame& f) {
    const float p = f.p, W = f.W, H = f.H;
    f.plain(f.in);
    float keep = 1 - p;
    PixelRect saved = f.r.scissor();
    Vec2 a = f.base.apply(Vec2(0, 0)), b = f.base.apply(Vec2(W * keep, H));
    f.r.setScissor(saved.intersect(PixelRect{int(std::min(a.x, b.x)), int(std::min(a.y, b.y)),
                                             int(std::max(a.x, b.x) + 0.5f), int(std::max(a.y, b.y))}));
    f.plain(f.out);
    f.r.setScissor(saved);
    // The back of the turning page.
    float fold = W * keep, width = std::min(W * p, W * keep) * 0.5f;
    std::vector<Vec2> back = {Vec2(fold - width, 0), Vec2(fold, 0), Vec2(fold, H), Vec2(fold - width, H)};
    for (auto& q : back)
        q = f.base.apply(q);
    f.r.fillPixelPolygon(back.data(), 4, Color4F(0.85f, 0.85f, 0.85f, 0.9f));
}

// The new scene shows through a growing stencil: a pie, a bar, or a box from or to the middle.
void recordProgress(const TransitionFrame& f) {
    const float p = f.p, W = f.W, H = f.H;
    switch (f.type) {
        case TransitionType::Progress:
            // The plain progress transition shows the old scene until the middle, then the new one.
            f.plain(p < 0.5f ? f.out : f.in);
            break;
        case TransitionType::ProgressRadialCCW:
        case TransitionType::ProgressRadialCW:
            f.inOverClip(draw::sector(Rect(0, 0, W, H), Vec2(W / 2, H / 2), p,
                                      f.type == TransitionType::ProgressRadialCW),
                         false);
            break;
        case TransitionType::ProgressHorizontal:
            f.inOverClip({draw::rectPoly(Rect(0, 0, W * p, H))}, false);
            break;
        case TransitionType::ProgressVertical:
            f.inOverClip({draw::rectPoly(Rect(0, 0, W, H * p))}, false);
            break;
        case TransitionType::ProgressInOut:
            f.inOverClip({draw::rectPoly(Rect(W / 2 * (1 - p), H / 2 * (1 - p), W * p, H * p))}, false);
            break;
        default:  // ProgressOutIn
            f.inOverClip({draw::rectPoly(Rect(W / 2 * p, H / 2 * p, W * (1 - p), H * (1 - p)))}, true);
            break;
    }
}

using Recorder = void (*)(const TransitionFrame&);

Recorder recorderFor(TransitionType type) {
    switch (type) {
        case TransitionType::RotoZoom:
        case TransitionType::JumpZoom:
            return recordZoom;
        case TransitionType::MoveInL:
        case TransitionType::MoveInR:
        case TransitionType::MoveInT:
        case TransitionType::MoveInB:
        case TransitionType::SlideInL:
        case TransitionType::SlideInR:
        case TransitionType::SlideInB:
        case TransitionType::SlideInT:
            return recordMoveOrSlide;
        case TransitionType::ShrinkGrow:
            return recordShrinkGrow;
        case TransitionType::FlipX:
        case TransitionType::ZoomFlipX:
        case TransitionType::FlipY:
        case TransitionType::ZoomFlipY:
        case TransitionType::FlipAngular:
            return recordFlip;
        case TransitionType::Fade:
        case TransitionType::CrossFade:
            return recordFade;
        case TransitionType::TurnOffTiles:
            return recordTurnOffTiles;
        case TransitionType::SplitCols:
        case TransitionType::SplitRows:
            return recordSplit;
        case TransitionType::FadeTR:
        case TransitionType::FadeBL:
        case TransitionType::FadeUp:
        case TransitionType::FadeDown:
            return recordFadeTiles;
        case TransitionType::PageTurn:
            return recordPageTurn;
        default:
            return recordProgress;
    }
}

}  // namespace

void TransitionScene::recordFrame(DrawRecorder& r, const AffineTransform& base) {
    Size win = Director::getInstance()->getWinSize();
    TransitionFrame f{
        r,         base,      getType(), getInScene(), getOutScene(), std::clamp(getProgress(), 0.f, 1.f),
        win.width, win.height};
    recorderFor(f.type)(f);
}

}  // namespace engine
