/*
 * Records device requests in one static structure that the getters read back, with resetRecords
 * returning it to its initial values.
 */
#include "engine/platform/Device.h"

namespace engine {

namespace {
struct Records {
    std::vector<float> vibrations;
    bool accelerometer = false;
    float interval = 0;
};
Records& records() {
    static Records r;
    return r;
}
}  // namespace

void Device::vibrate(float seconds) {
    records().vibrations.push_back(seconds);
}
void Device::setAccelerometerEnabled(bool enabled) {
    records().accelerometer = enabled;
}
void Device::setAccelerometerInterval(float seconds) {
    records().interval = seconds;
}
// The reference is to the live list: later vibrate calls show through it, and resetRecords empties
// it.
const std::vector<float>& Device::getVibrations() {
    return records().vibrations;
}
bool Device::isAccelerometerEnabled() {
    return records().accelerometer;
}
float Device::getAccelerometerInterval() {
    return records().interval;
}
void Device::resetRecords() {
    records() = Records();
}

}  // namespace engine
