// The cached fetches of the lobby data and the client parameters of login requests.
#include "data/KelManager.h"
#include "data/PendingReceipts.h"
#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "framework/KelDirector.h"
#include "framework/bridge/FunctionFactory.h"

namespace kel {

void KelManager::onGameData(const std::string& path, void* owner, std::function<void()> done) {
    // Entering the lobby is when store payments still unconfirmed are confirmed again.
    PendingReceipts::getInstance()->resend();
    const int day = engine::Clock::dayOfYear();
    engine::log("onGameData %d %d", day, lastDataDay ? *lastDataDay : -1);
    // The day's data belongs to the user it was read for; another user asks for their own.
    const int32_t user = getUser()->id;
    if (lastDataDay && *lastDataDay == day && dataUserId == user) {
        if (done) done();
        return;
    }
    KelDirector::getInstance()->httpGetJson(
        path,
        [this, day, user, done](int code, rapidjson::Document& doc) {
            if (code != 200) return;
            if (getUser()->id != user) {
                engine::log("onGameData: a reply for user %d is dropped, user %d is logged in", user,
                            getUser()->id);
                return;
            }
            readGameData(doc);
            dataUserId = user;
            lastDataDay = day;  // the day the request started, not the day the reply came
            if (done) done();
        },
        owner);
}

// The product list has no expiry: once it is filled, later calls hand it out at once. An empty
// list counts as not loaded, so a reply without products makes the next call ask again. The
// callback gets the member vector itself, not a copy.
void KelManager::onProducts(const std::string& path, void* owner,
                            std::function<void(std::vector<Product*>&)> done) {
    if (!products.empty()) {
        if (done) done(products);
        return;
    }
    KelDirector::getInstance()->httpGetJson(
        path,
        [this, done](int code, rapidjson::Document& doc) {
            if (code != 200) return;
            readProducts(doc);
            if (done) done(products);
        },
        owner);
}

// With useCache false the request goes out even when a list is held.
void KelManager::onActivities(const std::string& path, bool useCache, void* owner,
                              std::function<void(std::vector<Activity*>&)> done) {
    if (!activities.empty() && useCache) {
        if (done) done(activities);
        return;
    }
    KelDirector::getInstance()->httpGetJson(
        path,
        [this, done](int code, rapidjson::Document& doc) {
            if (code != 200) return;
            readActivities(doc);
            if (done) done(activities);
        },
        owner);
}

std::map<std::string, std::string> loginClientParams() {
    std::map<std::string, std::string> params;
    params["channel"] = fn::FunctionFactory::getInstance()->invoke("platform", "channel");
    params["platform"] = "2";
    params["version"] = engine::Application::getVersion();
    params["language"] = engine::Application::getCurrentLanguageCode();
    return params;
}

}  // namespace kel
