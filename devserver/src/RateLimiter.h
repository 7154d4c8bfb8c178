#pragma once
// Counts events per key in a sliding time window, for the lobby's throttles (text messages, logins,
// guests). In memory: a restart forgets the counts, which a development server may.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

namespace devserver {

class RateLimiter {
  public:
    // At most `limit` events per key within `windowSeconds`; a limit of 0 or less lifts the rule.
    RateLimiter(int limit, int64_t windowSeconds) : limit_(limit), window_(windowSeconds) {}

    // Seconds until the key may have another event; 0 when it may now.
    int64_t waitFor(const std::string& key, int64_t now);
    void record(const std::string& key, int64_t now);
    // waitFor, and when free, record at once.
    int64_t take(const std::string& key, int64_t now);
    void clear(const std::string& key) { events_.erase(key); }

  private:
    void prune(std::deque<int64_t>& q, int64_t now) const;
    int limit_;
    int64_t window_;
    std::unordered_map<std::string, std::deque<int64_t>> events_;
};

}  // namespace devserver
