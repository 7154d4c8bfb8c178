// Drawing hook of draw nodes: lines, rectangles, circles, segments, dots and points as filled polygons.
#include "engine/render/DrawRecorder.h"
#include "engine/render/draw/DrawGeometry.h"
#include "engine/scene/DrawNode.h"

namespace engine {

// Turns stored primitives into pixel-space lines and filled polygons, recorded in list order.
// Positions go through the node's transform here, before the recorder gets them, while line widths
// and point sizes are scaled by a single factor. Outlines go out as separate lines; dots and
// segments are built from filled shapes.
void DrawNode::recordDraw(DrawRecorder& r, const DrawState& state) {
    // Only the opacity applies: primitives carry their own colours.
    const AffineTransform& m = state.m;
    const float opacity = state.color.a;
    DrawNode* dn = this;
    // One factor stands for both axes: the square root of the area scale, so a node stretched 4 by
    // 1 widens its lines by 2.
    float k = draw::pixelScale(m);
    for (const DrawNode::Primitive& pr : dn->getPrimitives()) {
        Color4F c = pr.color;
        c.a *= opacity;
        // At least one pixel wide, so a line of width 2 shown at scale 0.25 is drawn 1 pixel wide,
        // not 0.5.
        float width = std::max(1.f, pr.lineWidth * k);
        using Kind = DrawNode::Primitive::Kind;
        switch (pr.kind) {
            case Kind::LINE:
                r.drawPixelLine(m.apply(pr.from), m.apply(pr.to), width, c);
                break;
            case Kind::RECT: {
                Vec2 a = pr.from, b = pr.to;
                Vec2 q[4] = {a, Vec2(b.x, a.y), b, Vec2(a.x, b.y)};
                for (int i = 0; i < 4; ++i)
                    r.drawPixelLine(m.apply(q[i]), m.apply(q[(i + 1) % 4]), width, c);
                break;
            }
            case Kind::CIRCLE:
                // Joins neighbours only, so the outline closes only if the last vertex repeats the
                // first. Writing i + 1 < size() also keeps an empty list from wrapping the
                // unsigned count.
                for (size_t i = 0; i + 1 < pr.vertices.size(); ++i)
                    r.drawPixelLine(m.apply(pr.vertices[i]), m.apply(pr.vertices[i + 1]), width, c);
                break;
            case Kind::SEGMENT:
            case Kind::DOT: {
                float radius = pr.radius;
                // The 32 corners are placed in node space and then mapped, so an uneven scale
                // turns the disc into an ellipse.
                auto disc = [&](const Vec2& centre) {
                    std::vector<Vec2> pts;
                    for (int i = 0; i < 32; ++i) {
                        float a = float(i) / 32 * 2 * draw::kPi;
                        pts.push_back(
                            m.apply(Vec2(centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius)));
                    }
                    r.fillPixelPolygon(pts.data(), int(pts.size()), c);
                };
                if (pr.kind == Kind::DOT) {
                    disc(pr.from);
                    break;
                }
                Vec2 d = pr.to - pr.from;
                float len = d.length();
                // A segment of no length has no direction to divide by; it skips the body and
                // shows as its end discs.
                if (len > 1e-5f) {
                    // Sideways offset of the body's edges: from (0, 0) to (10, 0) with radius 2 it
                    // is (0, 2), giving a band 4 high.
                    Vec2 nrm(-d.y / len * radius, d.x / len * radius);
                    Vec2 q[4] = {m.apply(pr.from + nrm), m.apply(pr.to + nrm), m.apply(pr.to - nrm),
                                 m.apply(pr.from - nrm)};
                    r.fillPixelPolygon(q, 4, c);
                }
                disc(pr.from);
                disc(pr.to);
                break;
            }
            case Kind::POINT: {
                // The corners are offset after mapping, so a point stays an upright square however
                // the node is turned. Size 4 at scale 2 gives h = 4, a square of 8 pixels; the 0.5
                // floor keeps it at least 1 pixel wide.
                float h = std::max(0.5f, pr.pointSize * k / 2);
                Vec2 p = m.apply(pr.from);
                Vec2 q[4] = {p + Vec2(-h, -h), p + Vec2(h, -h), p + Vec2(h, h), p + Vec2(-h, h)};
                r.fillPixelPolygon(q, 4, c);
                break;
            }
        }
    }
}

}  // namespace engine
