#pragma once

#include <cstdint>

namespace engine {

// Local wall-clock reading.
struct LocalTime {
    int hour = 0;     // 0..23
    int minute = 0;   // 0..59
    int second = 0;   // 0..60
    int yearDay = 0;  // 0..365, 0 = 1 January
};

// Where the clock readings come from; the default reads the system clocks.
class ClockSource {
  public:
    virtual ~ClockSource() = default;
    virtual int64_t monotonicSeconds() const = 0;  // any origin; must not be affected by wall-clock changes
    virtual LocalTime localTime() const = 0;
};

// Process-wide clocks. seconds() never goes back, not even when the source does (it holds the highest value
// seen since the source was set).
class Clock {
  public:
    static int64_t seconds();
    static LocalTime localTime();
    static int hours() { return localTime().hour; }
    static int minutes() { return localTime().minute; }
    static int dayOfYear() { return localTime().yearDay; }

    // Replaces the source (not owned; nullptr = the system clocks) and restarts the never-back guard.
    static void setClockSource(const ClockSource* source);
    static const ClockSource* getClockSource();
};

// A clock that tests set by hand.
class FakeClock : public ClockSource {
  public:
    int64_t monotonicSeconds() const override { return m_seconds; }
    LocalTime localTime() const override { return m_local; }
    void setSeconds(int64_t s) { m_seconds = s; }
    void advance(int64_t s) { m_seconds += s; }
    void setLocalTime(int hour, int minute, int yearDay, int second = 0) {
        m_local.hour = hour;
        m_local.minute = minute;
        m_local.second = second;
        m_local.yearDay = yearDay;
    }

  private:
    int64_t m_seconds = 0;
    LocalTime m_local;
};

}  // namespace engine
