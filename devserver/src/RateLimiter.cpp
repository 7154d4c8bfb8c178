#include "RateLimiter.h"

#include <algorithm>

namespace devserver {

void RateLimiter::prune(std::deque<int64_t>& q, int64_t now) const {
    while (!q.empty() && q.front() <= now - window_)
        q.pop_front();
}

int64_t RateLimiter::waitFor(const std::string& key, int64_t now) {
    if (limit_ <= 0) return 0;
    auto it = events_.find(key);
    if (it == events_.end()) return 0;
    prune(it->second, now);
    if (it->second.empty()) {
        events_.erase(it);
        return 0;
    }
    if (static_cast<int>(it->second.size()) < limit_) return 0;
    // Free again once the oldest event that keeps the key at its limit leaves the window.
    int64_t oldest = it->second[it->second.size() - static_cast<size_t>(limit_)];
    return std::max<int64_t>(1, oldest + window_ - now);
}

void RateLimiter::record(const std::string& key, int64_t now) {
    if (limit_ <= 0) return;
    auto& q = events_[key];
    prune(q, now);
    q.push_back(now);
    // Keeps memory bounded for a key hammered far past its limit.
    while (static_cast<int>(q.size()) > limit_)
        q.pop_front();
}

int64_t RateLimiter::take(const std::string& key, int64_t now) {
    int64_t wait = waitFor(key, now);
    if (wait == 0) record(key, now);
    return wait;
}

}  // namespace devserver
