/*
 * Serves clock readings from a replaceable source behind one mutex. The lock is held while the
 * source is read, so a source must not call back into Clock.
 */
#include "engine/core/Clock.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace engine {

namespace {

class SystemClock : public ClockSource {
  public:
    int64_t monotonicSeconds() const override {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    LocalTime localTime() const override {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        // Fills the caller's own struct, unlike localtime(), whose shared buffer other threads
        // could overwrite.
        localtime_r(&now, &tm);
        LocalTime t;
        t.hour = tm.tm_hour;
        t.minute = tm.tm_min;
        t.second = tm.tm_sec;
        t.yearDay = tm.tm_yday;
        return t;
    }
};

struct State {
    std::mutex mutex;
    SystemClock system;
    const ClockSource* source = &system;
    int64_t highest = INT64_MIN;
};

State& state() {
    // Never destroyed, so clock calls still work while other static objects are torn down.
    static State* s = new State;
    return *s;
}

}  // namespace

int64_t Clock::seconds() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int64_t now = s.source->monotonicSeconds();
    // Source readings of 10, 12 and 11 come out as 10, 12 and 12.
    if (now > s.highest) s.highest = now;
    return s.highest;
}

LocalTime Clock::localTime() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.source->localTime();
}

void Clock::setClockSource(const ClockSource* source) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.source = source ? source : &s.system;
    // Without this restart, a new source with a lower origin would stay stuck at the old maximum.
    s.highest = INT64_MIN;
}

const ClockSource* Clock::getClockSource() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The built-in source reads as null, so the result can be handed back to setClockSource() to
    // restore it.
    return s.source == &s.system ? nullptr : s.source;
}

}  // namespace engine
