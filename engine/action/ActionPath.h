#pragma once

#include <vector>

#include "engine/action/Action.h"
#include "engine/base/Types.h"

namespace engine {

// Cubic Bézier curve: from the start through the pull of two control points to the end point.
struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

// Moves along a cubic Bézier whose points are relative to the position at the start. Like MoveBy, it
// keeps and adds to outside changes of the position made while it runs.
class BezierBy : public ActionInterval {
  public:
    static BezierBy* create(float d, const BezierConfig& config);
    BezierBy* clone() const override;
    // The same curve travelled backwards from its end.
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    BezierConfig m_config;  // as given
    BezierConfig m_rel;     // relative to m_start
    Vec2 m_start;
    Vec2 m_previous;
    bool m_stacking = true;
};

// Moves along a cubic Bézier with absolute control points and end point, and ends exactly there.
class BezierTo : public BezierBy {
  public:
    static BezierTo* create(float d, const BezierConfig& config);
    BezierTo* clone() const override;
    BezierTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
};

// Moves through absolute points along a cardinal spline. The tension sets the tangents: 0 gives the
// Catmull-Rom curve, 1 straight segments. Each segment between two points takes the same time; the
// first and last points are repeated as their own neighbours. With no points the node does not move.
class CardinalSplineTo : public ActionInterval {
  public:
    static CardinalSplineTo* create(float d, const std::vector<Vec2>& points, float tension);
    CardinalSplineTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    const std::vector<Vec2>& getPoints() const { return m_points; }
    float getTension() const { return m_tension; }
    // Point on the spline at progress t (no offset).
    Vec2 pointAt(float t) const;

  protected:
    virtual void place(const Vec2& p);
    std::vector<Vec2> m_points;
    float m_tension = 0;
};

// The same with points relative to the position at the start. Like MoveBy, it keeps and adds to outside
// changes of the position made while it runs.
class CardinalSplineBy : public CardinalSplineTo {
  public:
    static CardinalSplineBy* create(float d, const std::vector<Vec2>& points, float tension);
    CardinalSplineBy* clone() const override;
    // Travels the relative path backwards from where it ended.
    CardinalSplineBy* reverse() const override;
    void startWithTarget(Node* target) override;

  protected:
    void place(const Vec2& p) override;
    Vec2 m_start;
    Vec2 m_previous;
};

// Catmull-Rom curves: cardinal splines with tension 0.
class CatmullRomTo : public CardinalSplineTo {
  public:
    static CatmullRomTo* create(float d, const std::vector<Vec2>& points);
    CatmullRomTo* clone() const override;
};

class CatmullRomBy : public CardinalSplineBy {
  public:
    static CatmullRomBy* create(float d, const std::vector<Vec2>& points);
    CatmullRomBy* clone() const override;
};

}  // namespace engine
