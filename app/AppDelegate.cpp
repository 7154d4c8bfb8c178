#include "app/AppDelegate.h"

#include "app/DesktopPlatformSide.h"
#include "app/DesktopShopFeatures.h"

#include "data/KelManager.h"
#include "data/PendingReceipts.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "framework/KelDirector.h"
#include "framework/bridge/FunctionFactory.h"
#include "lobby/loading/LoadingController.h"

const char* const AppDelegate::kFirstLayout = "layout/loading.kel";

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

void AppDelegate::initGLContextAttrs() {
    engine::GLContextAttrs attrs;
    attrs.red = 8;
    attrs.green = 8;
    attrs.blue = 8;
    attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
    setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    auto* director = engine::Director::getInstance();
    if (!director->hasView()) director->setView(new engine::View(engine::Size(1024, 768), 1.0f));
    director->setProjection2D();
    director->setDepthTest(false);
    engine::FileUtils::getInstance()->setSearchPaths({"game_resources", "main_resources"});
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);
    director->setDefaultTexturePixelFormat(engine::TexturePixelFormat::RGBA8888);
    // Without a phone's Java side, the desktop answers the platform's names itself.
    if (DesktopPlatformSide* side = DesktopPlatformSide::installUnlessJavaSide()) {
        addDesktopShopFeatures(*side);
        // Looked up at each call: a test may install another Java side later.
        engine::Application::setURLOpener([](const std::string& url) {
            DesktopPlatformSide* now = DesktopPlatformSide::installed();
            return now ? now->openAddress(url) : true;
        });
    }
    kel::KelDirector::getInstance()->runScene(kFirstLayout);
    registerNativeFunctions();
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    kel::KelDirector::getInstance();
    engine::Director::getInstance()->stopAnimation();
    engine::AudioEngine::pauseAll();
}

void AppDelegate::applicationWillEnterForeground() {
    kel::KelDirector::getInstance();
    engine::Director::getInstance()->startAnimation();
    engine::AudioEngine::resumeAll();
}

void AppDelegate::applicationScreenSizeChanged(int width, int height) {
    kel::LoadingController::followFrame(engine::Size(float(width), float(height)));
}

// Confirms a store payment to the lobby server. The receipt is kept durably until the server answers 200
// (sent again whenever the lobby is entered), and the reply is never cancelled (no screen owns it).
void AppDelegate::onPaySuccess(std::string orderNum, std::string receipt) {
    kel::PendingReceipts::getInstance()->confirm(orderNum, receipt, [](int status, rapidjson::Document& doc) {
        engine::log("result %d", status);
        if (status == 200) kel::PendingReceipts::applyScore(doc);
    });
}

void AppDelegate::registerNativeFunctions() {
    // The store reports every payment here: "paysuccess ORDER RECEIPT", or any other first word on failure.
    fn::FunctionFactory::getInstance()->addFunction(
        "iap_callback",
        [this](std::string text) {
            std::vector<std::string> words = fn::Function::splitString(text, " ");
            if (!words.empty() && words[0] == "paysuccess") {
                kel::KelManager::getInstance()->adTypes.clear();
                // Without an order number and a receipt there is nothing the server could credit.
                if (words.size() >= 3 && !words[1].empty() && !words[2].empty())
                    onPaySuccess(words[1], words[2]);
                else
                    engine::log("paysuccess without an order number or receipt");
            }
            fn::FunctionFactory::getInstance()->invoke("iap_exit", text);
            return std::string();
        },
        this);
}
