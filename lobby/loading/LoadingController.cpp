#include "lobby/loading/LoadingController.h"

#include <cstdlib>

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Analytics.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/StringUtil.h"
#include "framework/reader/KelReader.h"

namespace kel {

KEL_DEFINE_CLASS(LoadingController)

namespace {
const KelNodeNeeds kNodes("LoadingController", "",
                          {{"androidMtcKey", NodeKind::Property},
                           {"fitMode", NodeKind::Property},
                           {"releaseUrl", NodeKind::Property}});
}  // namespace

namespace {
constexpr int kHttpTimeoutSeconds = 20;
}  // namespace

void LoadingController::enterStage() {
    KelController::enterStage();
    auto* http = engine::HttpClient::getInstance();
    http->setTimeoutForConnect(kHttpTimeoutSeconds);
    http->setTimeoutForRead(kHttpTimeoutSeconds);

    auto property = [this](const char* key) { return kNodes.property(m_reader, key); };
    auto* analytics = engine::Analytics::getInstance();
    analytics->setDebugEnable(false);
    analytics->commitEvents(10);
    analytics->startStatServiceWithAppKey(property("androidMtcKey"));

    applyFitMode(property("fitMode"));
    const engine::Application* app = engine::Application::getInstance();
    KelDirector::getInstance()->setHttpBaseUrl(
        lobbyAddress(property("releaseUrl"), app ? app->getServerAddress() : std::string()));
    startLoading();

    // An expired login on any later request sends the player back to the login screen.
    KelDirector::getInstance()->setHttpStatusCallback(
        403, [](int) { KelDirector::getInstance()->replaceScene("layout/login.kel", "", 0.5f); });
}

std::string LoadingController::lobbyAddress(const std::string& releaseUrl, const std::string& server) {
    if (server.empty()) return releaseUrl;
    std::string address = server;
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
        engine::log("LoadingController: server %s is no http address, using %s", server.c_str(),
                    releaseUrl.c_str());
        return releaseUrl;
    }
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    engine::log("LoadingController: lobby server %s", address.c_str());
    return address;
}

void LoadingController::startLoading() {
    KelDirector::getInstance()->httpGetJson(
        "/rest/UserService/user",
        [](int status, rapidjson::Document& doc) {
            engine::log("result %d", status);
            if (status == 200) {
                KelManager::getInstance()->readUser(doc);
                KelDirector::getInstance()->replaceScene("layout/main.kel", "", 0.5f);
            } else {
                KelDirector::getInstance()->replaceScene("layout/login.kel", "", 0.5f);
            }
        },
        this);
}

void LoadingController::leaveStage() {
    KelController::leaveStage();
    KelDirector::getInstance()->cancelHttpRequest(this);
}

engine::Size LoadingController::fitModeOneDesignSize(const engine::Size& frameSize) {
    float ratio = frameSize.width / frameSize.height;
    float v;
    if (double(ratio) > 1.7)
        v = ratio == 1.775f ? 1.56f : 1.47f;
    else if (ratio > 1.5f)
        v = 1.45f;
    else
        v = ratio;
    return engine::Size(1024.0f, 1024.0f / v);
}

void LoadingController::applyFitMode(const std::string& fitMode) {
    engine::View* view = engine::Director::getInstance()->getView();
    if (!view) return;
    switch (StringUtil::stringToInt(fitMode)) {
        case 1: {
            const engine::Size& frame = view->getFrameSize();
            if (frame.width <= 0 || frame.height <= 0) return;  // no surface yet: nothing to fit
            engine::Size design = fitModeOneDesignSize(frame);
            view->setDesignResolutionSize(design.width, design.height,
                                          engine::ResolutionPolicy::FIXED_HEIGHT);
            break;
        }
        case 2:
            view->setDesignResolutionSize(1334, 750, engine::ResolutionPolicy::FIXED_WIDTH);
            break;
        default:
            break;
    }
}

}  // namespace kel
