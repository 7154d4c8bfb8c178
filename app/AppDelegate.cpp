#include "app/AppDelegate.h"

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "framework/KelDirector.h"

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

void AppDelegate::onPaySuccess(std::string, std::string) {}

void AppDelegate::registerNativeFunctions() {
    // "iap_callback" joins the function bridge with the shop screens.
}
