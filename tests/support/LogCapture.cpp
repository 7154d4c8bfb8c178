/*
 * Collects engine log lines through a hook and counts exact, whole-line matches under one mutex.
 */
#include "LogCapture.h"

#include <algorithm>

namespace test {

void LogCapture::start() {
    // The hook keeps this object's address, so call stop() before destroying it.
    m_previous = engine::setLogHook([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    });
}

void LogCapture::stop() {
    // Captured lines stay countable afterwards.
    engine::setLogHook(m_previous);
}

bool LogCapture::logged(const std::string& line) const {
    return count(line) > 0;
}

size_t LogCapture::count(const std::string& line) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return size_t(std::count(m_lines.begin(), m_lines.end(), line));
}

}  // namespace test
