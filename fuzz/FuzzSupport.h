#pragma once
// Shared set-up of the fuzz targets: quiet logging and a scratch directory per process.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/Log.h"

namespace fuzz {

// Log lines are dropped unless KEL_FUZZ_LOG is set (they cost most of the time of an input).
inline void quietLog() {
    if (std::getenv("KEL_FUZZ_LOG")) return;
    engine::setLogToStderr(false);
    engine::setLogHook([](const std::string&) {});
}

// A directory of this process under the system's temporary folder, created on first use.
inline const std::string& scratchDir() {
    static const std::string dir = [] {
        std::string d =
            (std::filesystem::temp_directory_path() / ("kel-fuzz-" + std::to_string(getpid()))).string() +
            "/";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

}  // namespace fuzz
