/*
 * Keeps one process-wide analytics backend in a single slot, falling back to a recorder that notes
 * its settings and passes each call to record() for logging and storage.
 */
#include "engine/platform/Analytics.h"

#include "engine/base/Log.h"

namespace engine {

namespace {
std::unique_ptr<Analytics>& slot() {
    static std::unique_ptr<Analytics> analytics;
    return analytics;
}
}  // namespace

Analytics::~Analytics() = default;

Analytics* Analytics::getInstance() {
    auto& s = slot();
    // Runs again if a null backend was installed, so callers get a recorder rather than null.
    if (!s) s = std::make_unique<RecordingAnalytics>();
    return s.get();
}

void Analytics::setInstance(std::unique_ptr<Analytics> analytics) {
    // Destroys the previous backend, so pointers from an earlier getInstance() no longer hold.
    slot() = std::move(analytics);
}

void RecordingAnalytics::record(Call call) {
    // Logged first, because the move below may empty the strings.
    log("analytics %s %s", call.name.c_str(), call.argument.c_str());
    m_calls.push_back(std::move(call));
}

void RecordingAnalytics::setDebugEnable(bool enabled) {
    m_debug = enabled;
    record({"setDebugEnable", enabled ? "true" : "false", {}});
}

void RecordingAnalytics::commitEvents(int count) {
    m_batch = count;
    record({"commitEvents", std::to_string(count), {}});
}

void RecordingAnalytics::startStatServiceWithAppKey(const std::string& appKey) {
    m_appKey = appKey;
    m_started = true;
    record({"startStatServiceWithAppKey", appKey, {}});
}

void RecordingAnalytics::trackEvent(const std::string& name,
                                    const std::map<std::string, std::string>& properties) {
    record({"trackEvent", name, properties});
}

}  // namespace engine
