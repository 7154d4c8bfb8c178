/*
 * Turns action progress into positions along curves and writes them to the target node. In both
 * families startWithTarget must run before update, since it fixes the start that later steps build
 * on. The Bézier update computes the curve and the write together, while the splines split them
 * into pointAt for the curve and the virtual place for the write, so the relative spline only
 * changes the write. The relative variants remember the last position they wrote and treat a
 * difference from it as movement made by others.
 */
#include "engine/action/ActionPath.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

namespace {
// Blends the four values with weights that sum to 1, so a equals the result at t = 0 and d at t =
// 1. At t = 0.5 the weights are 0.125, 0.375, 0.375 and 0.125.
float bezier(float a, float b, float c, float d, float t) {
    const float u = 1.0f - t;
    return u * u * u * a + 3.0f * t * u * u * b + 3.0f * t * t * u * c + t * t * t * d;
}
}  // namespace

// ---- BezierBy / BezierTo ----

BezierBy* BezierBy::create(float d, const BezierConfig& config) {
    auto* a = new BezierBy();
    a->initWithDuration(d);
    a->m_config = config;
    return autoreleased(a);
}
BezierBy* BezierBy::clone() const {
    return create(m_duration, m_config);
}

// Re-expresses the points relative to the old end and swaps the control points. With controls
// (2,5) and (8,5) and end (10,0), the result has controls (-2,5) and (-8,5) and end (-10,0).
BezierBy* BezierBy::reverse() const {
    BezierConfig r;
    r.controlPoint1 = m_config.controlPoint2 - m_config.endPosition;
    r.controlPoint2 = m_config.controlPoint1 - m_config.endPosition;
    r.endPosition = -m_config.endPosition;
    return create(m_duration, r);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both start equal, so the first update finds no outside movement to add.
    m_start = m_previous = target->getPosition();
    m_rel = m_config;
}

void BezierBy::update(float t) {
    if (!m_target) return;
    // If the last write was (5,0) and the node is now at (8,0), the whole curve shifts by (3,0).
    // This must happen before p is computed from m_start.
    if (m_stacking) m_start += m_target->getPosition() - m_previous;
    Vec2 p = m_start + m_rel.endPosition;
    // At exactly 1 the end offset is used as it is, free of the polynomial's rounding. Progress
    // below 0 or above 1 is not clamped and extends the curve.
    if (t != 1.0f) {
        const float x = bezier(0, m_rel.controlPoint1.x, m_rel.controlPoint2.x, m_rel.endPosition.x, t);
        const float y = bezier(0, m_rel.controlPoint1.y, m_rel.controlPoint2.y, m_rel.endPosition.y, t);
        p = m_start + Vec2(x, y);
    }
    m_target->setPosition(p);
    m_previous = p;
}

BezierTo* BezierTo::create(float d, const BezierConfig& config) {
    auto* a = new BezierTo();
    a->initWithDuration(d);
    a->m_config = config;
    // With stacking off, m_start stays fixed and outside changes are overwritten by the next
    // update.
    a->m_stacking = false;
    return autoreleased(a);
}
BezierTo* BezierTo::clone() const {
    return create(m_duration, m_config);
}

void BezierTo::startWithTarget(Node* target) {
    // The base call sets m_start, which the subtractions below need. They read the absolute points
    // from m_config, which stays unchanged, so a restart from another place still aims at the same
    // end.
    BezierBy::startWithTarget(target);
    m_rel.controlPoint1 = m_config.controlPoint1 - m_start;
    m_rel.controlPoint2 = m_config.controlPoint2 - m_start;
    m_rel.endPosition = m_config.endPosition - m_start;
}

// ---- CardinalSpline ----

CardinalSplineTo* CardinalSplineTo::create(float d, const std::vector<Vec2>& points, float tension) {
    auto* a = new CardinalSplineTo();
    a->initWithDuration(d);
    a->m_points = points;
    a->m_tension = tension;
    return autoreleased(a);
}
CardinalSplineTo* CardinalSplineTo::clone() const {
    return create(m_duration, m_points, m_tension);
}

void CardinalSplineTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
}

// Progress outside 0..1 is held at the first or last point, so an overshooting ease does not leave
// the spline. The early returns also guarantee at least two points below, which keeps n - 2 from
// wrapping.
Vec2 CardinalSplineTo::pointAt(float t) const {
    const size_t n = m_points.size();
    if (n == 0) return Vec2::ZERO;
    if (n == 1 || t <= 0.0f) return m_points.front();
    if (t >= 1.0f) return m_points.back();
    const float segments = float(n - 1);
    // With 5 points and t = 0.6, t * segments is 2.4, giving segment 2 and local progress 0.4. The
    // min keeps the last segment when the product rounds up to the segment count.
    const size_t p = std::min(n - 2, size_t(t * segments));
    const float lt = t * segments - float(p);
    // The index is signed because the first segment asks for -1, which is clamped to 0.
    auto at = [&](ptrdiff_t i) {
        return m_points[size_t(std::min<ptrdiff_t>(ptrdiff_t(n) - 1, std::max<ptrdiff_t>(0, i)))];
    };
    const Vec2 p0 = at(ptrdiff_t(p) - 1), p1 = at(ptrdiff_t(p)), p2 = at(ptrdiff_t(p) + 1),
               p3 = at(ptrdiff_t(p) + 2);
    // Hermite form with tangents s * (next - previous).
    const float s = (1.0f - m_tension) / 2.0f;
    const float t2 = lt * lt, t3 = t2 * lt;
    // The weights sum to 1. At lt = 0 only b2 is left and at lt = 1 only b3, so the curve passes
    // through the given points. With tension 0 and lt = 0.5 they are -0.0625, 0.5625, 0.5625 and
    // -0.0625.
    const float b1 = s * (-t3 + 2 * t2 - lt);
    const float b2 = s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1);
    const float b3 = s * (t3 - 2 * t2 + lt) + (-2 * t3 + 3 * t2);
    const float b4 = s * (t3 - t2);
    return p0 * b1 + p1 * b2 + p2 * b3 + p3 * b4;
}

void CardinalSplineTo::update(float t) {
    // The empty check keeps the zero vector that pointAt returns for no points from being written
    // as a position.
    if (!m_target || m_points.empty()) return;
    place(pointAt(t));
}

void CardinalSplineTo::place(const Vec2& p) {
    m_target->setPosition(p);
}

CardinalSplineBy* CardinalSplineBy::create(float d, const std::vector<Vec2>& points, float tension) {
    auto* a = new CardinalSplineBy();
    a->initWithDuration(d);
    a->m_points = points;
    a->m_tension = tension;
    return autoreleased(a);
}
CardinalSplineBy* CardinalSplineBy::clone() const {
    return create(m_duration, m_points, m_tension);
}

// Subtracting the last point makes the reversed path begin at zero offset: (0,0), (10,0), (10,5)
// becomes (0,0), (0,-5), (-10,-5). An empty list stays empty, as back() needs an element.
CardinalSplineBy* CardinalSplineBy::reverse() const {
    std::vector<Vec2> r;
    if (!m_points.empty()) {
        const Vec2 last = m_points.back();
        for (auto it = m_points.rbegin(); it != m_points.rend(); ++it)
            r.push_back(*it - last);
    }
    return create(m_duration, r, m_tension);
}

void CardinalSplineBy::startWithTarget(Node* target) {
    CardinalSplineTo::startWithTarget(target);
    m_start = m_previous = target->getPosition();
}

// Takes p as an offset. The start absorbs outside movement first, then the new position is
// remembered so that the next call can tell its own write from others.
void CardinalSplineBy::place(const Vec2& p) {
    m_start += m_target->getPosition() - m_previous;
    m_previous = m_start + p;
    m_target->setPosition(m_previous);
}

CatmullRomTo* CatmullRomTo::create(float d, const std::vector<Vec2>& points) {
    auto* a = new CatmullRomTo();
    a->initWithDuration(d);
    a->m_points = points;
    a->m_tension = 0;
    return autoreleased(a);
}
CatmullRomTo* CatmullRomTo::clone() const {
    return create(m_duration, m_points);
}

CatmullRomBy* CatmullRomBy::create(float d, const std::vector<Vec2>& points) {
    auto* a = new CatmullRomBy();
    a->initWithDuration(d);
    a->m_points = points;
    a->m_tension = 0;
    return autoreleased(a);
}
// Only clone is overridden, so reverse comes from CardinalSplineBy and returns that type, with the
// same zero tension.
CatmullRomBy* CatmullRomBy::clone() const {
    return create(m_duration, m_points);
}

}  // namespace engine
