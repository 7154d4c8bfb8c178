#pragma once

#include <vector>

#include "engine/scene/Node.h"

namespace engine {

// Keeps drawing primitives in node space for the renderer. Outline primitives use the line width current
// when they were added.
class DrawNode : public Node {
  public:
    struct Primitive {
        enum class Kind { LINE, RECT, CIRCLE, SEGMENT, DOT, POINT };
        Kind kind = Kind::LINE;
        Vec2 from, to;     // line, rect corners, segment ends; circle, dot and point centre in `from`
        float radius = 0;  // circle and dot radius; half the segment thickness
        float angle = 0;   // circle rotation, radians
        unsigned segments = 0;
        bool lineToCenter = false;
        float scaleX = 1, scaleY = 1;
        float pointSize = 0;
        float lineWidth = 1;
        Color4F color;
        // Outline of the circle (segments + 1 points, closed), and the centre last when lineToCenter.
        std::vector<Vec2> vertices;
    };

    // Default line width 2 (the width layouts draw with); create(w) for another.
    static DrawNode* create(float defaultLineWidth = 2);
    const char* getTypeName() const override { return "DrawNode"; }
    bool isDrawable() const override { return !m_primitives.empty(); }
    void recordDraw(DrawRecorder& recorder, const DrawState& state) override;

    void setLineWidth(float width) { m_lineWidth = width; }
    float getLineWidth() const { return m_lineWidth; }

    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    // Outline of the axis-aligned rectangle with opposite corners `origin` and `destination`.
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                    const Color4F& color) {
        drawCircle(center, radius, angle, segments, drawLineToCenter, 1, 1, color);
    }
    // Rounded ends; `radius` is half the thickness.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    void drawPoint(const Vec2& position, float pointSize, const Color4F& color);
    void clear() { m_primitives.clear(); }

    const std::vector<Primitive>& getPrimitives() const { return m_primitives; }
    // Smallest rect holding every primitive (ZERO when empty).
    Rect getPrimitivesBounds() const;

  private:
    float m_lineWidth = 2;
    std::vector<Primitive> m_primitives;
};

}  // namespace engine
