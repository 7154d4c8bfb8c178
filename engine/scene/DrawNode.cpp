/*
 * Turns drawing calls into primitives stored in one list in call order; nothing is painted here.
 * Each call fills a fresh record with its shape's values and appends it, so a shape stays until
 * the list is cleared. Outline shapes also copy the node's current line width, so a later width
 * change affects new shapes and leaves stored ones alone. The bounds are computed from the list on
 * each request, with padding that depends on the kind of shape.
 */
#include "engine/scene/DrawNode.h"

#include <algorithm>
#include <cmath>

namespace engine {

DrawNode* DrawNode::create(float defaultLineWidth) {
    auto* d = new DrawNode();
    d->m_lineWidth = defaultLineWidth;
    d->autorelease();
    return d;
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    Primitive p;
    p.kind = Primitive::Kind::LINE;
    p.from = from;
    p.to = to;
    p.lineWidth = m_lineWidth;
    p.color = color;
    m_primitives.push_back(std::move(p));
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    Primitive p;
    p.kind = Primitive::Kind::RECT;
    p.from = origin;
    p.to = destination;
    p.lineWidth = m_lineWidth;
    p.color = color;
    // Corners go round the perimeter in order, so joining neighbours and then last to first gives
    // the outline. For (0, 0) and (4, 3) they are (0, 0), (4, 0), (4, 3), (0, 3).
    p.vertices = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    m_primitives.push_back(std::move(p));
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned segments,
                          bool drawLineToCenter, float scaleX, float scaleY, const Color4F& color) {
    Primitive p;
    p.kind = Primitive::Kind::CIRCLE;
    p.from = center;
    p.radius = radius;
    p.angle = angle;
    p.segments = segments;
    p.lineToCenter = drawLineToCenter;
    p.scaleX = scaleX;
    p.scaleY = scaleY;
    p.lineWidth = m_lineWidth;
    p.color = color;
    // Zero segments would divide by zero below, so such a circle is stored without vertices and
    // keeps just its centre and parameters.
    if (segments > 0) {
        const float step = 2.0f * float(M_PI) / float(segments);
        // The bound is inclusive so that the last point falls on the first and closes the outline.
        // With 4 segments and angle 0 the step is a quarter turn, giving 5 points at 0, 90, 180,
        // 270 and 360 degrees.
        for (unsigned i = 0; i <= segments; ++i) {
            float a = float(i) * step + angle;
            p.vertices.emplace_back(center.x + std::cos(a) * radius * scaleX,
                                    center.y + std::sin(a) * radius * scaleY);
        }
        if (drawLineToCenter) p.vertices.push_back(center);
    }
    m_primitives.push_back(std::move(p));
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    Primitive p;
    p.kind = Primitive::Kind::SEGMENT;
    p.from = from;
    p.to = to;
    p.radius = radius;
    p.color = color;
    m_primitives.push_back(std::move(p));
}

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    Primitive p;
    p.kind = Primitive::Kind::DOT;
    p.from = position;
    p.radius = radius;
    p.color = color;
    m_primitives.push_back(std::move(p));
}

void DrawNode::drawPoint(const Vec2& position, float pointSize, const Color4F& color) {
    Primitive p;
    p.kind = Primitive::Kind::POINT;
    p.from = position;
    p.pointSize = pointSize;
    p.color = color;
    m_primitives.push_back(std::move(p));
}

Rect DrawNode::getPrimitivesBounds() const {
    if (m_primitives.empty()) return Rect::ZERO;
    // Start inverted so that the first point added replaces all four limits. Corners may come in
    // either order, since both ends go through min and max.
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    auto add = [&](const Vec2& v, float pad) {
        minX = std::min(minX, v.x - pad);
        minY = std::min(minY, v.y - pad);
        maxX = std::max(maxX, v.x + pad);
        maxY = std::max(maxY, v.y + pad);
    };
    for (auto& p : m_primitives) {
        switch (p.kind) {
            case Primitive::Kind::LINE:
            case Primitive::Kind::RECT:
                // A stroke reaches half its width to either side of its path: a line from (0, 0)
                // to (10, 0) with width 2 gives the rect (-1, -1, 12, 2).
                add(p.from, p.lineWidth / 2);
                add(p.to, p.lineWidth / 2);
                break;
            case Primitive::Kind::SEGMENT:
                add(p.from, p.radius);
                add(p.to, p.radius);
                break;
            case Primitive::Kind::CIRCLE:
                for (auto& v : p.vertices)
                    add(v, p.lineWidth / 2);
                // A circle with no vertices still adds its centre; if it were the sole primitive,
                // the inverted start limits would otherwise come out as a huge negative size.
                if (p.vertices.empty()) add(p.from, 0);
                break;
            case Primitive::Kind::DOT:
                add(p.from, p.radius);
                break;
            case Primitive::Kind::POINT:
                add(p.from, p.pointSize / 2);
                break;
        }
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace engine
