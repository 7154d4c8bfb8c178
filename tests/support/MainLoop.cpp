/*
 * Drives the engine's frame loop against the real clock, so that a test can wait for work that
 * needs wall time.
 */
#include "support/MainLoop.h"

#include <thread>

#include "engine/core/Director.h"

namespace test {

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        engine::Director::getInstance()->mainLoop(1.0f / 60);
        // Checked before the clock, so a zero timeout still runs one frame and a condition met in
        // the last frame counts.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void pumpFor(std::chrono::milliseconds duration) {
    pumpUntil([] { return false; }, duration);
}

}  // namespace test
