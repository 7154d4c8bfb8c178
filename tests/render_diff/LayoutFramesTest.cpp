// Every layout of the game and of the layout fixtures (lobby screens, dialogs, the table's pieces, every
// widget and display-object kind, physics scenes with their debug view), run for half a second on a stage and
// drawn at 1024 x 768, compared pixel for pixel with the reference. The screens' requests go to a lobby that
// never answers, so every frame shows a screen waiting for its data whatever the machine's load (an answer,
// even a refused connection, would otherwise race the half second and change screens).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "RenderDiffSupport.h"
#include "data/KelManager.h"
#include "framework/KelDirector.h"
#include "support/LobbyPeer.h"
#include "support/SceneQuery.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "framework/animation/KelScriptDump.h"
#include "framework/reader/KelReader.h"

namespace {

struct LayoutCase {
    std::string dir;   // searched for the layout's own images
    std::string file;  // absolute path
    std::string name;  // reference key
};

std::vector<LayoutCase> layoutCases() {
    namespace fs = std::filesystem;
    std::vector<LayoutCase> out;
    auto add = [&](const std::string& dir, const std::string& prefix) {
        std::error_code ec;
        std::vector<std::string> files;
        for (auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".kel") files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        for (auto& f : files)
            out.push_back({dir, f, prefix + "_" + fs::path(f).stem().string()});
    };
    add(std::string(KEL_RESOURCE_DIR) + "/main_resources/layout", "layout");
    add(std::string(KEL_TEST_FIXTURES) + "/framework_dump", "dump");
    add(std::string(KEL_TEST_FIXTURES) + "/physics", "physics");
    add(std::string(KEL_TEST_FIXTURES) + "/framework_anim/layout", "anim");
    return out;
}

class LayoutFrame : public ::testing::TestWithParam<LayoutCase> {
  protected:
    void SetUp() override {
        auto* d = engine::Director::getInstance();
        d->reset();
        d->setView(new engine::View(engine::Size(1024, 768)));
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(KEL_RESOURCE_DIR);
        files->setWritablePath(std::string(KEL_TEST_BINARY_DIR) + "/render-diff-writable-" +
                               std::to_string(getpid()) + "/");
        files->setSearchPaths({"game_resources", "main_resources", GetParam().dir});
        store = std::string(KEL_TEST_BINARY_DIR) + "/render-diff-" + std::to_string(getpid()) + ".sqlite";
        unlink(store.c_str());
        engine::UserDefault::setStorePath(store);
        engine::AudioEngine::setBackend(std::make_unique<engine::NullAudioBackend>());
        engine::setLogToStderr(false);
        // The screens show the signed-in user: another case of the same process may have set one.
        *kel::KelManager::getInstance()->getUser() = kel::User();
        const std::string silentLobby = "http://127.0.0.1:" + std::to_string(test::silentPort());
        setenv("KELPOKER_SERVER", silentLobby.c_str(), 1);  // the loading screen's address
        kel::KelDirector::getInstance()->setHttpBaseUrl(silentLobby);
    }
    void TearDown() override {
        engine::Director::getInstance()->reset();
        unsetenv("KELPOKER_SERVER");
        engine::setLogToStderr(true);
        engine::UserDefault::setStorePath("");
        unlink(store.c_str());
    }
    std::string store;
};

TEST_P(LayoutFrame, MatchesTheReference) {
    const kel::KelScriptDump::Run run = kel::KelScriptDump::loadAndRun(GetParam().file, 0.5f);
    ASSERT_NE(run.root, nullptr) << GetParam().file;
    // The table shows the wall clock: a fixed time keeps the frame the same from run to run.
    if (auto* clock = dynamic_cast<engine::Label*>(
            test::findNamed(engine::Director::getInstance()->getRunningScene(), "clockLabel")))
        clock->setString("21:50");
    renderdiff::checkScene(GetParam().name, 1024, 768);
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, LayoutFrame, ::testing::ValuesIn(layoutCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

}  // namespace
