/*
 * Gives every UI test a fresh Director with a view and a running scene, and turns touches and
 * frames into plain calls. The Director is a singleton shared by the whole test program, so it is
 * reset both before and after a test. Touches are dispatched synchronously with touch id 0, and
 * time advances only when a frame is run.
 */
#pragma once

#include <gtest/gtest.h>

#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Scene.h"

// A running scene of 960 x 640 and touch helpers.
class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        auto* d = engine::Director::getInstance();
        d->reset();
        d->setView(new engine::View(engine::Size(960, 640)));
        scene = engine::Scene::create();
        d->runWithScene(scene);
        // One frame runs before the test body starts.
        d->mainLoop(1.0f / 60);
    }
    void TearDown() override {
        engine::Director::getInstance()->reset();
        engine::setLogToStderr(true);
    }

    static void touch(engine::EventTouch::EventCode code, float x, float y) {
        engine::Director::getInstance()->getEventDispatcher()->dispatchTouch(code, 0, engine::Vec2(x, y));
    }
    static void tap(float x, float y) {
        touch(engine::EventTouch::EventCode::BEGAN, x, y);
        touch(engine::EventTouch::EventCode::ENDED, x, y);
    }
    // Press at (x0, y0), move in `steps` steps to (x1, y1), release there.
    static void drag(float x0, float y0, float x1, float y1, int steps = 4) {
        touch(engine::EventTouch::EventCode::BEGAN, x0, y0);
        // Starts at 1 because step 0 is the press itself; the last step lands exactly on the end
        // point. From y 200 to 240 in 4 steps the moves are 210, 220, 230 and 240.
        for (int i = 1; i <= steps; ++i)
            touch(engine::EventTouch::EventCode::MOVED, x0 + (x1 - x0) * i / steps,
                  y0 + (y1 - y0) * i / steps);
        touch(engine::EventTouch::EventCode::ENDED, x1, y1);
    }
    static void frame() { engine::Director::getInstance()->mainLoop(1.0f / 60); }
    // A plain texture registered in the cache under `key`.
    static void addTexture(const std::string& key, int w, int h) {
        // Four bytes per pixel, all 255.
        auto* tex = engine::Texture2D::createWithPixels(std::vector<uint8_t>(size_t(w * h * 4), 255), w, h);
        engine::TextureCache::getInstance()->addTexture(tex, key);
    }

    engine::Scene* scene = nullptr;
};
