/*
 * Checks when the Director switches scenes and what runs within a frame, by stepping the loop with
 * frames() and comparing a log of events with the expected order. Scenes made by tracedScene write
 * their enter and exit into one shared log, so a single comparison covers both which scene was
 * called and when. Scene requests take effect in a later frame, which is why the tests step the
 * loop after making them. The last two tests need no scene: they check the sizes without a view
 * and the visible area under five resolution policies.
 */
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/action/Actions.h"
#include "engine/core/Scheduler.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"

using namespace engine;

namespace {
// The callbacks run in later frames, so the name is captured by copy, while the log is held by
// reference and must outlive the scene.
Scene* tracedScene(std::vector<std::string>& log, const std::string& name) {
    Scene* s = Scene::create();
    s->setName(name);
    s->setOnEnterCallback([&log, name] { log.push_back(name + ".enter"); });
    s->setOnExitCallback([&log, name] { log.push_back(name + ".exit"); });
    return s;
}
}  // namespace

TEST_F(EngineTest, PlainReplaceSwitchesNextFrameOldExitsFirst) {
    auto& log = trace;
    auto* d = Director::getInstance();
    d->runWithScene(tracedScene(log, "a"));
    EXPECT_TRUE(log.empty());
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter"}));
    d->replaceScene(tracedScene(log, "b"));
    // The request alone changes nothing: "a" stays the running scene until the next frame.
    EXPECT_EQ(d->getRunningScene()->getName(), "a");
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "a.exit", "b.enter"}));
    EXPECT_EQ(d->getSceneStackSize(), 1u);
}

TEST_F(EngineTest, PushKeepsCoveredScenePopReentersIt) {
    auto& log = trace;
    auto* d = Director::getInstance();
    d->runWithScene(tracedScene(log, "a"));
    frames(1);
    d->pushScene(tracedScene(log, "b"));
    frames(1);
    EXPECT_EQ(d->getSceneStackSize(), 2u);
    d->popScene();
    frames(1);
    // Being covered counts as an exit, so "a" enters a second time after the pop although it never
    // left the stack.
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "a.exit", "b.enter", "b.exit", "a.enter"}));
    d->popScene();  // single scene: nothing happens
    frames(1);
    EXPECT_EQ(d->getRunningScene()->getName(), "a");
}

TEST_F(EngineTest, TransitionEntersNewAtStartAndExitsOldAtEnd) {
    auto& log = trace;
    auto* d = Director::getInstance();
    d->runWithScene(tracedScene(log, "a"));
    frames(1);
    Scene* b = tracedScene(log, "b");
    d->replaceScene(TransitionScene::create(TransitionType::Fade, 0.5f, b));
    frames(1);
    EXPECT_EQ(log.back(), "b.enter");
    EXPECT_TRUE(dynamic_cast<TransitionScene*>(d->getRunningScene()));
    // The first frame plus these 29 make 30 with the transition still running; the 31st must put b
    // in its place. This pins the end to a single frame.
    frames(29);
    EXPECT_TRUE(dynamic_cast<TransitionScene*>(d->getRunningScene()));
    frames(1);
    EXPECT_EQ(d->getRunningScene(), b);
    // Both scenes are live during the transition: "a" exits last, the reverse of the order in a
    // plain replace.
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "b.enter", "a.exit"}));
    EXPECT_EQ(d->getSceneStackSize(), 1u);
}

TEST_F(EngineTest, StoppedLoopDoesNothingAtAll) {
    auto* d = Director::getInstance();
    d->runWithScene(Scene::create());
    // Stopped before the first frame, so even the initial scene must not start. The request is
    // kept and served by the first frame after startAnimation.
    d->stopAnimation();
    frames(3);
    EXPECT_EQ(d->getRunningScene(), nullptr);
    d->startAnimation();
    frames(1);
    EXPECT_NE(d->getRunningScene(), nullptr);
}

// One row of the table in ResolutionPolicies: policy, frame and design go in; win, visible and
// origin are expected back. Here win is the design size after the policy has adjusted it, so it
// can differ from design.
struct PolicyCase {
    ResolutionPolicy policy;
    Size frame, design;
    Size win, visible;
    Vec2 origin;
};

TEST_F(EngineTest, PushWithATransitionKeepsTheCoveredSceneForThePop) {
    auto& log = trace;
    auto* d = Director::getInstance();
    Scene* a = tracedScene(log, "a");
    d->runWithScene(a);
    frames(1);
    Scene* b = tracedScene(log, "b");
    d->pushScene(TransitionScene::create(TransitionType::MoveInL, 0.5f, b));
    // One frame to start and 30 more to finish the half second, as in the Fade test above.
    frames(31);
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "b.enter", "a.exit"}));
    EXPECT_EQ(d->getRunningScene(), b);
    // The stack must hold a and b, not the transition. This is an ASSERT because popScene does
    // nothing on a single scene, which would make the checks below meaningless.
    ASSERT_EQ(d->getSceneStackSize(), 2u);
    d->popScene();
    frames(1);
    // The pop has no transition, so b exits before a enters, both within one frame.
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "b.enter", "a.exit", "b.exit", "a.enter"}));
    EXPECT_EQ(d->getRunningScene(), a);
}

TEST_F(EngineTest, FrameRunsQueueTimersActionsThenTheSceneSwitch) {
    auto& log = trace;
    auto* d = Director::getInstance();
    Scene* a = Scene::create();
    d->runWithScene(a);
    frames(1);
    Node* n = Node::create();
    a->addChild(n);
    Scene* b = tracedScene(log, "b");
    // The replacement is requested by the first step of the frame, yet "b.enter" must come last:
    // the switch waits until timers and actions have run. Scene a is not traced, so its exit
    // leaves no entry.
    d->getScheduler()->performFunctionInMainThread([&log, d, b] {
        log.push_back("queue");
        d->replaceScene(b);
    });
    n->scheduleOnce([&log](float) { log.push_back("timer"); }, 0.0f, "t");
    n->runAction(CallFunc::create([&log] { log.push_back("action"); }));
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"queue", "timer", "action", "b.enter"}));
}

TEST_F(EngineTest, PausedDirectorStillDispatchesInput) {
    auto* d = Director::getInstance();
    Scene* a = Scene::create();
    d->runWithScene(a);
    frames(1);
    int began = 0;
    auto* l = EventListenerTouchOneByOne::create();
    // Counts the touch and returns true, which claims it for this listener.
    l->onTouchBegan = [&began](Touch*, Event*) { return ++began > 0; };
    d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, a);
    d->pause();
    frames(1);
    // Sent straight to the dispatcher after a paused frame, so the count shows that pausing does
    // not block input.
    d->getEventDispatcher()->dispatchTouch(EventTouch::EventCode::BEGAN, 0, Vec2(1, 1));
    EXPECT_EQ(began, 1);
}

TEST_F(EngineTest, AllSizesAreZeroWithoutAView) {
    auto* d = Director::getInstance();
    // With the view removed, the getters must answer zero instead of reaching through a null
    // pointer.
    d->setView(nullptr);
    EXPECT_FALSE(d->hasView());
    EXPECT_EQ(d->getWinSize(), Size(0, 0));
    EXPECT_EQ(d->getVisibleSize(), Size(0, 0));
    EXPECT_EQ(d->getVisibleOrigin(), Vec2(0, 0));
    EXPECT_EQ(d->getFrameSize(), Size(0, 0));
}

TEST(ViewTest, ResolutionPolicies) {
    // NO_BORDER takes the larger scale, max(1920/960, 1080/640) = 2, so 1080/2 = 540 of the 640
    // units are visible, starting at (640 - 540)/2 = 50. FIXED_HEIGHT scales by 640/640 = 1 and
    // widens the design to 1136. FIXED_WIDTH needs a height of 768 * 1334/1024 = 1000.5, expected
    // as 1001, so the half unit is rounded up and not cut off.
    const PolicyCase cases[] = {
        {ResolutionPolicy::EXACT_FIT, {1920, 1080}, {960, 640}, {960, 640}, {960, 640}, {0, 0}},
        {ResolutionPolicy::SHOW_ALL, {1920, 1080}, {960, 640}, {960, 640}, {960, 640}, {0, 0}},
        {ResolutionPolicy::NO_BORDER, {1920, 1080}, {960, 640}, {960, 640}, {960, 540}, {0, 50}},
        {ResolutionPolicy::FIXED_HEIGHT, {1136, 640}, {1024, 640}, {1136, 640}, {1136, 640}, {0, 0}},
        {ResolutionPolicy::FIXED_WIDTH, {1024, 768}, {1334, 750}, {1334, 1001}, {1334, 1001}, {0, 0}},
    };
    for (const auto& c : cases) {
        View v(c.frame);
        v.setDesignResolutionSize(c.design.width, c.design.height, c.policy);
        // The policy number is printed on a failure to tell which row broke.
        EXPECT_EQ(v.getDesignResolutionSize(), c.win) << int(c.policy);
        EXPECT_EQ(v.getVisibleSize(), c.visible) << int(c.policy);
        EXPECT_EQ(v.getVisibleOrigin(), c.origin) << int(c.policy);
    }
}
