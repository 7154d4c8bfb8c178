// Easing curves, the ease wrappers and reversing.
#include "ActionTestSupport.h"

using namespace engine;
using tweenfunc::TweenType;

namespace actiontest {

// One row of expected values for a curve, taken at a quarter and at half of its progress. The ends
// are not stored because they must be 0 and 1 for each curve.
struct CurveCase {
    TweenType type;
    // The quarter point tells ease-in from ease-out: quad-in gives 0.25 * 0.25 = 0.0625, quad-out
    // gives 1 - 0.75 * 0.75 = 0.4375.
    float at25;
    // The in-out rows all hold 0.5 here, so only at25 tells those curves apart.
    float at50;
};

// Reference values of the standard equations (elastic period 0.3, back overshoot 1.70158).
const CurveCase kCurves[] = {
    {TweenType::Linear, 0.2500000f, 0.5000000f},
    {TweenType::SineEaseIn, 0.0761205f, 0.2928932f},
    {TweenType::SineEaseOut, 0.3826834f, 0.7071068f},
    {TweenType::SineEaseInOut, 0.1464466f, 0.5000000f},
    {TweenType::QuadEaseIn, 0.0625000f, 0.2500000f},
    {TweenType::QuadEaseOut, 0.4375000f, 0.7500000f},
    {TweenType::QuadEaseInOut, 0.1250000f, 0.5000000f},
    {TweenType::CubicEaseIn, 0.0156250f, 0.1250000f},
    {TweenType::CubicEaseOut, 0.5781250f, 0.8750000f},
    {TweenType::CubicEaseInOut, 0.0625000f, 0.5000000f},
    {TweenType::QuintEaseIn, 0.0009766f, 0.0312500f},
    {TweenType::QuintEaseOut, 0.7626953f, 0.9687500f},
    {TweenType::QuintEaseInOut, 0.0156250f, 0.5000000f},
    {TweenType::ExpoEaseIn, 0.0055243f, 0.0312500f},
    {TweenType::ExpoEaseOut, 0.8232233f, 0.9687500f},
    {TweenType::ExpoEaseInOut, 0.0156250f, 0.5000000f},
    {TweenType::CircEaseIn, 0.0317542f, 0.1339746f},
    {TweenType::CircEaseOut, 0.6614378f, 0.8660254f},
    {TweenType::CircEaseInOut, 0.0669873f, 0.5000000f},
    {TweenType::ElasticEaseIn, -0.0055243f, -0.0156250f},
    {TweenType::ElasticEaseOut, 0.9116117f, 1.0156250f},
    {TweenType::ElasticEaseInOut, -0.0078125f, 0.5000000f},
    {TweenType::BackEaseIn, -0.0641366f, -0.0876975f},
    {TweenType::BackEaseOut, 0.8174097f, 1.0876975f},
    {TweenType::BackEaseInOut, -0.0996818f, 0.5000000f},
    {TweenType::BounceEaseIn, 0.0273438f, 0.2343750f},
    {TweenType::BounceEaseOut, 0.4726562f, 0.7656250f},
    {TweenType::BounceEaseInOut, 0.1171875f, 0.5000000f},
};

TEST(TweenFunction, CurvesStartAtZeroEndAtOneAndMatchTheReferenceValues) {
    // Ties the table to the enum's count: when the count grows, the build fails until the table
    // has as many rows.
    static_assert(sizeof(kCurves) / sizeof(kCurves[0]) == size_t(tweenfunc::kTweenTypeCount), "every curve");
    for (const CurveCase& c : kCurves) {
        SCOPED_TRACE(int(c.type));
        // The ends are compared exactly, since an eased action could otherwise stop beside its
        // target. The plain formula 2^(10(t - 1)) of expo-in gives about 0.001 at t = 0, so it
        // would not pass.
        EXPECT_EQ(tweenfunc::tweenTo(0.0f, c.type), 0.0f);
        EXPECT_EQ(tweenfunc::tweenTo(1.0f, c.type), 1.0f);
        // The table is rounded to seven decimals and the curves return floats, hence a small
        // tolerance.
        EXPECT_NEAR(tweenfunc::tweenTo(0.25f, c.type), c.at25, 2e-6);
        EXPECT_NEAR(tweenfunc::tweenTo(0.5f, c.type), c.at50, 2e-6);
    }
}

TEST_F(ActionTest, EveryEaseWrapperFeedsItsCurveToTheInnerAction) {
    for (const CurveCase& c : kCurves) {
        // Linear has no wrapper, so createEase gives null and there is nothing to run for this
        // row.
        if (c.type == TweenType::Linear) {
            EXPECT_EQ(createEase(c.type, MoveTo::create(1, Vec2())), nullptr);
            continue;
        }
        SCOPED_TRACE(int(c.type));
        // The node is shared by all rows and MoveTo starts from wherever the node stands, so each
        // row has to begin at 0 again.
        node->setPosition(0, 0);
        // A move of 1000 in 60 frames makes the position 1000 times the curve value. For quad-in
        // that is 62.5 after 15 frames and 250 after 30.
        RefPtr<ActionEase> ease = createEase(c.type, MoveTo::create(1.0f, Vec2(1000, 0)));
        ASSERT_NE(ease, nullptr);
        EXPECT_FLOAT_EQ(ease->getDuration(), 1.0f);
        node->runAction(ease.get());
        frames(15);
        EXPECT_NEAR(node->getPositionX(), 1000 * c.at25, 1.0);
        frames(15);
        EXPECT_NEAR(node->getPositionX(), 1000 * c.at50, 1.0);
        frames(30);
        EXPECT_EQ(node->getPositionX(), 1000);
        EXPECT_FALSE(running(ease.get()));
    }
    EXPECT_EQ(EaseBackIn::create(nullptr), nullptr);
}

// Playing a curve f backwards needs the curve 1 - f(1 - t). That turns an ease-in into the
// ease-out of the same family and the other way round, while an in-out curve is its own mirror.
TEST_F(ActionTest, EaseReverseUsesTheMirroredCurveOnTheReversedAction) {
    struct Case {
        RefPtr<ActionEase> ease;
        TweenType reversed;
    } cases[] = {
        {EaseSineIn::create(MoveBy::create(1, Vec2(100, 0))), TweenType::SineEaseOut},
        {EaseQuadOut::create(MoveBy::create(1, Vec2(100, 0))), TweenType::QuadEaseIn},
        {EaseBounceInOut::create(MoveBy::create(1, Vec2(100, 0))), TweenType::BounceEaseInOut},
        {EaseElasticIn::create(MoveBy::create(1, Vec2(100, 0))), TweenType::ElasticEaseOut},
    };
    for (const Case& c : cases) {
        RefPtr<ActionEase> rev = c.ease->reverse();
        ASSERT_NE(rev, nullptr);
        // Start where the forward move would have ended, so that the reversed move by -100 leads
        // back to 0.
        node->setPosition(100, 0);
        node->runAction(rev.get());
        frames(15);
        // For the reversed sine-in the curve is sine-out, 0.3827 at a quarter, so the node should
        // be near 100 - 38.27 = 61.73.
        EXPECT_NEAR(node->getPositionX(), 100 - 100 * tweenfunc::tweenTo(0.25f, c.reversed), 0.1);
        frames(45);
        EXPECT_EQ(node->getPositionX(), 0);
    }
    // An absolute move has no reverse, and the wrapper passes that on as null instead of wrapping
    // nothing.
    EXPECT_EQ(EaseSineIn::create(MoveTo::create(1, Vec2()))->reverse(), nullptr);
}

TEST_F(ActionTest, EasedSequenceOvershootsWithItsLastChildAndStillEndsOnce) {
    std::vector<ProbeEvent> log;
    int calls = 0;
    node->runAction(EaseBackOut::create(
        Sequence::create(MoveTo::create(0.5f, Vec2(100, 0)), CallFunc::create([&] { ++calls; }))));
    float maxX = 0;
    // The position is read after each frame because the overshoot lies in the middle of the run
    // and is gone at the end. At frame 15 the curve is at 1.0877, which puts the node near 108.8.
    for (int i = 0; i < 30; ++i) {
        frames(1);
        maxX = std::max(maxX, node->getPositionX());
    }
    EXPECT_GT(maxX, 105);  // back-out passes the end point before settling
    // Progress rises above 1 on the way and comes back to 1 at the end, yet the callback at the
    // end of the sequence must fire only once.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getPositionX(), 100);
}

TEST_F(ActionTest, ReverseOfRelativeActionsUndoesThem) {
    node->setPosition(10, 20);
    node->setScale(2);
    node->setRotation(30);
    node->setColor(Color3B(100, 100, 100));
    // The children last 1 or 0.5 seconds, so the group lasts 1 second. The tint keeps each channel
    // within 0 to 255 (150, 0 and 120), because a clamped channel could not be restored by the
    // reverse.
    RefPtr<Spawn> forward =
        Spawn::create({MoveBy::create(1, Vec2(50, -20)), ScaleBy::create(0.5f, 2, 4),
                       RotateBy::create(1, 400), TintBy::create(0.5f, 50, -100, 20),
                       BezierBy::create(1, {Vec2(0, 100), Vec2(100, 100), Vec2(100, 0)}),
                       CardinalSplineBy::create(1, {Vec2(0, 0), Vec2(20, 30), Vec2(-10, 5)}, 0)});
    node->runAction(forward.get());
    frames(60);
    // The relative moves add up.
    EXPECT_NEAR(node->getPositionX(), 10 + 50 + 100 - 10, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 20 - 20 + 5, 1e-3);
    // Scale-by multiplies: a start of 2 times the Y factor 4 gives 8.
    EXPECT_EQ(node->getScaleY(), 8);
    EXPECT_EQ(node->getColor(), Color3B(150, 0, 120));

    RefPtr<Spawn> back = forward->reverse();
    ASSERT_NE(back, nullptr);
    node->runAction(back.get());
    frames(15);
    // Forward, the scale ran in the first half second, so its mirror belongs in the last half. At
    // 0.25 s it has not begun.
    EXPECT_EQ(node->getScaleY(), 8) << "the shorter child waits so that it ends with the group";
    frames(45);
    EXPECT_NEAR(node->getPositionX(), 10, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 20, 1e-3);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
    EXPECT_FLOAT_EQ(node->getScaleY(), 2);
    EXPECT_FLOAT_EQ(node->getRotation(), 30);
    EXPECT_EQ(node->getColor(), Color3B(100, 100, 100));
}

TEST_F(ActionTest, ReverseAndCloneOfTheOtherKinds) {
    // Sequence: reversed children in reverse order; a child without reverse gives null.
    node->setPosition(0, 0);
    // The length is 0.25 + 0 + 2 * 0.25 + 0.1 = 0.85 s, which is 51 frames. The repeat moves up
    // twice by 5, so the node ends at (10, 10).
    RefPtr<Sequence> seq =
        Sequence::create(MoveBy::create(0.25f, Vec2(10, 0)), Hide::create(),
                         Repeat::create(MoveBy::create(0.25f, Vec2(0, 5)), 2), DelayTime::create(0.1f));
    node->runAction(seq.get());
    frames(51);
    EXPECT_EQ(node->getPosition(), Vec2(10, 10));
    EXPECT_FALSE(node->isVisible());
    RefPtr<Sequence> rev = seq->reverse();
    ASSERT_NE(rev, nullptr);
    EXPECT_FLOAT_EQ(rev->getDuration(), seq->getDuration());
    // The reverse waits first, moves down twice, shows the node in place of hiding it and then
    // moves left.
    node->runAction(rev.get());
    frames(51);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    EXPECT_TRUE(node->isVisible());
    // One child without a reverse makes the whole sequence irreversible.
    EXPECT_EQ(Sequence::create(MoveBy::create(1, Vec2()), MoveTo::create(1, Vec2()))->reverse(), nullptr);

    // A dynamic_cast of null is null, so each of these checks covers both a missing reverse and
    // one of the wrong type.
    EXPECT_NE(dynamic_cast<FadeOut*>(FadeIn::create(1)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<FadeIn*>(FadeOut::create(1)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<Show*>(Hide::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<Hide*>(Show::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<Blink*>(Blink::create(1, 3)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<DelayTime*>(DelayTime::create(1)->reverse()), nullptr);

    // A clone is independent and behaves the same.
    int calls = 0;
    RefPtr<CallFunc> call = CallFunc::create([&] { ++calls; });
    RefPtr<Sequence> twice = Sequence::create(call.get(), call->reverse(), call->clone());
    node->runAction(twice.get());
    // The clone runs beside its source on the same node, so progress shared between the two would
    // show up as a wrong count.
    node->runAction(twice->clone());
    frames(1);
    // Three callbacks in each of two sequences make six. The reverse of a CallFunc therefore calls
    // the same function, and instant children all finish within one frame.
    EXPECT_EQ(calls, 6);
}

}  // namespace actiontest
