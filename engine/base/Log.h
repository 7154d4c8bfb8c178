#pragma once

#include <functional>
#include <string>

namespace engine {

// printf-style log line to stderr (a newline is appended); never truncated.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every log line (without the newline). Returns the previous hook.
using LogHook = std::function<void(const std::string&)>;
LogHook setLogHook(LogHook hook);
// Whether lines also go to stderr (the default); tests may silence them.
void setLogToStderr(bool enabled);

std::string stringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
