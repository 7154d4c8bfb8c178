/*
 * Gives table view tests a running engine without a shared state between cases. SetUp resets the
 * Director, builds the view, file paths, preference store, audio backend and log hook, and only
 * then runs an empty scene for one frame. A test loads a layout into that scene, moves time on in
 * frames, taps nodes, and checks the result through the node tree or the captured log lines.
 * TearDown resets the engine and puts the global log and store settings back.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include "support/SceneQuery.h"

#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/Scene.h"
#include "framework/KelDirector.h"

// A 1024 x 768 stage over the sample resource pack, with the log captured.
class TableViewTest : public ::testing::Test {
  public:
    static engine::Node* find(engine::Node* root, const std::string& name) {
        return test::findNamed(root, name);
    }

  protected:
    void SetUp() override {
        auto* d = engine::Director::getInstance();
        d->reset();
        d->setView(new engine::View(engine::Size(1024, 768)));
        d->getView()->setDesignResolutionSize(1024, 768, engine::ResolutionPolicy::SHOW_ALL);
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(KEL_RESOURCE_DIR);
        files->setWritablePath(std::string(KEL_TEST_BINARY_DIR) + "/table-views-writable-" +
                               std::to_string(getpid()) + "/");
        files->setSearchPaths({"game_resources", "main_resources"});
        store = std::string(KEL_TEST_BINARY_DIR) + "/table-views-" + std::to_string(getpid()) + ".sqlite";
        // A process id can come round again, so a store left by an earlier run is removed before
        // UserDefault is pointed at the path.
        unlink(store.c_str());
        engine::UserDefault::setStorePath(store);
        engine::AudioEngine::setBackend(std::make_unique<engine::NullAudioBackend>());
        engine::setLogToStderr(false);
        // The hook captures this, so it must be cleared before the fixture is destroyed; TearDown
        // does that.
        engine::setLogHook([this](const std::string& line) { logLines.push_back(line); });
        scene = engine::Scene::create();
        d->runWithScene(scene);
        frames(1);
    }
    void TearDown() override {
        // Reset comes before the hook is cleared, so lines logged while the engine winds down
        // still land in logLines.
        engine::Director::getInstance()->reset();
        engine::setLogHook(nullptr);
        engine::setLogToStderr(true);
        engine::UserDefault::setStorePath("");
        unlink(store.c_str());
    }
    static void frames(int n) { test::runFrames(n); }
    // Sixty frames count as one second, rounded to the nearest frame: 0.33 s is 19.8 frames and
    // runs 20.
    static void seconds(float s) { frames(int(s * 60 + 0.5f)); }
    static void tapAt(engine::Vec2 p) {
        auto* d = engine::Director::getInstance()->getEventDispatcher();
        d->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 0, p);
        d->dispatchTouch(engine::EventTouch::EventCode::ENDED, 0, p);
    }
    // A tap at the centre of a node, in the world, as a finger gives it.
    static void tap(engine::Node* node) {
        engine::Vec2 p = node->convertToWorldSpace(
            engine::Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2));
        tapAt(p);
    }
    // Matches a whole line, not a part of one.
    bool logged(const std::string& line) const {
        for (const auto& l : logLines)
            if (l == line) return true;
        return false;
    }
    // A layout added to the scene, with its controller of class T.
    template <typename T>
    T* load(const std::string& path, engine::Node** root) {
        *root = kel::KelDirector::getInstance()->addNode(scene, path, nullptr);
        if (!*root) return nullptr;
        // The component is looked up under T's registered class name. The result is null when the
        // layout has no such component or it is of another type; root is set even then.
        return dynamic_cast<T*>((*root)->getComponent(T::ms_classinfo.name));
    }

    engine::Scene* scene = nullptr;
    std::string store;
    std::vector<std::string> logLines;
};
