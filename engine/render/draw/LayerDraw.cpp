// Drawing hooks of the colour layers: a plain colour, and a gradient between two colours along a vector.
#include "engine/render/DrawRecorder.h"
#include "engine/render/draw/DrawGeometry.h"
#include "engine/scene/LayerColor.h"

namespace engine {

void LayerColor::recordDraw(DrawRecorder& r, const DrawState& state) {
    Size cs = getContentSize();
    std::vector<Vec2> quad = draw::rectPoly(Rect(0, 0, cs.width, cs.height));
    r.fillNodePolygon(quad.data(), 4, state.m, state.color);
}

void LayerGradient::recordDraw(DrawRecorder& r, const DrawState& state) {
    const AffineTransform& m = state.m;
    const DrawTint& tint = state.tint;
    LayerGradient* g = this;
    Node* node = this;
    Vec2 u = g->getVector();
    float len = u.length();
    const float c = std::sqrt(2.0f);
    u = len > 0 ? u / len : Vec2(0, -1);
    if (g->isCompressedInterpolation()) {
        float h2 = 1 / (std::fabs(u.x) + std::fabs(u.y));
        u = u * (h2 * c);
    }
    float op = node->getDisplayedOpacity() / 255.f * tint.opacity;
    // The node colour is the start colour here; the ends carry the colours.
    auto mk = [&](const Color3B& col, uint8_t a) {
        return Color4F(col.r / 255.f * tint.r, col.g / 255.f * tint.g, col.b / 255.f * tint.b,
                       a / 255.f * op);
    };
    Color4F S = mk(g->getStartColor(), g->getStartOpacity()), E = mk(g->getEndColor(), g->getEndOpacity());
    auto at = [&](float f) {
        f = std::clamp(f, 0.f, 1.f);
        return Color4F(E.r + (S.r - E.r) * f, E.g + (S.g - E.g) * f, E.b + (S.b - E.b) * f,
                       E.a + (S.a - E.a) * f);
    };
    // Corners in rectPoly order: bottom-left, bottom-right, top-right, top-left.
    Color4F cols[4] = {at((c + u.x + u.y) / (2 * c)), at((c - u.x + u.y) / (2 * c)),
                       at((c - u.x - u.y) / (2 * c)), at((c + u.x - u.y) / (2 * c))};
    Size cs = node->getContentSize();
    r.fillNodeQuadColors(Rect(0, 0, cs.width, cs.height), m, cols);
}

}  // namespace engine
