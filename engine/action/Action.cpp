/*
 * Turns frame time into progress: step adds dt to the elapsed time, progressFor maps that to 0..1,
 * and update receives the result. startWithTarget comes before stepping, as it sets the target and
 * clears the elapsed time and the done flag.
 */
#include "engine/action/Action.h"

#include <algorithm>

namespace engine {

Action::Action() = default;
Action::~Action() = default;

void Action::startWithTarget(Node* target) {
    m_originalTarget = m_target = target;
}

void Action::stop() {
    // m_originalTarget is kept, so it still names the node after a stop.
    m_target = nullptr;
}

bool ActionInterval::initWithDuration(float d) {
    m_duration = d;
    m_elapsed = 0;
    m_done = false;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_elapsed = 0;
    m_done = false;
}

float ActionInterval::progressFor(double elapsed) const {
    if (m_duration <= 0) return 1.0f;
    if (elapsed + kActionTimeEpsilon >= m_duration) return 1.0f;
    return float(std::max(0.0, elapsed / m_duration));
}

void ActionInterval::step(float dt) {
    m_elapsed += dt;
    float t = progressFor(m_elapsed);
    // Set before update, so code run by the last update already sees isDone() as true.
    if (t >= 1.0f) m_done = true;
    update(t);
}

bool ActionInterval::isDone() const {
    return m_done;
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_done = false;
}

void ActionInstant::step(float) {
    m_done = true;
    update(1);
}

}  // namespace engine
