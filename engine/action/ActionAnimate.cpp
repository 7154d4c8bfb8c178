/*
 * Picks a frame from the progress and hands it to the target when its index differs from the one
 * last shown. Starting looks up the target's FrameDisplay interface and resets the index; stopping
 * drops that pointer, after which update does nothing.
 */
#include "engine/action/ActionAnimate.h"

#include <algorithm>
#include <cmath>

#include "engine/action/ActionTargets.h"
#include "engine/scene/Node.h"

namespace engine {

Animate* Animate::create(const std::vector<RefPtr<Ref>>& frames, float delayPerFrame, unsigned loops) {
    auto* a = new Animate();
    a->m_frames = frames;
    a->m_delay = std::max(0.0f, delayPerFrame);
    a->m_loops = std::max(1u, loops);
    a->initWithDuration(a->m_delay * float(frames.size()) * float(a->m_loops));
    a->autorelease();
    return a;
}

Animate* Animate::clone() const {
    return create(m_frames, m_delay, m_loops);
}

Animate* Animate::reverse() const {
    std::vector<RefPtr<Ref>> r(m_frames.rbegin(), m_frames.rend());
    return create(r, m_delay, m_loops);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_display = dynamic_cast<FrameDisplay*>(target);
    m_shown = -1;
}

void Animate::stop() {
    m_display = nullptr;
    ActionInterval::stop();
}

void Animate::update(float t) {
    if (!m_display || m_frames.empty()) return;
    const size_t n = m_frames.size();
    // At t = 1 the last frame stays, where the modulo below would wrap round to frame 0.
    size_t index = n - 1;
    if (t < 1.0f) {
        // Small tolerance so that a frame boundary reached by accumulated frame time counts as reached.
        const double pos = std::max(0.0, double(t) * double(n) * double(m_loops) + 1e-5);
        // With 4 frames, 2 loops and t = 0.625, pos is just over 5, so frame 1 of the second loop
        // shows.
        index = size_t(pos) % n;
    }
    if (int(index) == m_shown) return;
    m_shown = int(index);
    m_display->setDisplayFrame(m_frames[index].get());
}

}  // namespace engine
