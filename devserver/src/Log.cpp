/*
 * Sends each line either to stderr with a local time stamp or, when a sink is set, to that sink as
 * bare text. One mutex covers the sink, the quiet flag and the writing, so lines of different
 * threads do not mix.
 */
#include "Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace devserver {
namespace {
std::mutex& mutex() {
    static std::mutex m;
    return m;
}
std::function<void(const std::string&)>& sink() {
    static std::function<void(const std::string&)> s;
    return s;
}
bool quiet = false;
}  // namespace

void Log::line(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex());
    // The sink goes before the quiet flag. It runs with the mutex held, so it must not call Log
    // itself: that would deadlock.
    if (sink()) {
        sink()(text);
        return;
    }
    if (quiet) return;
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
    std::fprintf(stderr, "%s.%03d kelserver: %s\n", stamp, ms, text.c_str());
}

void Log::setSink(std::function<void(const std::string&)> s) {
    std::lock_guard<std::mutex> lock(mutex());
    sink() = std::move(s);
}

void Log::setQuiet(bool q) {
    std::lock_guard<std::mutex> lock(mutex());
    quiet = q;
}

}  // namespace devserver
