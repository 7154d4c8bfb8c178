/*
 * Combines actions in order, side by side, repeated, endlessly or at another speed. In Sequence,
 * Spawn and Repeat, both step (run directly) and update (driven by a parent) turn their input into
 * a time for advance, which updates and stops the children. A child's update can run code that
 * stops or restarts the composite, so m_generation, raised at each start, and m_target are checked
 * before going on to further children. A composite must be started before it is stepped.
 */
#include "engine/action/ActionComposite.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Tolerance for times rebuilt from a float progress handed down by a parent: covers the rounding of
// progress * duration, far below one frame.
double progressEpsilon(double duration) {
    // For a 10 second action this gives 1e-6 + 2.4e-6 = 3.4e-6 seconds.
    return kActionTimeEpsilon + duration * 2.4e-7;
}

double clampedDuration(const FiniteTimeAction* a) {
    // A negative duration counts as 0, so that start and end times never run backwards.
    return std::max(0.0, double(a->getDuration()));
}

bool isInstant(const FiniteTimeAction* a) {
    return dynamic_cast<const ActionInstant*>(a) != nullptr;
}

// Entries up to the first null one.
std::vector<FiniteTimeAction*> leadingEntries(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> out;
    for (FiniteTimeAction* a : actions) {
        if (!a) break;
        out.push_back(a);
    }
    return out;
}

}  // namespace

// ---- DelayTime ----

DelayTime* DelayTime::create(float d) {
    auto* a = new DelayTime();
    a->initWithDuration(d);
    return autoreleased(a);
}
DelayTime* DelayTime::clone() const {
    return create(m_duration);
}

// ---- Sequence ----

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Sequence();
    if (!s->initWithActions(actions)) {
        // Not yet in the autorelease pool, so the empty object is released by hand.
        s->release();
        return nullptr;
    }
    return autoreleased(s);
}

bool Sequence::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> list = leadingEntries(actions);
    if (list.empty()) return false;
    double t = 0;
    m_children.reserve(list.size());
    for (FiniteTimeAction* a : list) {
        Child c;
        c.action = a;
        c.start = t;
        // Durations 1, 0 and 2 give the spans 0..1, 1..1 and 1..3.
        t += clampedDuration(a);
        c.end = t;
        c.instant = isInstant(a);
        m_children.push_back(std::move(c));
    }
    initWithDuration(float(t));
    return true;
}

Sequence* Sequence::clone() const {
    // Children hold their own running state, so the copy needs clones and cannot share them.
    std::vector<FiniteTimeAction*> list;
    for (const Child& c : m_children)
        list.push_back(c.action->clone());
    return create(list);
}

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> list;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        FiniteTimeAction* r = it->action->reverse();
        // One child without a reverse leaves the whole sequence without one.
        if (!r) return nullptr;
        list.push_back(r);
    }
    return create(list);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Lets advance notice a restart, even on the same target.
    ++m_generation;
    m_index = 0;
    // A child starts only when its turn comes, so it reads the node as the earlier ones left it.
    m_childStarted = false;
}

void Sequence::stop() {
    if (m_childStarted && m_index < m_children.size()) {
        // Cleared first, so a nested call to stop does not stop the child twice.
        m_childStarted = false;
        m_children[m_index].action->stop();
    }
    ActionInterval::stop();
}

void Sequence::step(float dt) {
    // Works on the accumulated time itself, so slice ends fall in the same frame as standalone actions.
    m_elapsed += dt;
    const bool final = progressFor(m_elapsed) >= 1.0f;
    if (final) m_done = true;
    // The final step passes the duration itself, so a late frame (1.2 seconds into 1) is not taken
    // for overshoot.
    advance(final ? std::max(0.0, double(m_duration)) : m_elapsed, final, kActionTimeEpsilon);
}

void Sequence::update(float t) {
    const double total = std::max(0.0, double(m_duration));
    // Only a t of exactly 1 is final; a larger t from a parent goes on as overshoot.
    advance(double(t) * total, t == 1.0f, progressEpsilon(total));
}

void Sequence::advance(double time, bool final, double eps) {
    if (!m_target) return;
    const unsigned generation = m_generation;
    const double total = std::max(0.0, double(m_duration));
    const bool overshoot = time > total + eps;
    // One long frame may finish several children: with durations 1 and 2, a time of 1.5 completes
    // the first, starts the second and gives it progress 0.25.
    while (m_index < m_children.size()) {
        Child& c = m_children[m_index];
        if (!m_childStarted) {
            m_childStarted = true;
            c.action->startWithTarget(m_target);
        }
        // Past the end of the whole sequence (ease overshoot) the child at the end keeps running.
        const bool reached = final || (time + eps >= c.end && !(overshoot && c.end + eps >= total));
        if (reached) {
            c.action->update(1.0f);
            if (generation != m_generation || !m_target) return;  // stopped or restarted by the child
            m_childStarted = false;
            c.action->stop();
            ++m_index;
            continue;
        }
        const double length = c.end - c.start;
        // An instant would act on any update, so it gets none until it is reached. In overshoot
        // the progress exceeds 1: durations 1 and 2 at time 3.3 give the second child (3.3 - 1) /
        // 2 = 1.15.
        if (!c.instant && length > 0) c.action->update(float((time - c.start) / length));
        return;
    }
}

// ---- Spawn ----

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Spawn();
    if (!s->initWithActions(actions)) {
        s->release();
        return nullptr;
    }
    return autoreleased(s);
}

bool Spawn::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> list = leadingEntries(actions);
    if (list.empty()) return false;
    double longest = 0;
    m_children.reserve(list.size());
    for (FiniteTimeAction* a : list) {
        Child c;
        c.action = a;
        c.duration = clampedDuration(a);
        c.instant = isInstant(a);
        longest = std::max(longest, c.duration);
        m_children.push_back(std::move(c));
    }
    initWithDuration(float(longest));
    return true;
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> list;
    for (const Child& c : m_children)
        list.push_back(c.action->clone());
    return create(list);
}

Spawn* Spawn::reverse() const {
    const double total = std::max(0.0, double(m_duration));
    std::vector<FiniteTimeAction*> list;
    for (const Child& c : m_children) {
        FiniteTimeAction* r = c.action->reverse();
        if (!r) return nullptr;
        // Shorter children wait first, so the reverse mirrors the timing: next to a 3 second
        // child, a 1 second one runs after a delay of 2.
        if (c.duration + kActionTimeEpsilon < total)
            r = Sequence::create(DelayTime::create(float(total - c.duration)), r);
        list.push_back(r);
    }
    return create(list);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    ++m_generation;
    m_running = true;
    for (Child& c : m_children) {
        c.done = false;
        // All children start together, before any of them is updated.
        c.action->startWithTarget(target);
    }
}

void Spawn::stop() {
    if (m_running) {
        // Cleared before the loop, so that a nested or second stop skips it.
        m_running = false;
        for (Child& c : m_children)
            if (!c.done) {
                c.done = true;
                c.action->stop();
            }
    }
    ActionInterval::stop();
}

void Spawn::step(float dt) {
    m_elapsed += dt;
    const bool final = progressFor(m_elapsed) >= 1.0f;
    if (final) m_done = true;
    advance(final ? std::max(0.0, double(m_duration)) : m_elapsed, final, kActionTimeEpsilon);
}

void Spawn::update(float t) {
    const double total = std::max(0.0, double(m_duration));
    advance(double(t) * total, t == 1.0f, progressEpsilon(total));
}

void Spawn::advance(double time, bool final, double eps) {
    if (!m_target) return;
    const unsigned generation = m_generation;
    const double total = std::max(0.0, double(m_duration));
    const bool overshoot = time > total + eps;
    for (Child& c : m_children) {
        if (c.done) continue;
        // In overshoot a child as long as the whole spawn keeps running: at time 2.2, children of
        // 1 and 2 seconds get a final 1 and a progress of 1.1.
        const bool reached = final || (time + eps >= c.duration && !(overshoot && c.duration + eps >= total));
        if (reached) {
            c.done = true;
            c.action->update(1.0f);
            if (generation != m_generation || !m_target) return;
            c.action->stop();
        } else if (!c.instant && c.duration > 0) {
            c.action->update(float(time / c.duration));
            if (generation != m_generation || !m_target) return;
        }
    }
}

// ---- Repeat ----

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) return nullptr;
    auto* r = new Repeat();
    r->m_inner = action;
    // Zero times counts as once.
    r->m_times = std::max(1u, times);
    r->m_innerDuration = clampedDuration(action);
    r->m_instant = isInstant(action);
    // With an inner duration of 0 the first step is final, and all repeats run within it.
    r->initWithDuration(float(r->m_innerDuration * r->m_times));
    return autoreleased(r);
}

Repeat* Repeat::clone() const {
    return create(m_inner->clone(), m_times);
}

Repeat* Repeat::reverse() const {
    // The order of equal loops does not matter, so reversing the inner action is enough.
    FiniteTimeAction* r = m_inner->reverse();
    return r ? create(r, m_times) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    ++m_generation;
    m_loop = 0;
    m_innerStarted = false;
}

void Repeat::stop() {
    if (m_innerStarted) {
        m_innerStarted = false;
        m_inner->stop();
    }
    ActionInterval::stop();
}

void Repeat::step(float dt) {
    m_elapsed += dt;
    const bool final = progressFor(m_elapsed) >= 1.0f;
    if (final) m_done = true;
    advance(final ? std::max(0.0, double(m_duration)) : m_elapsed, final, kActionTimeEpsilon);
}

void Repeat::update(float t) {
    const double total = std::max(0.0, double(m_duration));
    advance(double(t) * total, t == 1.0f, progressEpsilon(total));
}

void Repeat::advance(double time, bool final, double eps) {
    if (!m_target) return;
    const unsigned generation = m_generation;
    const double total = m_innerDuration * m_times;
    const bool overshoot = time > total + eps;
    const double d = m_innerDuration;
    while (m_loop < m_times) {
        if (!m_innerStarted) {
            m_innerStarted = true;
            // Starting again for each loop makes the inner action read the node afresh, so
            // relative changes add up.
            m_inner->startWithTarget(m_target);
        }
        // Multiplied out instead of summed, so rounding does not build up over the loops. With d =
        // 1, a time of 2.5 ends loops 0 and 1 and gives loop 2 progress 0.5.
        const double start = d * m_loop;
        const double end = start + d;
        const bool reached = final || (time + eps >= end && !(overshoot && end + eps >= total));
        if (reached) {
            m_inner->update(1.0f);
            if (generation != m_generation || !m_target) return;
            m_innerStarted = false;
            m_inner->stop();
            ++m_loop;
            continue;
        }
        if (!m_instant && d > 0) m_inner->update(float((time - start) / d));
        return;
    }
}

// ---- RepeatForever ----

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) return nullptr;
    auto* r = new RepeatForever();
    r->m_inner = action;
    return autoreleased(r);
}

RepeatForever* RepeatForever::clone() const {
    return create(m_inner->clone());
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* r = m_inner->reverse();
    return r ? create(r) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    ++m_generation;
    m_inner->startWithTarget(target);
}

void RepeatForever::stop() {
    // The target doubles as the running flag: after a stop it is null, and the inner action is not
    // stopped again.
    if (m_target) m_inner->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt) {
    if (!m_target) return;
    const unsigned generation = m_generation;
    m_inner->step(dt);
    // A long frame may span several loops; the bound only guards against a runaway tiny duration.
    for (int loops = 0; loops < 1000; ++loops) {
        if (generation != m_generation || !m_target || !m_inner->isDone()) return;
        // Read before the restart below resets it. A 1 second inner action at 1.2 passes 0.2 on to
        // the next loop, so the rhythm does not drift.
        const double over = double(m_inner->getElapsed()) - std::max(0.0f, m_inner->getDuration());
        m_inner->stop();
        m_inner->startWithTarget(m_target);
        // A duration of 0 runs once per frame; with no time left over, the new loop waits for the
        // next frame.
        if (m_inner->getDuration() <= 0 || over <= 0) return;
        m_inner->step(float(over));
    }
}

// ---- Speed ----

Speed* Speed::create(ActionInterval* action, float speed) {
    if (!action) return nullptr;
    auto* s = new Speed();
    s->m_inner = action;
    s->m_speed = speed;
    return autoreleased(s);
}

Speed* Speed::clone() const {
    return create(m_inner->clone(), m_speed);
}

Speed* Speed::reverse() const {
    ActionInterval* r = m_inner->reverse();
    return r ? create(r, m_speed) : nullptr;
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void Speed::stop() {
    if (m_target) m_inner->stop();
    Action::stop();
}

void Speed::step(float dt) {
    // At speed 2 a 1 second inner action ends after 0.5 seconds; speed 0 holds its time still.
    if (m_target) m_inner->step(dt * m_speed);
}

bool Speed::isDone() const {
    // The inner action keeps the elapsed time, so it alone decides the end.
    return m_inner->isDone();
}

}  // namespace engine
