#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The usage-statistics service. A phone reaches its vendor SDK; the desktop and the tests have the
// recording backend, which logs every call and keeps it for inspection.
class Analytics {
  public:
    virtual ~Analytics();
    virtual void setDebugEnable(bool enabled) = 0;
    // Reports are sent in batches of `count` events.
    virtual void commitEvents(int count) = 0;
    virtual void startStatServiceWithAppKey(const std::string& appKey) = 0;
    // A named event with its properties (for screens that report what the player does).
    virtual void trackEvent(const std::string& name,
                            const std::map<std::string, std::string>& properties) = 0;

    // The recording backend until another one is installed.
    static Analytics* getInstance();
    static void setInstance(std::unique_ptr<Analytics> analytics);
};

// Logs "analytics CALL ARGUMENT" and records each call in order.
class RecordingAnalytics : public Analytics {
  public:
    struct Call {
        std::string name;      // "setDebugEnable", "commitEvents", "startStatServiceWithAppKey", "trackEvent"
        std::string argument;  // "false", "10", the key, the event name
        std::map<std::string, std::string> properties;  // events only
    };

    void setDebugEnable(bool enabled) override;
    void commitEvents(int count) override;
    void startStatServiceWithAppKey(const std::string& appKey) override;
    void trackEvent(const std::string& name, const std::map<std::string, std::string>& properties) override;

    const std::vector<Call>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }
    bool isDebugEnabled() const { return m_debug; }
    int commitBatch() const { return m_batch; }
    // The key of the last start, "" before one.
    const std::string& appKey() const { return m_appKey; }
    bool isStarted() const { return m_started; }

  private:
    void record(Call call);

    std::vector<Call> m_calls;
    bool m_debug = false;
    int m_batch = 0;
    std::string m_appKey;
    bool m_started = false;
};

}  // namespace engine
