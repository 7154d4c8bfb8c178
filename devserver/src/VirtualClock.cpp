/*
 * Keeps each timer as a heap entry for its order and a map entry for its callback, so a cancelled
 * timer's heap entry stays until take() discards it.
 */
#include "VirtualClock.h"

#include <algorithm>
#include <limits>

namespace devserver {

uint64_t VirtualClock::schedule(double seconds, std::function<void()> fn) {
    uint64_t id = ++next_;
    timers_.push({now_ + seconds, id});
    fns_[id] = std::move(fn);
    return id;
}

std::function<void()> VirtualClock::take(double until) {
    while (!timers_.empty() && timers_.top().due <= until) {
        Timer t = timers_.top();
        timers_.pop();
        // A negative delay gives a due time already past; the clock must not move back to it.
        now_ = std::max(now_, t.due);
        auto it = fns_.find(t.id);
        if (it == fns_.end()) continue;  // cancelled
        std::function<void()> fn = std::move(it->second);
        fns_.erase(it);
        return fn;
    }
    return nullptr;
}

bool VirtualClock::advance(double seconds, long maxTimers) {
    // From 10, advance(5) also runs a timer that a callback at 12 schedules for 14.
    const double until = now_ + seconds;
    long ran = 0;
    while (auto fn = take(until)) {
        fn();
        if (maxTimers > 0 && ++ran >= maxTimers) return false;
    }
    now_ = until;
    return true;
}

bool VirtualClock::runNext() {
    auto fn = take(std::numeric_limits<double>::infinity());
    if (!fn) return false;
    fn();
    return true;
}

}  // namespace devserver
