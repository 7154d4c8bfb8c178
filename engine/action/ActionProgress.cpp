/*
 * Drives a percentage through the ProgressTarget interface, interpolating from a start value to an
 * end value. The interface pointer is looked up when the action starts and stays null for other
 * nodes, which turns update into a no-op.
 */
#include "engine/action/ActionProgress.h"

#include "engine/action/ActionTargets.h"
#include "engine/scene/Node.h"

namespace engine {

ProgressTo* ProgressTo::create(float d, float percent) {
    auto* a = new ProgressTo();
    a->initWithDuration(d);
    a->m_to = percent;
    a->autorelease();
    return a;
}
ProgressTo* ProgressTo::clone() const {
    return create(m_duration, m_to);
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_progress = dynamic_cast<ProgressTarget*>(target);
    m_from = m_progress ? m_progress->getPercentage() : 0;
}

void ProgressTo::update(float t) {
    if (!m_progress || !m_target) return;
    // The end value is written directly at 1, so rounding cannot leave it slightly off.
    m_progress->setPercentage(t == 1.0f ? m_to : m_from + (m_to - m_from) * t);
}

ProgressFromTo* ProgressFromTo::create(float d, float from, float to) {
    auto* a = new ProgressFromTo();
    a->initWithDuration(d);
    a->m_given = from;
    a->m_to = to;
    a->autorelease();
    return a;
}
ProgressFromTo* ProgressFromTo::clone() const {
    return create(m_duration, m_given, m_to);
}
ProgressFromTo* ProgressFromTo::reverse() const {
    return create(m_duration, m_to, m_given);
}

void ProgressFromTo::startWithTarget(Node* target) {
    // The base call must come first, because it sets m_from to the current percentage, which
    // m_given then replaces.
    ProgressTo::startWithTarget(target);
    m_from = m_given;
}

}  // namespace engine
