#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/Scene.h"
#include "framework/animation/KelAnimation.h"
#include "framework/animation/KelAnimationManager.h"
#include "framework/reader/KelReader.h"

// A running scene on a 960 x 640 view, the animation fixtures as the only search path, recorded audio,
// settings in a scratch store and the log captured. Frames are 1/60 s.
class AnimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* d = engine::Director::getInstance();
        d->reset();
        d->setView(new engine::View(engine::Size(960, 640)));
        engine::FileUtils::getInstance()->setSearchPaths(
            {std::string(KEL_TEST_FIXTURES) + "/framework_anim"});
        audio = new engine::NullAudioBackend;
        engine::AudioEngine::setBackend(std::unique_ptr<engine::AudioBackend>(audio));
        store = std::string(KEL_TEST_BINARY_DIR) + "/anim-settings-" + std::to_string(getpid()) + ".sqlite";
        unlink(store.c_str());
        engine::UserDefault::setStorePath(store);
        m_previousHook = engine::setLogHook([this](const std::string& line) { logLines.push_back(line); });
        engine::setLogToStderr(false);
        scene = engine::Scene::create();
        d->runWithScene(scene);
        d->mainLoop(0);  // the scene enters the stage
    }
    void TearDown() override {
        engine::Director::getInstance()->reset();
        engine::AudioEngine::setBackend(nullptr);
        engine::UserDefault::setStorePath("");
        unlink(store.c_str());
        engine::setLogHook(m_previousHook);
        engine::setLogToStderr(true);
    }

    // Reads layout text into the running scene; the root is on the stage when this returns.
    engine::Node* read(const std::string& xml) {
        reader = kel::KelReader::create();
        auto* root = dynamic_cast<engine::Node*>(reader->readFromString(scene, xml));
        EXPECT_NE(root, nullptr);
        return root;
    }
    kel::KelAnimation* animation(const std::string& name) {
        for (kel::KelAnimation* a : reader->getAnimationManager()->getAnimations())
            if (a->getName() == name) return a;
        ADD_FAILURE() << "no animation " << name;
        return nullptr;
    }
    engine::Node* node(const std::string& name) { return reader->getNode(name); }
    // Records every event of an animation as "<name>:<event>".
    void listen(kel::KelAnimation* a) {
        a->listeners.push_back([this](kel::KelAnimation* anim, const std::string& e) {
            events.push_back(anim->getName() + ":" + e);
        });
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine::Director::getInstance()->mainLoop(1.0f / 60);
    }
    bool logged(const std::string& line) const {
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }
    size_t countLogged(const std::string& line) const {
        return size_t(std::count(logLines.begin(), logLines.end(), line));
    }

    engine::Scene* scene = nullptr;
    kel::KelReader* reader = nullptr;  // kept alive by the tree's clean-up node
    engine::NullAudioBackend* audio = nullptr;
    std::vector<std::string> events;
    std::vector<std::string> logLines;
    std::string store;

  private:
    engine::LogHook m_previousHook;
};

// A layout: a 960 x 640 root holding one node named "box" at the origin, with `body` inside it.
inline std::string boxLayout(const std::string& body, const std::string& boxAttributes = "") {
    return "<Node name=\"root\" width=\"960\" height=\"640\"><Node name=\"box\" width=\"100\" "
           "height=\"100\" " +
           boxAttributes + ">" + body + "</Node></Node>";
}
