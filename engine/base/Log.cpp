/*
 * Formats printf-style text and passes each log line to stderr and an optional hook. One mutex
 * guards both the hook and the stderr switch, and keeps a line together with its newline among
 * threads that log here.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
LogHook& hookSlot() {
    static LogHook hook;
    return hook;
}
bool g_toStderr = true;

std::string vformat(const char* format, va_list args) {
    va_list copy;
    // The first vsnprintf consumes its argument list, so it gets a copy and `args` stays usable
    // for the second pass.
    va_copy(copy, args);
    char buf[512];
    int n = vsnprintf(buf, sizeof buf, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    // A result of 511 characters still fits with its terminator; 512 takes the heap path.
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, n);
    std::string out(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(&out[0], out.size(), format, args);
    out.resize(n);
    return out;
}
}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = vformat(format, args);
    va_end(args);
    // The hook is copied under the lock but called after it is freed, so a hook may itself log or
    // replace the hook without deadlocking.
    LogHook hook;
    {
        std::lock_guard<std::mutex> lock(logMutex());
        hook = hookSlot();
        if (g_toStderr) {
            fwrite(line.data(), 1, line.size(), stderr);
            fputc('\n', stderr);
        }
    }
    if (hook) hook(line);
}

LogHook setLogHook(LogHook hook) {
    std::lock_guard<std::mutex> lock(logMutex());
    LogHook old = std::move(hookSlot());
    hookSlot() = std::move(hook);
    return old;
}

void setLogToStderr(bool enabled) {
    std::lock_guard<std::mutex> lock(logMutex());
    g_toStderr = enabled;
}

std::string stringFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = vformat(format, args);
    va_end(args);
    return s;
}

}  // namespace engine
