#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"

// Gives every engine test a fresh director with a 960x640 view.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* d = engine::Director::getInstance();
        d->reset();
        d->setView(new engine::View(engine::Size(960, 640)));
        d->getView()->setDesignResolutionSize(960, 640, engine::ResolutionPolicy::SHOW_ALL);
    }
    void TearDown() override { engine::Director::getInstance()->reset(); }
    // Outlives the scenes of a test: TearDown exits them before members are destroyed.
    std::vector<std::string> trace;
    static void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i)
            engine::Director::getInstance()->mainLoop(dt);
    }
};
