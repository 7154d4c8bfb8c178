// Every layout of the resource pack, as a player meets it: loaded as the director loads it, run for a few
// simulated seconds, every named widget tapped once, then left. The tree must be gone afterwards, and
// nothing may touch freed memory on the way (the sanitizer build runs this too).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/WeakPtr.h"
#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "framework/KelDirector.h"
#include "framework/animation/KelScriptDump.h"
#include "framework/reader/KelReader.h"

namespace {

const std::string kLayoutDir = std::string(KEL_RESOURCE_DIR) + "/main_resources/layout";

// Looked up when the program starts, so that layouts added to the pack are covered without a change here.
std::vector<std::string> packLayouts() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(kLayoutDir, ec))
        if (entry.path().extension() == ".kel") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

void frames(int n) {
    for (int i = 0; i < n; ++i)
        engine::Director::getInstance()->mainLoop(1.0f / 60);
}

// A tap at the centre of the node, as a finger gives it.
void tapCentre(engine::Node* node) {
    const engine::Size& s = node->getContentSize();
    const engine::Vec2 p = node->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 0, p);
    dispatcher->dispatchTouch(engine::EventTouch::EventCode::ENDED, 0, p);
}

bool tappable(engine::Ref* ref) {
    return dynamic_cast<engine::ui::Widget*>(ref) || dynamic_cast<engine::MenuItem*>(ref);
}

class Pack : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        // Requests and picture downloads go to a closed local port: nothing leaves the machine or waits.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY"})
            setenv(name, "http://127.0.0.1:9", 1);
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
        kel::KelDirector::getInstance()->setHttpBaseUrl("http://127.0.0.1:9/");
        auto* d = engine::Director::getInstance();
        d->reset();
        d->setView(new engine::View(engine::Size(1024, 768)));
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(KEL_RESOURCE_DIR);
        files->setSearchPaths({"game_resources", "main_resources"});
        const std::string tag = std::to_string(getpid()) + "-" + GetParam();
        files->setWritablePath(std::string(KEL_TEST_BINARY_DIR) + "/pack-writable-" + tag + "/");
        m_store = std::string(KEL_TEST_BINARY_DIR) + "/pack-" + tag + ".sqlite";
        unlink(m_store.c_str());
        engine::UserDefault::setStorePath(m_store);
        engine::AudioEngine::setBackend(std::make_unique<engine::NullAudioBackend>());
        m_previousHook = engine::setLogHook([](const std::string&) {});
        engine::setLogToStderr(false);
    }
    void TearDown() override {
        engine::Director::getInstance()->reset();
        engine::AudioEngine::setBackend(nullptr);
        engine::UserDefault::setStorePath("");
        unlink(m_store.c_str());
        std::error_code ec;
        std::filesystem::remove_all(engine::FileUtils::getInstance()->getWritablePath(), ec);
        engine::setLogHook(m_previousHook);
        engine::setLogToStderr(true);
    }

  private:
    std::string m_store;
    engine::LogHook m_previousHook;
};

// The named widgets of the layout running now, sorted by name.
std::vector<std::string> widgetNames(kel::KelReader* reader) {
    std::vector<std::string> names;
    if (reader)
        for (const auto& [name, ref] : reader->m_names)
            if (tappable(ref.get())) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

// Taps the named widget when it is still on the stage, and lets half a second pass.
void tapNamed(const engine::WeakPtr<kel::KelReader>& layout, const std::string& name) {
    kel::KelReader* r = layout.get();
    auto* node = r ? dynamic_cast<engine::Node*>(r->getRef(name)) : nullptr;
    if (!node || !node->isRunning()) return;
    tapCentre(node);
    frames(30);
}

// One visit: the layout on the stage for two seconds, `visit` with it, one more second, then another
// scene replaces whatever runs (and whatever it covers); afterwards nothing of the layout may be left.
template <typename Visit>
void visitLayout(const std::string& name, Visit visit) {
    engine::WeakPtr<engine::Ref> root;
    engine::WeakPtr<kel::KelReader> layout;
    {
        const kel::KelScriptDump::Run run = kel::KelScriptDump::loadAndRun("layout/" + name + ".kel", 2);
        ASSERT_NE(run.root, nullptr) << "the layout does not read";
        root = run.root.get();
        layout = run.reader.get();
    }
    visit(layout);
    frames(60);
    // Scenes a tap pushed are popped first, so that the new scene is the only one.
    auto* director = engine::Director::getInstance();
    director->popToRootScene();
    frames(1);
    director->replaceScene(engine::Scene::create());
    frames(3);
    EXPECT_TRUE(root.expired()) << "the layout's tree outlives the screen";
    EXPECT_TRUE(layout.expired()) << "the layout's reader outlives the screen";
}

// Each named widget tapped on a fresh visit, then all of them in name order on one visit (a tap may close
// the layout, replace the scene or free what other names denote).
TEST_P(Pack, RunsTapsEveryNamedWidgetAndLeaves) {
    std::vector<std::string> names;
    visitLayout(GetParam(),
                [&](const engine::WeakPtr<kel::KelReader>& layout) { names = widgetNames(layout.get()); });
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        visitLayout(GetParam(),
                    [&](const engine::WeakPtr<kel::KelReader>& layout) { tapNamed(layout, name); });
    }
    visitLayout(GetParam(), [&](const engine::WeakPtr<kel::KelReader>& layout) {
        for (const std::string& name : names)
            tapNamed(layout, name);
    });
}

INSTANTIATE_TEST_SUITE_P(Layouts, Pack, ::testing::ValuesIn(packLayouts()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
