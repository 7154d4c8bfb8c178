// Clipping hooks: the stencil clipping node and the widget panels that clip their children.
#include "engine/render/DrawRecorder.h"
#include "engine/render/draw/DrawGeometry.h"
#include "engine/scene/ClippingNode.h"
#include "engine/ui/Layout.h"

namespace engine {

// Each hook sets the area that a node's children may draw in, and returns 1 when it leaves a
// stencil clip open or 0 when it opens none.
int ClippingNode::recordClip(DrawRecorder& r, const DrawState& s) {
    Node* stencil = getStencil();
    if (!stencil) return 0;
    float th = getAlphaThreshold();
    // A threshold below 1 becomes a level on the 0..255 scale, cut down to a whole number (0.5
    // gives 127); 1 or more passes -1 instead.
    r.beginClip(isInverted(), th >= 1 ? -1 : int(th * 255));
    r.visitStencil(stencil, s.m, s.tint);
    r.endClipShape();
    return 1;
}

namespace ui {

int Layout::recordClip(DrawRecorder& r, const DrawState& s) {
    if (!isClippingEnabled()) return 0;
    Size cs = getContentSize();
    std::vector<Vec2> quad = draw::rectPoly(Rect(0, 0, cs.width, cs.height));
    if (getClippingType() == ClippingType::SCISSOR) {
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (auto& q : quad) {
            Vec2 p = s.m.apply(q);
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        // Edges round to the nearest pixel, so 10.4 becomes 10 and 10.5 becomes 11. A turned panel
        // clips to its upright bounding box, not its exact outline.
        PixelRect rect{int(std::floor(x0 + 0.5f)), int(std::floor(y0 + 0.5f)), int(std::floor(x1 + 0.5f)),
                       int(std::floor(y1 + 0.5f))};
        // Intersecting keeps a nested panel from widening the scissor already set.
        r.setScissor(r.scissor().intersect(rect));
        return 0;
    }
    r.beginClip(false, -1);
    for (auto& q : quad)
        q = s.m.apply(q);
    r.fillPixelPolygon(quad.data(), 4, Color4F(1, 1, 1, 1));
    r.endClipShape();
    return 1;
}

}  // namespace ui
}  // namespace engine
