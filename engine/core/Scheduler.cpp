/*
 * Keeps timers for opaque targets and a queue of functions for the main thread. Timers are owned
 * through m_timers, which gives the calling order, and found by target and key through m_index.
 * Each update adds the frame time to the timers whose target is not paused and calls those that
 * have come due. A removal during an update only marks the timer, and the sweep at the end of
 * update frees it, so the loop never holds a freed pointer. The queue has its own mutex; the timer
 * data has no lock.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

namespace engine {

namespace {
// Tolerance for comparing accumulated frame time against intervals and delays.
constexpr double kEpsilon = 1e-6;
}  // namespace

struct Scheduler::Timer {
    SchedulerFunc callback;
    void* target;
    std::string key;
    double interval;
    unsigned repeat;  // further calls after the first
    unsigned timesExecuted = 0;
    // Replaces interval as the wait before the first call while useDelay is set: with delay 2 and
    // interval 1 the calls fall at about 2, 3 and 4 seconds.
    double delay;
    double elapsed = 0;
    bool useDelay;
    bool removed = false;
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    for (Timer* t : m_timers)
        delete t;
}

void Scheduler::schedule(SchedulerFunc callback, void* target, float interval, unsigned repeat, float delay,
                         bool paused, const std::string& key) {
    TargetKey tk{target, key};
    auto it = m_index.find(tk);
    if (it != m_index.end() && !it->second->removed) return;
    Timer* t = new Timer{std::move(callback),
                         target,
                         key,
                         std::max(0.0, double(interval)),
                         repeat,
                         0,
                         std::max(0.0, double(delay)),
                         0,
                         delay > 0,
                         false};
    m_timers.push_back(t);
    m_index[tk] = t;
    // The pause belongs to the target, so it also holds back timers scheduled earlier for the same
    // target.
    if (paused) m_pausedTargets.insert(target);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    auto it = m_index.find(TargetKey{target, key});
    if (it == m_index.end()) return;
    it->second->removed = true;
    it->second->callback = nullptr;
    m_index.erase(it);
    if (!m_updating) {
        m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(),
                                      [](Timer* t) {
                                          if (!t->removed) return false;
                                          delete t;
                                          return true;
                                      }),
                       m_timers.end());
    }
}

void Scheduler::unscheduleAllForTarget(void* target) {
    // The keys are copied first because unschedule erases from m_timers when no update is running,
    // which would break a loop over it.
    std::vector<std::string> keys;
    for (Timer* t : m_timers)
        if (t->target == target && !t->removed) keys.push_back(t->key);
    for (auto& k : keys)
        unschedule(k, target);
    m_pausedTargets.erase(target);
}

void Scheduler::unscheduleAll() {
    for (Timer* t : m_timers) {
        t->removed = true;
        t->callback = nullptr;
    }
    m_index.clear();
    if (!m_updating) {
        for (Timer* t : m_timers)
            delete t;
        m_timers.clear();
    }
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    auto it = m_index.find(TargetKey{target, key});
    return it != m_index.end() && !it->second->removed;
}

void Scheduler::pauseTarget(void* target) {
    m_pausedTargets.insert(target);
}
void Scheduler::resumeTarget(void* target) {
    m_pausedTargets.erase(target);
}
bool Scheduler::isTargetPaused(void* target) const {
    return m_pausedTargets.count(target) > 0;
}

std::unordered_set<void*> Scheduler::pauseAllTargets() {
    std::unordered_set<void*> result;
    for (Timer* t : m_timers)
        if (!t->removed) result.insert(t->target);
    for (void* t : result)
        m_pausedTargets.insert(t);
    return result;
}

void Scheduler::resumeTargets(const std::unordered_set<void*>& targets) {
    for (void* t : targets)
        m_pausedTargets.erase(t);
}

void Scheduler::performFunctionInMainThread(std::function<void()> function) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(std::move(function));
}

void Scheduler::runMainThreadFunctions() {
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_queue.empty()) return;
        // Only the swap happens under the lock. The functions run after it is released, so they
        // can post more work without deadlocking on the non-recursive mutex.
        m_running.swap(m_queue);
    }
    // Functions posted while these run wait for the next frame.
    std::vector<std::function<void()>> batch;
    batch.swap(m_running);
    for (auto& f : batch)
        if (f) f();
}

size_t Scheduler::pendingMainThreadFunctions() const {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.size();
}

void Scheduler::update(float dt) {
    m_updating = true;
    // Timers added during this update start in the next one.
    const size_t count = m_timers.size();
    for (size_t i = 0; i < count; ++i) {
        // Access is by index because a callback that schedules a timer can reallocate m_timers and
        // invalidate iterators.
        Timer* t = m_timers[i];
        if (t->removed || m_pausedTargets.count(t->target)) continue;
        t->elapsed += dt;
        double due = t->useDelay ? t->delay : t->interval;
        // A timer fires at most once per update. With interval 0.5 and steps of 0.3 it fires on
        // the second step, passes 0.6 and keeps 0.1. A long step leaves a backlog that later
        // updates work off one call at a time.
        if (t->elapsed + kEpsilon < due) continue;
        float passed = float(t->elapsed);
        t->elapsed -= due;
        // The tolerance lets a timer fire slightly early, which can leave a tiny negative
        // remainder.
        if (t->elapsed < 0) t->elapsed = 0;
        t->useDelay = false;
        // With repeat 2 the counter reads 0, 1 and 2 on successive calls, so the third call is the
        // last.
        bool last = t->repeat != REPEAT_FOREVER && t->timesExecuted >= t->repeat;
        ++t->timesExecuted;
        SchedulerFunc cb = t->callback;  // the callback may unschedule its own timer
        // Unscheduling before the final call frees the key, so the callback can schedule the same
        // target and key again.
        if (last) unschedule(t->key, t->target);
        // With no wait, nothing is subtracted and elapsed keeps growing, so the frame's own dt is
        // passed instead.
        if (cb) cb(due == 0 ? dt : passed);
    }
    m_updating = false;
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(),
                                  [](Timer* t) {
                                      if (!t->removed) return false;
                                      delete t;
                                      return true;
                                  }),
                   m_timers.end());
}

}  // namespace engine
