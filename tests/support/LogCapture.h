#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace test {

// The engine's log lines from start() to stop(), for a test to look for; network threads log too, so the
// lines are read under a lock.
class LogCapture {
  public:
    // Installs the capture as the log hook, keeping the one it replaces.
    void start();
    // Puts the replaced hook back.
    void stop();
    bool logged(const std::string& line) const;
    size_t count(const std::string& line) const;

  private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    engine::LogHook m_previous;
};

}  // namespace test
