#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

using SchedulerFunc = std::function<void(float)>;

// Timers by (target, key) and the main-thread queue. Targets are not retained.
// Interval timers keep the remainder of elapsed time, so no tick is lost to float drift.
class Scheduler {
  public:
    static constexpr unsigned REPEAT_FOREVER = UINT_MAX;

    Scheduler();
    ~Scheduler();

    // Calls `callback` every `interval` seconds (0: every frame) after `delay`, `repeat` more times after
    // the first call (REPEAT_FOREVER for ever). Scheduling a (target, key) pair that is already scheduled
    // changes nothing: the pending timer keeps its timing.
    void schedule(SchedulerFunc callback, void* target, float interval, unsigned repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(SchedulerFunc callback, void* target, float interval, bool paused, const std::string& key) {
        schedule(std::move(callback), target, interval, REPEAT_FOREVER, 0.0f, paused, key);
    }
    void scheduleOnce(SchedulerFunc callback, void* target, float delay, const std::string& key,
                      bool paused = false) {
        schedule(std::move(callback), target, 0.0f, 0, delay, paused, key);
    }
    void unschedule(const std::string& key, void* target);
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    bool isScheduled(const std::string& key, void* target) const;

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;
    // Pauses every target that has timers and returns them; nothing resumes them by itself.
    std::unordered_set<void*> pauseAllTargets();
    void resumeTargets(const std::unordered_set<void*>& targets);

    // Thread-safe: queues a function to run on the main thread during the next frame, in posting order.
    void performFunctionInMainThread(std::function<void()> function);
    // Runs the queued functions (called by the director each frame, first).
    void runMainThreadFunctions();
    size_t pendingMainThreadFunctions() const;
    // Timers scheduled and not yet unscheduled (for growth checks).
    size_t timerCount() const { return m_index.size(); }

    // Advances every timer by dt (called by the director each frame).
    void update(float dt);

  private:
    struct Timer;
    struct TargetKey {
        void* target;
        std::string key;
        bool operator==(const TargetKey& o) const { return target == o.target && key == o.key; }
    };
    struct TargetKeyHash {
        size_t operator()(const TargetKey& k) const {
            return std::hash<void*>()(k.target) ^ (std::hash<std::string>()(k.key) << 1);
        }
    };

    std::vector<Timer*> m_timers;  // in scheduling order
    std::unordered_map<TargetKey, Timer*, TargetKeyHash> m_index;
    std::unordered_set<void*> m_pausedTargets;
    bool m_updating = false;

    mutable std::mutex m_queueMutex;
    std::vector<std::function<void()>> m_queue;
    std::vector<std::function<void()>> m_running;
};

}  // namespace engine
