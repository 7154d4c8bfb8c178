/*
 * Starts the program up and keeps the picture fitted to the frame. enterStage() configures
 * networking and analytics, applies the fit mode and, if that changed the design size, loads its
 * own scene again instead of going on. Once the size is stable it sets the lobby address and asks
 * for the current user, and the reply picks the next screen. The fit functions are static and
 * share the remembered mode, so a later frame change can be handled after this screen has gone.
 */
#include "lobby/loading/LoadingController.h"

#include <cstdlib>

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Analytics.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/StringUtil.h"
#include "framework/reader/KelReader.h"

namespace kel {

KEL_REGISTER_CLASS(LoadingController)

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
    // The client is a shared instance, so these limits also hold for requests that other screens
    // send through it.
    http->setTimeoutForConnect(kHttpTimeoutSeconds);
    http->setTimeoutForRead(kHttpTimeoutSeconds);

    auto property = [this](const char* key) { return kNodes.property(m_reader, key); };
    auto* analytics = engine::Analytics::getInstance();
    analytics->setDebugEnable(false);
    analytics->commitEvents(10);
    analytics->startStatServiceWithAppKey(property("androidMtcKey"));

    const engine::Size before = engine::Director::getInstance()->getWinSize();
    applyFitMode(property("fitMode"));
    // This screen was read at the frame's own size, before the fit: read it again at the fitted size, so
    // that it stands inside the frame; that second reading goes on with the start-up.
    if (!(engine::Director::getInstance()->getWinSize() == before)) {
        engine::log("LoadingController: design size set, reading the loading screen again");
        KelDirector::getInstance()->replaceScene("layout/loading.kel", "", 0);
        return;
    }
    // Must come before startLoading(), whose request names only a path and relies on this base
    // address.
    KelDirector::getInstance()->setHttpBaseUrl(lobbyAddress(property("releaseUrl")));
    startLoading();

    // An expired login on any later request sends the player back to the login screen.
    KelDirector::getInstance()->setHttpStatusCallback(
        403, [](int) { KelDirector::getInstance()->replaceScene("layout/login.kel", "", 0.5f); });
}

std::string LoadingController::lobbyAddress(const std::string& releaseUrl) {
    const char* server = std::getenv("KELPOKER_SERVER");
    // An unset variable and an empty one are treated alike: the layout's address is used.
    if (!server || !*server) return releaseUrl;
    std::string address = server;
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
        engine::log("LoadingController: KELPOKER_SERVER %s is no http address, using %s", server,
                    releaseUrl.c_str());
        return releaseUrl;
    }
    // Request paths such as "/rest/UserService/user" begin with a slash, so an address ending in
    // one or more slashes would otherwise produce a doubled slash.
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    engine::log("LoadingController: lobby server %s", address.c_str());
    return address;
}

// Any status but 200 leads to the login screen, so an unreachable server ends there just as a
// missing login does. The last argument tags the request with this controller, which lets
// leaveStage() cancel it.
void LoadingController::startLoading() {
    KelDirector::getInstance()->httpGetJson(
        "/rest/UserService/user",
        [](int status, rapidjson::Document& doc) {
            engine::log("result %d", status);
            if (status == 200) {
                // The user data is read before the scene changes, so the main screen can find it
                // in KelManager from the start.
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

LoadingController::Fit LoadingController::fitModeOne(const engine::Size& frameSize) {
    // Both sides are scaled instead of divided, so width / height is compared with 1024 / 768 and
    // 1792 / 768 without a division. For 1280x720, w is 983040 and lies between 720 * 1024 =
    // 737280 and 720 * 1792 = 1290240, which gives FIXED_HEIGHT. For 2560x1080, w is 1966080 and
    // exceeds 1935360, which gives the widest box. For 600x800, w is 460800 and falls below
    // 819200, which gives the plain box with SHOW_ALL.
    const float w = frameSize.width * kLayoutHeight, h = frameSize.height;
    if (w < h * kLayoutWidth)
        return {engine::Size(kLayoutWidth, kLayoutHeight), engine::ResolutionPolicy::SHOW_ALL};
    if (w > h * kWidestLayout)
        return {engine::Size(kWidestLayout, kLayoutHeight), engine::ResolutionPolicy::SHOW_ALL};
    return {engine::Size(kLayoutWidth, kLayoutHeight), engine::ResolutionPolicy::FIXED_HEIGHT};
}

namespace {
std::string s_fitMode;
}  // namespace

void LoadingController::applyFitMode(const std::string& fitMode) {
    // Stored before the early returns, so that refit() can still apply the mode when there was no
    // view or surface yet.
    s_fitMode = fitMode;
    engine::View* view = engine::Director::getInstance()->getView();
    if (!view) return;
    switch (StringUtil::stringToInt(fitMode)) {
        case 1: {
            const engine::Size& frame = view->getFrameSize();
            if (frame.width <= 0 || frame.height <= 0) return;  // no surface yet: nothing to fit
            Fit fit = fitModeOne(frame);
            view->setDesignResolutionSize(fit.design.width, fit.design.height, fit.policy);
            break;
        }
        case 2:
            view->setDesignResolutionSize(1334, 750, engine::ResolutionPolicy::FIXED_WIDTH);
            break;
        default:
            break;
    }
}

void LoadingController::refit() {
    applyFitMode(s_fitMode);
}

// An empty frame, such as a minimised window may report, is ignored, and the last layout stays.
void LoadingController::followFrame(const engine::Size& frame) {
    auto* director = engine::Director::getInstance();
    engine::View* view = director->getView();
    if (!view || frame.width <= 0 || frame.height <= 0) return;
    // The old size has to be read before the view changes, because relayoutTree() needs it to work
    // out how the nodes were placed.
    const engine::Size before = director->getWinSize();
    view->setFrameSize(frame);
    refit();
    const engine::Size now = director->getWinSize();
    engine::log("LoadingController: frame %.0fx%.0f, design size %.0fx%.0f", frame.width, frame.height,
                now.width, now.height);
    if (now == before) return;
    engine::Scene* running = director->getRunningScene();
    KelReader::relayoutTree(running, before);
    // During a transition the running scene is the transition itself, so the incoming scene is
    // laid out separately; otherwise it would appear with positions for the old size.
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(running))
        KelReader::relayoutTree(transition->getInScene(), before);
}

}  // namespace kel
