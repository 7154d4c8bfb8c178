/*
 * Animates a node's position, scale and rotation by capturing its state in startWithTarget and
 * writing a value derived from it in update. Values that depend on the node, such as a scaled end
 * or the shorter turn, are worked out at start, so clones carry only the creation parameters.
 * MoveBy alone reads the node again while running; the others compute from the captured start and
 * overwrite outside changes to the same property.
 */
#include "engine/action/ActionTransform.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

namespace {
// Returns b itself at the end, since a + (b - a) can miss it by rounding.
float lerp(float a, float b, float t) {
    return t == 1.0f ? b : a + (b - a) * t;
}
}  // namespace

// ---- MoveBy ----

MoveBy* MoveBy::create(float d, const Vec2& delta) {
    auto* a = new MoveBy();
    a->initWithDuration(d);
    a->m_delta = delta;
    return autoreleased(a);
}
MoveBy* MoveBy::clone() const {
    return create(m_duration, m_delta);
}
MoveBy* MoveBy::reverse() const {
    return create(m_duration, -m_delta);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Equal values make the first update see no outside change.
    m_start = m_previous = target->getPosition();
}

void MoveBy::update(float t) {
    if (!m_target) return;
    // If this action last wrote x = 50 and another then moved the node to 60, the start shifts by
    // 10 and both movements survive. It must precede the computation of p.
    m_start += m_target->getPosition() - m_previous;  // keep outside changes
    Vec2 p = m_start + m_delta * t;
    m_target->setPosition(p);
    m_previous = p;
}

// ---- MoveTo ----

MoveTo* MoveTo::create(float d, const Vec2& position) {
    auto* a = new MoveTo();
    a->initWithDuration(d);
    a->m_end = position;
    return autoreleased(a);
}
MoveTo* MoveTo::clone() const {
    return create(m_duration, m_end);
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getPosition();
}

void MoveTo::update(float t) {
    if (m_target) m_target->setPosition(Vec2(lerp(m_start.x, m_end.x, t), lerp(m_start.y, m_end.y, t)));
}

// ---- ScaleTo / ScaleBy ----

ScaleTo* ScaleTo::create(float d, float sx, float sy) {
    auto* a = new ScaleTo();
    a->initWithDuration(d);
    a->m_endX = sx;
    a->m_endY = sy;
    return autoreleased(a);
}
ScaleTo* ScaleTo::clone() const {
    return create(m_duration, m_endX, m_endY);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!m_target) return;
    m_target->setScaleX(lerp(m_startX, m_endX, t));
    m_target->setScaleY(lerp(m_startY, m_endY, t));
}

ScaleBy* ScaleBy::create(float d, float sx, float sy) {
    auto* a = new ScaleBy();
    a->initWithDuration(d);
    a->m_byX = sx;
    a->m_byY = sy;
    return autoreleased(a);
}
ScaleBy* ScaleBy::clone() const {
    return create(m_duration, m_byX, m_byY);
}
// A factor of 2 reverses to 0.5. A zero factor has no inverse, so 0 is passed on instead of
// dividing by zero.
ScaleBy* ScaleBy::reverse() const {
    return create(m_duration, m_byX != 0 ? 1 / m_byX : 0, m_byY != 0 ? 1 / m_byY : 0);
}

void ScaleBy::startWithTarget(Node* target) {
    // The base call reads the current scale into m_startX and m_startY, which the end values are
    // multiplied from. A node at scale 3 with factor 2 ends at 6.
    ScaleTo::startWithTarget(target);
    m_endX = m_startX * m_byX;
    m_endY = m_startY * m_byY;
}

// ---- RotateTo / RotateBy ----

RotateTo* RotateTo::create(float d, float angle) {
    auto* a = new RotateTo();
    a->initWithDuration(d);
    a->m_angle = angle;
    return autoreleased(a);
}
RotateTo* RotateTo::clone() const {
    return create(m_duration, m_angle);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getRotation();
    // fmod keeps the sign of the difference and leaves it between -360 and 360, so one correction
    // of a full turn is enough. From 350 to 10 the difference -340 becomes 20; from 10 to 350 the
    // difference 340 becomes -20.
    float turn = std::fmod(m_angle - m_start, 360.0f);
    if (turn >= 180.0f) turn -= 360.0f;
    if (turn < -180.0f) turn += 360.0f;
    m_turn = turn;
}

void RotateTo::update(float t) {
    // Going from 350 to 10, the rotation climbs towards 370 and is then set to 10, which looks the
    // same.
    if (m_target) m_target->setRotation(t == 1.0f ? m_angle : m_start + m_turn * t);
}

RotateBy* RotateBy::create(float d, float delta) {
    auto* a = new RotateBy();
    a->initWithDuration(d);
    a->m_delta = delta;
    return autoreleased(a);
}
RotateBy* RotateBy::clone() const {
    return create(m_duration, m_delta);
}
RotateBy* RotateBy::reverse() const {
    return create(m_duration, -m_delta);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getRotation();
}

// Computes from the fixed start rather than the current rotation, so two of these running on one
// node do not add up as MoveBy actions do.
void RotateBy::update(float t) {
    if (m_target) m_target->setRotation(m_start + m_delta * t);
}

}  // namespace engine
