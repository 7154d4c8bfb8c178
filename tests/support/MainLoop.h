#pragma once

#include <chrono>
#include <functional>

namespace test {

// Runs Director::mainLoop(1/60) with a short sleep between frames until `done()` holds (true) or
// `timeout` passes (false). Network answers arrive through the main-thread queue that mainLoop drains.
bool pumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Runs frames for `duration` (to see that something does NOT happen).
void pumpFor(std::chrono::milliseconds duration);

}  // namespace test
