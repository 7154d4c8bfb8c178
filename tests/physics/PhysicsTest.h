#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WeakPtr.h"
#include "engine/core/Director.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsJoint.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "framework/reader/KelReader.h"

// A 960 x 640 view, the log captured, and layouts run from text as the director would run them: the
// root on the stage (inside a plain scene when it is not one), stepped in 1/60 s frames.
class PhysicsTest : public ::testing::Test {
  protected:
    static constexpr float kGravity = 98;
    static constexpr float kDt = 1.0f / 60;

    void SetUp() override {
        engine::Director::getInstance()->reset();
        engine::Director::getInstance()->setView(new engine::View(engine::Size(960, 640)));
        m_previousHook = engine::setLogHook([this](const std::string& line) { logLines.push_back(line); });
        engine::setLogToStderr(false);
    }
    void TearDown() override {
        reader = nullptr;
        engine::Director::getInstance()->reset();
        engine::setLogHook(m_previousHook);
        engine::setLogToStderr(true);
    }

    // Reads the layout; no frame has run, so nothing built has been released yet.
    engine::Ref* read(const std::string& xml) {
        reader = kel::KelReader::create();
        engine::Ref* root = reader->readFromString(nullptr, xml);
        scene = dynamic_cast<engine::Scene*>(root);
        return root;
    }
    // Reads the layout and puts it on the stage; time has not moved yet.
    engine::Ref* run(const std::string& xml) {
        engine::Ref* root = read(xml);
        auto* node = dynamic_cast<engine::Node*>(root);
        if (!node) return root;
        scene = dynamic_cast<engine::Scene*>(node);
        if (!scene) {
            scene = engine::Scene::create();
            scene->addChild(node);
        }
        engine::Director::getInstance()->runWithScene(scene);
        engine::Director::getInstance()->mainLoop(0);
        return root;
    }
    static void frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i)
            engine::Director::getInstance()->mainLoop(dt);
    }
    engine::PhysicsWorld* world() const { return scene ? scene->getPhysicsWorld() : nullptr; }
    engine::Node* node(const std::string& name) { return reader->getNode(name); }
    engine::PhysicsBody* body(const std::string& name) {
        engine::Node* n = node(name);
        return n ? n->getPhysicsBody() : nullptr;
    }
    template <typename T>
    T* tagged(int tag) {
        return dynamic_cast<T*>(reader->getRefByTag(tag));
    }
    bool loggedContaining(const std::string& text) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    engine::RefPtr<kel::KelReader> reader;
    engine::Scene* scene = nullptr;
    std::vector<std::string> logLines;

  private:
    engine::LogHook m_previousHook;
};
