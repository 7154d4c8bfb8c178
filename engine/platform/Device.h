#pragma once

#include <vector>

namespace engine {

// Device services. The desktop host has no motor or sensor: calls are recorded for inspection.
class Device {
  public:
    static void vibrate(float seconds);
    static void setAccelerometerEnabled(bool enabled);
    static void setAccelerometerInterval(float seconds);

    // Inspection.
    static const std::vector<float>& getVibrations();  // every vibrate() duration, in order
    static bool isAccelerometerEnabled();
    static float getAccelerometerInterval();  // 0 until set
    static void resetRecords();
};

}  // namespace engine
