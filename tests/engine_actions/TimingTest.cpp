// Frame timing, restart and stopping semantics shared by all actions.
#include "ActionTestSupport.h"

using namespace engine;

namespace actiontest {

int g_frame = 0;

// Elapsed time is a sum of many frame lengths, and rounding must not shift the end by a frame. The
// 40 s case adds up 2400 of them; the kFrame case must end in its very first frame.
TEST_F(ActionTest, IntervalCompletesInTheFrameItsElapsedTimeReachesTheDuration) {
    struct Case {
        float duration;
        int frames;
    } cases[] = {{0.5f, 30}, {1.0f, 60}, {0.2f, 12}, {1.2f, 72}, {40.0f, 2400}, {kFrame, 1}};
    for (const Case& c : cases) {
        node->setPosition(0, 0);
        RefPtr<MoveTo> move = MoveTo::create(c.duration, Vec2(100, 0));
        node->runAction(move.get());
        // Stop one frame short, to show that the action does not finish early either.
        frames(c.frames - 1);
        EXPECT_TRUE(running(move.get())) << c.duration;
        EXPECT_LT(node->getPositionX(), 100) << c.duration;
        frames(1);
        EXPECT_FALSE(running(move.get())) << c.duration;
        EXPECT_TRUE(move->isDone());
        EXPECT_EQ(node->getPositionX(), 100) << c.duration;
    }
}

TEST_F(ActionTest, ZeroAndNegativeLengthActionsCompleteAtTheirFirstStep) {
    // A negative length is treated like zero: the action completes instead of running backwards or
    // waiting.
    for (float d : {0.0f, -1.0f}) {
        node->setPosition(0, 0);
        std::vector<ProbeEvent> log;
        RefPtr<Probe> probe = Probe::create(d, &log);
        node->runAction(probe.get());
        node->runAction(MoveTo::create(d, Vec2(7, 8)));
        frames(1);
        EXPECT_EQ(node->getPosition(), Vec2(7, 8));
        ASSERT_EQ(countUpdates(log, 1.0f), 1);
        // Together with the check above this means exactly one update, with the value 1. A zero
        // length must not lead to a first update at 0 or to a second one.
        EXPECT_EQ(countEvents(log, "update"), 1);
        EXPECT_FALSE(running(probe.get()));
    }
}

TEST_F(ActionTest, InstantActionRunsOnceAtFirstStepAndCanBeExecutedWithoutANode) {
    int calls = 0;
    node->runAction(CallFunc::create([&] { ++calls; }));
    // runAction only queues the action; the callback waits for the next frame.
    EXPECT_EQ(calls, 0);
    frames(3);
    EXPECT_EQ(calls, 1);

    RefPtr<CallFunc> direct = CallFunc::create([&] { ++calls; });
    direct->execute();
    EXPECT_EQ(calls, 2);
}

TEST_F(ActionTest, OffStageNodeKeepsItsActionsUntilItEnters) {
    RefPtr<Node> loose = Node::create();
    loose->runAction(MoveBy::create(0.5f, Vec2(30, 0)));
    // Twice the length of the move passes while the node is off stage, and none of it may count.
    frames(60);
    EXPECT_EQ(loose->getPositionX(), 0);
    scene->addChild(loose.get());
    // The full 30 frames are needed after entering, which shows that the action was paused and not
    // dropped.
    frames(30);
    EXPECT_EQ(loose->getPositionX(), 30);
}

TEST_F(ActionTest, FinishedOrStoppedActionRestartsFromTheBeginningAndStaysDoneUntilThen) {
    RefPtr<Sequence> seq = Sequence::create(MoveBy::create(0.25f, Vec2(10, 0)), RotateBy::create(0.25f, 90));
    node->runAction(seq.get());
    frames(30);
    EXPECT_TRUE(seq->isDone());
    frames(10);
    EXPECT_TRUE(seq->isDone()) << "done stays true after the natural end";
    EXPECT_EQ(node->getPositionX(), 10);
    EXPECT_EQ(node->getRotation(), 90);

    node->runAction(seq.get());
    EXPECT_FALSE(seq->isDone());
    // The second run works from the current state, so it adds another 10 and another 90 degrees.
    frames(30);
    EXPECT_EQ(node->getPositionX(), 20);
    EXPECT_EQ(node->getRotation(), 180);

    // Stopped half-way through its first child, it restarts with its first child again.
    node->runAction(seq.get());
    // Six of the first child's 15 frames bring x to about 24, and the rotation has not begun.
    frames(6);
    node->stopAction(seq.get());
    float x = node->getPositionX();
    EXPECT_GT(x, 20);
    EXPECT_LT(x, 30);
    node->runAction(seq.get());
    frames(30);
    // A restart moves the full 10 again, to about 34. Resuming the old run would have ended at 30.
    EXPECT_FLOAT_EQ(node->getPositionX(), x + 10);
    EXPECT_EQ(node->getRotation(), 270);
}

TEST_F(ActionTest, StoppingFromInsideACallbackEndsTheActionAtOnce) {
    std::vector<ProbeEvent> log;
    int after = 0;
    // Declared before it is assigned because the first callback captures it by reference and needs
    // the finished sequence when it runs.
    RefPtr<Sequence> seq;
    seq = Sequence::create(CallFunc::create([&] { node->stopAction(seq.get()); }),
                           CallFunc::create([&] { ++after; }), Probe::create(0.5f, &log));
    node->runAction(seq.get());
    frames(40);
    // The second callback would have been due in the same frame, so the sequence has to notice the
    // stop between two children.
    EXPECT_EQ(after, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(running(seq.get()));

    // Same inside a repeat-forever, with the node removed with clean-up by its own action.
    RefPtr<Node> child = Node::create();
    scene->addChild(child.get());
    int loops = 0;
    child->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++loops; }),
                                               RemoveSelf::create(), CallFunc::create([&] { ++after; }))));
    frames(30);
    // A loop takes 6 frames, so a repeat that ignored the removal would have counted five in 30
    // frames.
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, CallbackMayRestartItsOwnSequence) {
    int first = 0, second = 0;
    RefPtr<Sequence> seq;
    seq = Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] {
                               // Only the first pass restarts the sequence; without this condition
                               // it would start over each time and never reach its last callback.
                               if (++first == 1) {
                                   node->stopAction(seq.get());
                                   node->runAction(seq.get());
                               }
                           }),
                           CallFunc::create([&] { ++second; }));
    node->runAction(seq.get());
    frames(6);
    EXPECT_EQ(first, 1);
    // The restart happens inside the old run's step. That step must not go on to the next child,
    // and the new run has to wait through its own delay first.
    EXPECT_EQ(second, 0);
    frames(6);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
}

TEST_F(ActionTest, SpeedScalesTime) {
    node->runAction(Speed::create(MoveBy::create(1.0f, Vec2(60, 0)), 2.0f));
    // At double speed the move takes 30 frames, so after 29 the node is near 58.
    frames(29);
    EXPECT_LT(node->getPositionX(), 60);
    frames(1);
    EXPECT_EQ(node->getPositionX(), 60);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RepeatForeverCarriesLeftoverTimeIntoTheNextLoop) {
    int ticks = 0;
    node->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++ticks; }))));
    frames(600);
    // 600 frames are 10 s, or 100 loops of 0.1 s. Dropping the leftover of a loop would let the
    // count fall behind.
    EXPECT_EQ(ticks, 100);
    // One long frame spans several loops.
    frames(1, 0.35f);
    // 0.35 s holds three whole loops, so three more ticks come from a single step and about 0.05 s
    // is carried on.
    EXPECT_EQ(ticks, 103);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

}  // namespace actiontest
