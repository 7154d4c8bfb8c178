/*
 * Steps the director by fixed frames and counts calls from timers and from the main-thread queue.
 * Timers are identified by a name together with a target address, so a local int serves as the
 * target in several tests.
 */
#include <thread>

#include "EngineTestSupport.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/Scene.h"

using namespace engine;

// At 60 frames a second, 0.05 s is three frames, so 60 frames give 20 calls and 180 give 60.
// Without carrying over the excess time, a call that came a frame late through rounding would
// delay all later ones.
TEST_F(EngineTest, IntervalTimersKeepTheRemainder) {
    auto* s = Director::getInstance()->getScheduler();
    int fast = 0, slow = 0;
    int target = 0;
    s->schedule([&](float) { ++fast; }, &target, 0.05f, false, "fast");
    s->schedule([&](float) { ++slow; }, &target, 1.0f, false, "slow");
    frames(60);
    EXPECT_EQ(fast, 20);
    EXPECT_EQ(slow, 1);
    frames(120);
    EXPECT_EQ(fast, 60);
    EXPECT_EQ(slow, 3);
}

// The second request comes at 1 s, while the first is still pending. A restart would move the call
// to 3 s, but it comes at 2 s and no further one follows.
TEST_F(EngineTest, OneShotIsNotRestartedByASecondSchedule) {
    auto* s = Director::getInstance()->getScheduler();
    int runs = 0, target = 0;
    s->scheduleOnce([&](float) { ++runs; }, &target, 2.0f, "doDelayAction");
    frames(60);
    s->scheduleOnce([&](float) { ++runs; }, &target, 2.0f, "doDelayAction");
    frames(60);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(s->isScheduled("doDelayAction", &target));
    frames(120);
    EXPECT_EQ(runs, 1);
}

// The clock timer removes itself during its own third call. A repeat count of 2 means two calls
// after the first, so 3 in total.
TEST_F(EngineTest, TimerMayUnscheduleItselfAndRepeatCountsHold) {
    auto* s = Director::getInstance()->getScheduler();
    int target = 0, countdown = 0, repeated = 0;
    s->schedule(
        [&](float) {
            if (++countdown == 3) s->unschedule("clock", &target);
        },
        &target, 1.0f, false, "clock");
    s->schedule([&](float) { ++repeated; }, &target, 0.0f, 2, 0.0f, false, "rep");
    frames(600);
    EXPECT_EQ(countdown, 3);
    EXPECT_EQ(repeated, 3);
}

TEST_F(EngineTest, NodeTimersPauseOffStage) {
    RefPtr<Scene> scene = Scene::create();
    Director::getInstance()->runWithScene(scene.get());
    RefPtr<Node> n = Node::create();
    int ticks = 0;
    n->schedule([&](float) { ++ticks; }, 0.0f, "tick");
    frames(3);
    EXPECT_EQ(ticks, 0);
    scene->addChild(n.get());
    frames(3);
    EXPECT_EQ(ticks, 3);
    n->removeFromParentAndCleanup(false);
    frames(3);
    EXPECT_EQ(ticks, 3);
}

// The join ensures that all posts are queued before the frame runs them, and the vector is touched
// only by the thread that runs the frame.
TEST_F(EngineTest, MainThreadQueueRunsPostsFromOtherThreadsInOrder) {
    auto* s = Director::getInstance()->getScheduler();
    std::vector<int> seen;
    std::thread t([&] {
        for (int i = 0; i < 100; ++i)
            s->performFunctionInMainThread([&seen, i] { seen.push_back(i); });
    });
    t.join();
    frames(1);
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[i], i);
}

// Paused frames are not made up later: after resume there is one tick, not six, and the queued
// function still runs.
TEST_F(EngineTest, PausedDirectorHoldsTimersAndQueueButDrainsThePool) {
    auto* d = Director::getInstance();
    int ticks = 0, target = 0, queued = 0;
    d->getScheduler()->schedule([&](float) { ++ticks; }, &target, 0.0f, false, "t");
    d->getScheduler()->performFunctionInMainThread([&] { ++queued; });
    d->pause();
    Node* loose = Node::create();
    frames(5);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(queued, 0);
    EXPECT_FALSE(AutoreleasePool::getInstance()->contains(loose));
    d->resume();
    frames(1);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(queued, 1);
}
