// Sequence, spawn and repeat: time slices, completion order and creation from argument lists.
#include "ActionTestSupport.h"

using namespace engine;

namespace actiontest {

// At 60 frames a second the slices end at frame 30 for the first child, 45 for the instant child
// with 0.25 s, and 60 for the last. Children of zero length run in the frame where the slice
// before them ends: zero at 30, the callback at 45. The run goes ten frames past the end, so a
// repeated final update would be counted.
TEST_F(ActionTest, SequenceGivesEachChildItsSliceAndUpdateOneExactlyOnce) {
    std::vector<ProbeEvent> a, zero, instant, d;
    int calls = 0, callFrame = -1;
    node->runAction(Sequence::create({Probe::create(0.5f, &a), Probe::create(0, &zero),
                                      InstantProbe::create(0.25f, &instant), CallFunc::create([&] {
                                          ++calls;
                                          callFrame = g_frame;
                                      }),
                                      Probe::create(0.25f, &d)}));
    frames(70);

    EXPECT_EQ(frameOf(a, "start"), 1);
    EXPECT_EQ(countUpdates(a, 1.0f), 1);
    EXPECT_EQ(frameOf(a, "update", 1.0f), 30);
    EXPECT_EQ(countEvents(a, "stop"), 1);
    for (auto& e : a) {
        if (e.what == "update") {
            EXPECT_LE(e.t, 1.0f);
        }
    }

    // The zero-length child starts and ends in the frame the first slice ends, with no other update.
    EXPECT_EQ(frameOf(zero, "start"), 30);
    ASSERT_EQ(countEvents(zero, "update"), 1);
    EXPECT_EQ(frameOf(zero, "update", 1.0f), 30);

    // The instant child with a duration sees progress 1 only at the end of its own slice.
    ASSERT_EQ(countEvents(instant, "update"), 1);
    EXPECT_EQ(frameOf(instant, "update", 1.0f), 45);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(callFrame, 45);

    EXPECT_EQ(frameOf(d, "start"), 45);
    EXPECT_EQ(countUpdates(d, 1.0f), 1);
    EXPECT_EQ(frameOf(d, "update", 1.0f), 60);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// The move of zero length jumps to its end position, and both callbacks run within the same single
// frame, in list order.
TEST_F(ActionTest, SequenceOfOnlyZeroLengthChildrenRunsThemAllInTheFirstFrame) {
    std::string order;
    node->runAction(Sequence::create(CallFunc::create([&] { order += "a"; }), MoveTo::create(0, Vec2(5, 5)),
                                     CallFunc::create([&] { order += "b"; }), Show::create()));
    frames(1);
    EXPECT_EQ(order, "ab");
    EXPECT_EQ(node->getPosition(), Vec2(5, 5));
}

// A null ends the list, and whatever follows it is ignored: (a, null, b) has one child and lasts 1
// s. The spawn keeps b and a and lasts max(2, 1) = 2 s, not the 9 s of the entry after the null.
// When no child comes before the end of the list, create returns null rather than an empty action.
TEST_F(ActionTest, SequenceAndSpawnStopAtTheFirstNullEntry) {
    RefPtr<MoveBy> a = MoveBy::create(1, Vec2(1, 0));
    RefPtr<MoveBy> b = MoveBy::create(2, Vec2(1, 0));
    EXPECT_EQ(Sequence::create({}), nullptr);
    EXPECT_EQ(Sequence::create(nullptr), nullptr);
    EXPECT_EQ(Sequence::create({nullptr, a.get()}), nullptr);
    EXPECT_EQ(Spawn::create(std::vector<FiniteTimeAction*>{}), nullptr);
    EXPECT_EQ(Spawn::create(nullptr, a.get()), nullptr);

    Sequence* s = Sequence::create(a.get(), nullptr, b.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getActionCount(), 1u);
    EXPECT_FLOAT_EQ(s->getDuration(), 1);
    s = Sequence::create(std::vector<FiniteTimeAction*>{a.get(), b.get(), nullptr});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getActionCount(), 2u);
    EXPECT_FLOAT_EQ(s->getDuration(), 3);
    Spawn* p = Spawn::create(b.get(), a.get(), nullptr, MoveBy::create(9, Vec2()));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getActionCount(), 2u);
    EXPECT_FLOAT_EQ(p->getDuration(), 2);
}

// The duration of -0.5 counts as zero and does not shorten the whole. The probe completes at frame
// 30, when the first move ends, and the last move still gets its full half second and ends at
// frame 60.
TEST_F(ActionTest, NegativeDurationChildCompletesAtOnceInItsPlace) {
    std::vector<ProbeEvent> neg;
    node->runAction(Sequence::create(MoveTo::create(0.5f, Vec2(10, 0)), Probe::create(-0.5f, &neg),
                                     MoveTo::create(0.5f, Vec2(20, 0))));
    frames(30);
    EXPECT_EQ(frameOf(neg, "update", 1.0f), 30);
    EXPECT_NEAR(node->getPositionX(), 10, 1e-4);  // the third child has just begun
    frames(30);
    EXPECT_EQ(node->getPositionX(), 20);
}

// Shorter children finish on their own schedule: the instant one at frame 15 and the rotation at
// frame 30, when the move is halfway at 60 * 0.5 = 30. The rotation then holds at 90 until the
// spawn ends.
TEST_F(ActionTest, SpawnLastsAsLongAsItsLongestChild) {
    std::vector<ProbeEvent> instant;
    RefPtr<Spawn> spawn = Spawn::create(MoveBy::create(1.0f, Vec2(60, 0)), RotateBy::create(0.5f, 90),
                                        InstantProbe::create(0.25f, &instant));
    EXPECT_FLOAT_EQ(spawn->getDuration(), 1.0f);
    node->runAction(spawn.get());
    frames(15);
    ASSERT_EQ(countEvents(instant, "update"), 1);
    EXPECT_EQ(frameOf(instant, "update", 1.0f), 15);
    frames(15);
    EXPECT_EQ(node->getRotation(), 90);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    // This makes 59 frames in total, one short of the full second, so the spawn must still be
    // running.
    frames(29);
    EXPECT_TRUE(running(spawn.get()));
    frames(1);
    EXPECT_FALSE(running(spawn.get()));
    EXPECT_EQ(node->getPositionX(), 60);
    EXPECT_EQ(node->getRotation(), 90);
}

// Three loops of 0.25 s take 45 frames. Every loop starts the inner sequence anew, so MoveBy sets
// off from where the loop before it ended and the node reaches 10, 20 and then 30. The RefPtr
// keeps the action alive, so its loop count can still be read once it has finished.
TEST_F(ActionTest, RepeatRestartsTheInnerActionEachLoop) {
    int calls = 0;
    std::vector<ProbeEvent> log;
    RefPtr<Repeat> rep =
        Repeat::create(Sequence::create(MoveBy::create(0.25f, Vec2(10, 0)), Probe::create(0, &log),
                                        CallFunc::create([&] { ++calls; })),
                       3);
    EXPECT_FLOAT_EQ(rep->getDuration(), 0.75f);
    node->runAction(rep.get());
    frames(15);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(node->getPositionX(), 10, 1e-4);  // the second loop has just begun
    frames(30);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(node->getPositionX(), 30);
    EXPECT_EQ(countEvents(log, "start"), 3);
    EXPECT_EQ(countUpdates(log, 1.0f), 3);
    EXPECT_FALSE(running(rep.get()));
    EXPECT_EQ(rep->getCompletedLoops(), 3u);
}

// Runs several repeats through one check. A count of 0 still runs the body once, as the second row
// expects.
TEST_F(ActionTest, RepeatCountsTable) {
    struct Case {
        // A plain function pointer accepts only lambdas without captures, so the counter is passed
        // in as an argument and captured by the inner callback.
        FiniteTimeAction* (*make)(int* n);
        unsigned times;
        float dt;
        int frames;
        int expected;
    } cases[] = {
        // Zero-length body: all loops in the first frame (10000 is the layouts' "forever").
        {[](int* n) -> FiniteTimeAction* { return CallFunc::create([n] { ++*n; }); }, 10000, kFrame, 1,
         10000},
        {[](int* n) -> FiniteTimeAction* { return CallFunc::create([n] { ++*n; }); }, 0, kFrame, 1, 1},
        // One long frame covers several loops, each ending with its callback.
        {[](int* n) -> FiniteTimeAction* {
             return Sequence::create(DelayTime::create(0.1f), CallFunc::create([n] { ++*n; }));
         },
         4, 1.0f, 1, 4},
        {[](int* n) -> FiniteTimeAction* {
             // Here 24 frames make 0.4 s, enough for four loops of 0.1 s, so the fifth callback
             // has not yet come.
             return Sequence::create(DelayTime::create(0.1f), CallFunc::create([n] { ++*n; }));
         },
         5, kFrame, 24, 4},
    };
    for (const Case& c : cases) {
        int n = 0;
        node->runAction(Repeat::create(c.make(&n), c.times));
        frames(c.frames, c.dt);
        EXPECT_EQ(n, c.expected) << c.times;
        // The last row leaves its repeat unfinished. Its callback points at this loop step's n, so
        // the action must be stopped before n goes out of scope.
        node->stopAllActions();
    }
}

}  // namespace actiontest
