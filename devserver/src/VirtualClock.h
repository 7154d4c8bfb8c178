#pragma once
// Timers on a clock that moves only when told to: a table driven without a network or real time (the
// tests, the fuzz target, the benchmark) schedules through its host onto one of these and moves it on.
#include <cstdint>
#include <functional>
#include <map>
#include <queue>

namespace devserver {

class VirtualClock {
  public:
    uint64_t schedule(double seconds, std::function<void()> fn);
    void cancel(uint64_t id) { fns_.erase(id); }
    double now() const { return now_; }
    // Runs every timer due within the next `seconds`, in order of their due times, then sets the clock to
    // the end of that time. With `maxTimers` above 0 it stops after that many and returns false (timers
    // that keep scheduling themselves at once).
    bool advance(double seconds, long maxTimers = 0);
    // Moves the clock to the earliest timer still wanted and runs it; false when none is left.
    bool runNext();

  private:
    struct Timer {
        double due;
        uint64_t id;
        bool operator<(const Timer& o) const { return due != o.due ? due > o.due : id > o.id; }
    };
    // Takes the earliest timer due by `until` that is still wanted, moving the clock to it.
    std::function<void()> take(double until);

    std::priority_queue<Timer> timers_;
    std::map<uint64_t, std::function<void()>> fns_;
    double now_ = 0;
    uint64_t next_ = 0;
};

}  // namespace devserver
