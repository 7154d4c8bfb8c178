#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace actiontest {

constexpr float kFrame = 1.0f / 60;

// One event seen by a probe action: "start", "stop" or an update with its progress, with the frame.
struct ProbeEvent {
    std::string what;
    float t = 0;
    int frame = 0;
};

// Frame counter the probes stamp their events with (set by the fixture).
extern int g_frame;

// Interval action that records what its parent does to it.
class Probe : public engine::ActionInterval {
  public:
    static Probe* create(float d, std::vector<ProbeEvent>* log) {
        auto* p = new Probe();
        p->initWithDuration(d);
        p->m_log = log;
        p->autorelease();
        return p;
    }
    Probe* clone() const override { return create(m_duration, m_log); }
    Probe* reverse() const override { return clone(); }
    void startWithTarget(engine::Node* target) override {
        ActionInterval::startWithTarget(target);
        m_log->push_back({"start", 0, g_frame});
    }
    void stop() override {
        m_log->push_back({"stop", 0, g_frame});
        ActionInterval::stop();
    }
    void update(float t) override { m_log->push_back({"update", t, g_frame}); }

  private:
    std::vector<ProbeEvent>* m_log = nullptr;
};

// Instant action carrying a duration (like a z-order step) that records its updates.
class InstantProbe : public engine::ActionInstant {
  public:
    static InstantProbe* create(float d, std::vector<ProbeEvent>* log) {
        auto* p = new InstantProbe();
        p->setDuration(d);
        p->m_log = log;
        p->autorelease();
        return p;
    }
    InstantProbe* clone() const override { return create(m_duration, m_log); }
    void update(float t) override { m_log->push_back({"update", t, g_frame}); }

  private:
    std::vector<ProbeEvent>* m_log = nullptr;
};

inline int countUpdates(const std::vector<ProbeEvent>& log, float t) {
    int n = 0;
    for (auto& e : log)
        if (e.what == "update" && e.t == t) ++n;
    return n;
}
inline int countEvents(const std::vector<ProbeEvent>& log, const std::string& what) {
    int n = 0;
    for (auto& e : log)
        if (e.what == what) ++n;
    return n;
}
// Frame of the first event `what` (with progress t when what is "update"), or -1.
inline int frameOf(const std::vector<ProbeEvent>& log, const std::string& what, float t = 0) {
    for (auto& e : log)
        if (e.what == what && (what != "update" || e.t == t)) return e.frame;
    return -1;
}

// A running scene with one staged node; frames are driven at a fixed 1/60 s step.
class ActionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* d = engine::Director::getInstance();
        d->reset();
        d->setView(new engine::View(engine::Size(960, 640)));
        scene = engine::Scene::create();
        d->runWithScene(scene.get());
        d->mainLoop(kFrame);
        g_frame = 0;
        node = engine::Node::create();
        scene->addChild(node.get());
    }
    void TearDown() override {
        node = nullptr;
        scene = nullptr;
        engine::Director::getInstance()->reset();
    }
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) {
            ++g_frame;
            engine::Director::getInstance()->mainLoop(dt);
        }
    }
    bool running(engine::Action* a) const {
        return engine::Director::getInstance()->getActionManager()->isRunning(a);
    }

    engine::RefPtr<engine::Scene> scene;
    engine::RefPtr<engine::Node> node;
};

}  // namespace actiontest
