// What each action does to its node: transforms, appearance, paths, frames, progress, camera.
#include <cmath>

#include "ActionTestSupport.h"

using namespace engine;

namespace actiontest {

namespace {
// A display node implementing the interfaces that flip, frame and progress actions drive.
class FakeSprite : public Node, public Flippable, public FrameDisplay, public ProgressTarget {
  public:
    // The new object is handed to the autorelease pool, so a caller that needs it beyond the
    // current frame has to keep it in a RefPtr or in the tree.
    static FakeSprite* create() {
        auto* s = new FakeSprite();
        s->autorelease();
        return s;
    }
    void setFlippedX(bool f) override { flippedX = f; }
    void setFlippedY(bool f) override { flippedY = f; }
    // Appends instead of overwriting, so that a test sees the order of the frames and notices one
    // that is shown twice.
    void setDisplayFrame(Ref* frame) override { shown.push_back(frame); }
    void setPercentage(float p) override { percentage = p; }
    float getPercentage() const override { return percentage; }

    bool flippedX = false, flippedY = false;
    // Bare pointers without ownership: the test must keep the frames alive while it compares them.
    std::vector<Ref*> shown;
    float percentage = 0;
};

// An empty object that stands for a picture; the animation test compares only its identity.
class Frame : public Ref {
  public:
    static Frame* create() {
        auto* f = new Frame();
        f->autorelease();
        return f;
    }
};
}  // namespace

TEST_F(ActionTest, RotateToTakesTheShorterWayAndEndsOnTheGivenAngle) {
    struct Case {
        // The halfway angle shows which way the turn went. From 350 to 10 the short way is +20, so
        // halfway is 360; from 0 to 370 only 10 degrees remain after whole turns, so it is 5. The
        // tie from 0 to 180 goes the negative way, through -90.
        float from, to, halfway;
    } cases[] = {{0, 90, 45},    {350, 10, 360}, {10, 350, 0}, {0, 370, 5},
                 {720, 30, 735}, {0, -90, -45},  {0, 180, -90}};
    for (const Case& c : cases) {
        node->setRotation(c.from);
        node->runAction(RotateTo::create(1, c.to));
        frames(30);
        EXPECT_NEAR(node->getRotation(), c.halfway, 0.01) << c.from << " -> " << c.to;
        frames(30);
        // The last step sets the requested angle itself. The turn from 350 to 10 climbs towards
        // 370, but the node must end on 10.
        EXPECT_EQ(node->getRotation(), c.to);
    }
    // Rotate-by turns the full amount, more than one turn included.
    node->setRotation(0);
    node->runAction(Sequence::create(RotateBy::create(0.5f, 360), RotateBy::create(0.5f, 360)));
    frames(45);
    // After 0.75 s the first turn is complete and the second is half done: 360 + 180. The angle is
    // not folded back into one turn.
    EXPECT_NEAR(node->getRotation(), 540, 0.01);
    frames(15);
    EXPECT_EQ(node->getRotation(), 720);
}

TEST_F(ActionTest, MoveScaleFadeTintReachTheirValues) {
    node->setPosition(10, 10);
    // The scale ends at 0.2 s, before the other children, and its value must hold until the group
    // is done.
    node->runAction(Spawn::create({MoveTo::create(0.5f, Vec2(0.3f, -7)), ScaleTo::create(0.2f, 1.0f, 0.7f),
                                   FadeTo::create(0.5f, 51), TintTo::create(0.5f, 10, 20, 30)}));
    frames(15);
    // Halfway between 10 and 0.3.
    EXPECT_NEAR(node->getPositionX(), 5.15f, 1e-3);
    // Halfway from 255 to 51 is 153, with a margin of 1 for rounding.
    EXPECT_NEAR(node->getOpacity(), 153, 1);
    frames(15);
    // Exact on purpose: start plus difference can miss 0.3f by a rounding error, so the end value
    // has to be the target itself.
    EXPECT_EQ(node->getPosition(), Vec2(0.3f, -7));
    EXPECT_EQ(node->getScaleY(), 0.7f);
    EXPECT_EQ(node->getOpacity(), 51);
    EXPECT_EQ(node->getColor(), Color3B(10, 20, 30));

    // Two MoveBy actions on one node combine.
    node->setPosition(0, 0);
    // Each move must add only its own share to the current position. If each wrote its start plus
    // its progress, the later one would erase the other and the node would end at (0, 10) or (10,
    // 0).
    node->runAction(MoveBy::create(0.5f, Vec2(10, 0)));
    node->runAction(MoveBy::create(0.5f, Vec2(0, 10)));
    frames(30);
    EXPECT_NEAR(node->getPositionX(), 10, 1e-4);
    EXPECT_NEAR(node->getPositionY(), 10, 1e-4);

    node->runAction(Sequence::create(FadeOut::create(0.2f), FadeIn::create(0.2f)));
    frames(12);
    EXPECT_EQ(node->getOpacity(), 0);
    frames(12);
    // FadeIn goes to full opacity, not back to the 51 that was set before the fade-out.
    EXPECT_EQ(node->getOpacity(), 255);
}

TEST_F(ActionTest, BezierAndSplinePassTheirPoints) {
    // Absolute cubic Bézier: the midpoint is (p0 + 3 c1 + 3 c2 + p3) / 8.
    node->setPosition(0, 0);
    node->runAction(BezierTo::create(1, {Vec2(0, 80), Vec2(80, 80), Vec2(80, 0)}));
    frames(30);
    // By the formula above, x is (0 + 0 + 240 + 80) / 8 = 40 and y is (0 + 240 + 240 + 0) / 8 =
    // 60.
    EXPECT_NEAR(node->getPositionX(), 40, 0.2);
    EXPECT_NEAR(node->getPositionY(), 60, 0.2);
    frames(30);
    EXPECT_EQ(node->getPosition(), Vec2(80, 0));

    // Relative Bézier from another start ends at start + end point.
    node->setPosition(5, 5);
    node->runAction(BezierBy::create(0.5f, {Vec2(0, 80), Vec2(80, 80), Vec2(80, 0)}));
    frames(30);
    EXPECT_EQ(node->getPosition(), Vec2(85, 5));

    // Cardinal spline with tension 0 through four points: each point at the end of its segment.
    const std::vector<Vec2> pts = {Vec2(0, 0), Vec2(30, 60), Vec2(90, 60), Vec2(120, 0)};
    // Tension bends the path between the points but must not move it off them, so the same checks
    // hold for each value.
    for (float tension : {0.0f, 0.5f, 1.0f}) {
        node->setPosition(0, 0);
        // Four points make three segments of 0.5 s, so the second point is due after 30 frames and
        // the last after 90.
        RefPtr<CardinalSplineTo> spline = CardinalSplineTo::create(1.5f, pts, tension);
        EXPECT_EQ(spline->pointAt(1.0f / 3), pts[1]);
        EXPECT_NEAR(spline->pointAt(2.0f / 3).x, 90, 1e-3);
        node->runAction(spline.get());
        frames(30);
        EXPECT_NEAR(node->getPositionX(), 30, 0.01);
        EXPECT_NEAR(node->getPositionY(), 60, 0.01);
        frames(60);
        EXPECT_EQ(node->getPosition(), pts[3]);
    }
    // Tension 1 gives straight segments.
    RefPtr<CardinalSplineTo> straight = CardinalSplineTo::create(1, pts, 1);
    EXPECT_NEAR(straight->pointAt(0.5f).y, 60, 1e-3);
    RefPtr<CardinalSplineTo> curved = CardinalSplineTo::create(1, pts, 0);
    // Halfway lies in the middle segment, whose ends are both at height 60. With tension 0 the
    // slopes at those ends are +30 and -30, which lifts the middle to 60 + 60 / 8 = 67.5.
    EXPECT_GT(curved->pointAt(0.5f).y, 60);

    node->setPosition(100, 100);
    node->runAction(CatmullRomBy::create(1, pts));
    frames(60);
    // Start (100, 100) plus the last point (120, 0).
    EXPECT_EQ(node->getPosition(), Vec2(220, 100));
}

TEST_F(ActionTest, BlinkEndsWithTheVisibilityItStartedWith) {
    // Both starts are needed: an action that simply left the node visible would pass with the
    // first alone.
    for (bool visible : {true, false}) {
        node->setVisible(visible);
        RefPtr<Blink> blink = Blink::create(1.0f, 4);
        node->runAction(blink.get());
        int changes = 0;
        bool last = visible;
        for (int i = 0; i < 60; ++i) {
            frames(1);
            // Each blink takes 15 frames, so sampling once a frame catches both of its switches.
            if (node->isVisible() != last) ++changes;
            last = node->isVisible();
        }
        // Four blinks have about eight switches; the bound of seven allows for one that falls
        // together with the state at the start or end.
        EXPECT_GE(changes, 7) << visible;
        EXPECT_EQ(node->isVisible(), visible);
    }
    // Stopped half-way, the node gets its visibility back too.
    node->setVisible(true);
    RefPtr<Blink> blink = Blink::create(1.0f, 4);
    node->runAction(blink.get());
    // Five frames are about 0.08 s, still in the hidden part of the first 0.25 s blink, so the
    // stop has something to undo.
    frames(5);
    EXPECT_FALSE(node->isVisible());
    node->stopAction(blink.get());
    EXPECT_TRUE(node->isVisible());
}

TEST_F(ActionTest, OrbitCameraTurnsTheCardEdgeOnAtNinetyAndBackAtThreeSixty) {
    node->setContentSize(Size(100, 140));
    node->runAction(OrbitCamera::create(0.5f, 1, 0, 0, 90, 0, 0));
    frames(15);
    // The card turns about its vertical axis, so its width shrinks with the cosine: at 45 degrees
    // 100 becomes about 70.7, while the height stays.
    EXPECT_NEAR(node->getBoundingBox().size.width, 100 * std::cos(degreesToRadians(45)), 1e-2);
    frames(15);
    EXPECT_EQ(node->getCameraAngleZ(), 90);
    EXPECT_NEAR(node->getBoundingBox().size.width, 0, 1e-3);
    EXPECT_NEAR(node->getBoundingBox().size.height, 140, 1e-3);

    // The start angle comes from the action, not from the 90 degrees the node was left at. One
    // frame adds 90 / 30 = 3 degrees, hence 273 below.
    node->runAction(OrbitCamera::create(0.5f, 1, 0, 270, 90, 0, 0));
    frames(1);
    EXPECT_NEAR(node->getBoundingBox().size.width, 100 * std::cos(degreesToRadians(273)), 1e-2);
    frames(14);
    EXPECT_NEAR(node->getCameraAngleZ(), 315, 1e-3);
    frames(15);
    // The angle stays at 360 and is not folded to 0.
    EXPECT_EQ(node->getCameraAngleZ(), 360);
    EXPECT_NEAR(node->getBoundingBox().size.width, 100, 1e-3);

    RefPtr<OrbitCamera> back = OrbitCamera::create(0.5f, 1, 0, 0, 90, 0, 0)->reverse();
    // The reverse starts at the old end, 0 + 90, and turns by the negated amount.
    EXPECT_EQ(back->getAngleZ(), 90);
    EXPECT_EQ(back->getDeltaAngleZ(), -90);
}

TEST_F(ActionTest, InstantNodeActions) {
    RefPtr<FakeSprite> sprite = FakeSprite::create();
    scene->addChild(sprite.get());
    Node* seen = nullptr;
    sprite->runAction(
        Sequence::create({FlipX::create(true), FlipY::create(true), Hide::create(), Place::create(Vec2(3, 4)),
                          CallFuncN::create([&](Node* n) { seen = n; })}));
    // All five children are instant, so a single frame runs the whole sequence.
    frames(1);
    EXPECT_TRUE(sprite->flippedX);
    EXPECT_TRUE(sprite->flippedY);
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_EQ(sprite->getPosition(), Vec2(3, 4));
    EXPECT_EQ(seen, sprite.get());

    // The reverse of a flip sets the opposite value, and the toggle brings back the sprite that
    // was hidden above.
    sprite->runAction(Sequence::create(FlipX::create(true)->reverse(), ToggleVisibility::create()));
    frames(1);
    EXPECT_FALSE(sprite->flippedX);
    EXPECT_TRUE(sprite->isVisible());

    // A plain node ignores flips.
    node->runAction(FlipX::create(true));
    frames(1);

    // Remove-self with clean-up takes the node out of the tree and stops its other actions.
    RefPtr<Node> child = Node::create();
    scene->addChild(child.get());
    child->runAction(MoveBy::create(5, Vec2(100, 0)));
    child->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create()));
    frames(6);
    EXPECT_EQ(child->getParent(), nullptr);
    // The five-second move had barely begun, so a count of zero shows that the removal stopped it.
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, AnimateShowsOneFramePerDelay) {
    RefPtr<FakeSprite> sprite = FakeSprite::create();
    scene->addChild(sprite.get());
    // This vector owns the frames for the whole test, which keeps the bare pointers in shown
    // valid.
    std::vector<RefPtr<Ref>> fr = {Frame::create(), Frame::create(), Frame::create()};
    RefPtr<Animate> anim = Animate::create(fr, 0.1f);
    EXPECT_FLOAT_EQ(anim->getDuration(), 0.3f);
    sprite->runAction(Sequence::create(DelayTime::create(0.5f), anim.get()));
    frames(29);
    EXPECT_TRUE(sprite->shown.empty());
    // The delay ends in frame 30, and the first picture is shown in that same frame, not one
    // later.
    frames(1);
    ASSERT_EQ(sprite->shown.size(), 1u);
    EXPECT_EQ(sprite->shown[0], fr[0].get());
    frames(6);
    ASSERT_EQ(sprite->shown.size(), 2u);
    EXPECT_EQ(sprite->shown[1], fr[1].get());
    frames(6);
    ASSERT_EQ(sprite->shown.size(), 3u);
    EXPECT_EQ(sprite->shown[2], fr[2].get());
    frames(30);
    // Nothing is shown again after the last picture, so the sprite is told only when the frame
    // changes.
    EXPECT_EQ(sprite->shown.size(), 3u);

    sprite->shown.clear();
    sprite->runAction(anim->reverse());
    // 18 frames would do for 0.3 s; the two extra ones leave room for rounding.
    frames(20);
    ASSERT_EQ(sprite->shown.size(), 3u);
    EXPECT_EQ(sprite->shown[0], fr[2].get());
    EXPECT_EQ(sprite->shown[2], fr[0].get());
}

TEST_F(ActionTest, ProgressActionsDriveTheProgressTarget) {
    RefPtr<FakeSprite> ring = FakeSprite::create();
    scene->addChild(ring.get());
    ring->percentage = 20;
    ring->runAction(Sequence::create(ProgressTo::create(1.0f, 100), ProgressFromTo::create(0, 100, 0)));
    frames(30);
    // ProgressTo starts from the current value: halfway from 20 to 100 is 60.
    EXPECT_NEAR(ring->percentage, 60, 0.01);
    frames(29);
    // After 59 frames the value is 20 + 80 * 59 / 60, about 98.7.
    EXPECT_LT(ring->percentage, 100);
    EXPECT_GT(ring->percentage, 95);
    frames(1);
    // The ring reaches 100 and the zero-length action sets it to 0 within the same frame, so 100
    // is not seen from outside.
    EXPECT_EQ(ring->percentage, 0);

    ring->runAction(ProgressFromTo::create(0.5f, 10, 30)->reverse());
    frames(30);
    // Reversed, it runs from 30 down to 10.
    EXPECT_EQ(ring->percentage, 10);
}

}  // namespace actiontest
