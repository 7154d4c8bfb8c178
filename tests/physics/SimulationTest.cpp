// The simulation against the physics it stands for: free fall, rolling and sliding down a slope, joints
// that hold a distance or an angle, and the body settings that change how a body moves.
#include "PhysicsTest.h"

using namespace engine;

namespace {

constexpr float kPi = 3.14159265f;

// Wraps nodes and joints in a scene that has a physics world; in a plain scene the bodies would
// belong to no world and stay still.
std::string physicsScene(const std::string& inner) {
    return "<Scene physicsWorld=\"true\">" + inner + "</Scene>";
}

}  // namespace

TEST_F(PhysicsTest, BodyDroppedFromRestFallsHalfGTSquaredInOneSecond) {
    run(physicsScene(R"(<Node name="box" positionX="100" positionY="500">
                   <PhysicsBody><BoxShape width="10" height="10" density="1"/></PhysicsBody></Node>)"));
    frames(60);
    const float t = 1;
    // The fixed-step integration is off by at most one step's worth of velocity times the time.
    EXPECT_NEAR(500 - node("box")->getPositionY(), kGravity * t * t / 2, kGravity * t * kDt);
    // Under constant gravity the speed is a plain sum, 60 steps of 98 / 60, so only rounding needs
    // a tolerance here, unlike the distance.
    EXPECT_NEAR(body("box")->getVelocity().y, -kGravity * t, 0.01f);
    EXPECT_FLOAT_EQ(node("box")->getPositionX(), 100);
    EXPECT_NEAR(world()->getTime(), 1.0, 1e-6);
}

TEST_F(PhysicsTest, FixedStepsMakeTheFallIndependentOfTheFrameRate) {
    // The same second is cut into 60, 30 and 240 frames, each on a freshly built scene.
    // EXPECT_FLOAT_EQ allows only a few units in the last place, so the steps must match in number
    // and size: a 1/30 s frame has to make two, and four 1/240 s frames have to share one.
    const std::string layout = physicsScene(R"(<Node name="box" positionY="500">
                   <PhysicsBody><CircleShape radius="5" density="1"/></PhysicsBody></Node>)");
    run(layout);
    frames(60);
    float at60 = node("box")->getPositionY();
    run(layout);
    frames(30, 1.0f / 30);
    EXPECT_FLOAT_EQ(node("box")->getPositionY(), at60);
    run(layout);
    frames(240, 1.0f / 240);
    EXPECT_FLOAT_EQ(node("box")->getPositionY(), at60);
}

// A disc rolling without slipping down a slope of angle a accelerates at (2/3) g sin a and turns by the
// distance over its radius; without friction it slides at g sin a and does not turn.
TEST_F(PhysicsTest, BallOnASlopeRollsWithFrictionAndSlidesWithout) {
    struct Case {
        const char* friction;
        float acceleration;  // along the slope, as a fraction of g sin a
        bool rolls;
    };
    const float a = 30 * kPi / 180, r = 20;
    // The slope runs down to the right from (0, 500); the ball touches it at x = 100.
    const Vec2 start(100 + r * std::sin(a), 500 - 100 * std::tan(a) + r * std::cos(a));
    // A solid disc has the moment m r r / 2, so rolling takes up half as much inertia again as
    // sliding: 1 / (1 + 1/2) = 2/3 of the acceleration. With friction 0 nothing turns the disc and
    // the whole of g sin a remains.
    for (const Case& c : {Case{"1", 2.f / 3, true}, Case{"0", 1.f, false}}) {
        SCOPED_TRACE(c.friction);
        char layout[1024];
        // The border of 0 keeps the surface on the line that the start was computed from. Both
        // shapes get the case's friction. The far end lies at 500 - 900 tan a, about -19.6, well
        // beyond where the ball gets in a second.
        std::snprintf(layout, sizeof layout, R"(<Scene physicsWorld="true">
              <Node><PhysicsBody dynamic="false"><EdgeSegmentShape fromX="0" fromY="500" toX="900"
                  toY="%g" border="0" friction="%s"/></PhysicsBody></Node>
              <Node name="ball" positionX="%g" positionY="%g">
                <PhysicsBody><CircleShape radius="%g" density="1" friction="%s"/></PhysicsBody></Node>
            </Scene>)",
                      500 - 900 * std::tan(a), c.friction, start.x, start.y, r, c.friction);
        run(layout);
        frames(60);
        Vec2 moved = node("ball")->getPosition() - start;
        // Splits the movement into its part down the slope, direction (cos a, -sin a), and its
        // part along the normal (sin a, cos a). The second shows sinking in or lifting off.
        float along = moved.x * std::cos(a) - moved.y * std::sin(a);
        float across = moved.x * std::sin(a) + moved.y * std::cos(a);
        // Half the acceleration times one second squared: about 16.3 points when rolling and 24.5
        // when sliding.
        float expected = c.acceleration * kGravity * std::sin(a) / 2;
        EXPECT_NEAR(along, expected, 0.05f * expected);
        EXPECT_NEAR(across, 0, 0.5f);                                      // stays on the slope
        // The angle in radians times the radius is the length rolled off the rim, which equals the
        // distance travelled when nothing slips: 16.3 points are about 0.82 radians, or 47
        // degrees.
        float turned = degreesToRadians(node("ball")->getRotation()) * r;  // clockwise, rolling right
        if (c.rolls) {
            EXPECT_NEAR(turned, along, 0.05f * along);
        } else {
            EXPECT_NEAR(turned, 0, 0.01f);
        }
    }
}

TEST_F(PhysicsTest, DistanceJointKeepsThePendulumAtItsLength) {
    run(physicsScene(R"(<Node positionX="480" positionY="600"><PhysicsBody tag="1" dynamic="false"/></Node>
                 <Node name="bob" positionX="600" positionY="600">
                   <PhysicsBody tag="2"><CircleShape radius="10" density="1"/></PhysicsBody></Node>
                 <JointDistance tagA="1" tagB="2" distance="120"/>)"));
    // The bob starts level with the pivot and 120 to its right, so 480 is the lowest it can hang.
    // A quarter swing from there takes about two seconds, the length of the loop.
    float lowest = 600;
    for (int i = 0; i < 120; ++i) {
        frames(1);
        Vec2 d = node("bob")->getPosition() - Vec2(480, 600);
        // The length is checked after each frame, since a joint that stretched in mid-swing could
        // look right again at the end. The assertion stops at the first bad frame and names it.
        ASSERT_NEAR(d.length(), 120, 0.5f) << "frame " << i;
        lowest = std::min(lowest, node("bob")->getPositionY());
    }
    EXPECT_LT(lowest, 500);  // it swung down through the arc
}

TEST_F(PhysicsTest, DistanceJointWithoutDistancePullsTheAnchorsTogether) {
    run(physicsScene(R"(<Node positionX="100" positionY="300"><PhysicsBody tag="1" dynamic="false"/></Node>
                 <Node name="b" positionX="200" positionY="300">
                   <PhysicsBody tag="2"><CircleShape radius="10" density="1"/></PhysicsBody></Node>
                 <JointDistance tag="5" tagA="1" tagB="2"/>)"));
    // The world has only seen a frame of zero length, so nothing has fallen yet. Without gravity
    // the joint alone moves the body, and its final place tells what the joint did.
    world()->setGravity(Vec2());
    auto* joint = tagged<PhysicsJoint>(5);
    // tagged gives null for an unknown tag or another type, so this must stop the test before the
    // joint is used.
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->getDistance(), 0);
    frames(60);  // joints correct their error over time, not at once
    EXPECT_LT((node("b")->getPosition() - Vec2(100, 300)).length(), 1.0f);
}

TEST_F(PhysicsTest, RotaryLimitKeepsTheRelativeAngleWithinItsBounds) {
    run(physicsScene(R"(<Node positionX="300" positionY="300"><PhysicsBody tag="1" dynamic="false"/></Node>
                 <Node name="wheel" positionX="300" positionY="300">
                   <PhysicsBody tag="2" angularVelocity="5"><CircleShape radius="20" density="1"/></PhysicsBody></Node>
                 <JointRotaryLimit tagA="1" tagB="2" min="-0.5" max="0.5"/>)"));
    // Gravity would carry the wheel away from the fixed body; without it only the turning is left
    // to watch.
    world()->setGravity(Vec2());
    float widest = 0;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        // The first body is static and unturned, so the wheel's own angle is the relative one. At
        // 5 radians per second it meets the limit of 0.5 after about six frames, and the bounds
        // allow 0.02 of overshoot.
        float angle = body("wheel")->getAngle();
        ASSERT_GE(angle, -0.5f - 0.02f);
        ASSERT_LE(angle, 0.5f + 0.02f);
        widest = std::max(widest, std::fabs(angle));
    }
    EXPECT_GT(widest, 0.45f);  // it reached the limit (free, it would have turned 5 radians)
}

TEST_F(PhysicsTest, PinJointHoldsTheBodyAtItsDistanceFromThePivot) {
    // tagA names the sprite and not its body, which has no tag, so the joint has to reach the body
    // through its node. The anchor is the second node's position, 100 points from the sprite, and
    // that is the length to be held.
    run(physicsScene(R"(<Sprite tag="1" name="s" positionX="100" positionY="300">
                   <PhysicsBody><CircleShape radius="10" density="1"/></PhysicsBody></Sprite>
                 <Node positionX="200" positionY="300"><PhysicsBody tag="2" dynamic="false"/></Node>
                 <JointPin tag="7" tagA="1" tagB="2" anchorPointX="200" anchorPointY="300"/>)"));
    // In 45 frames, 0.75 s, the body drops well over 20 points, so the limit of 290 is passed with
    // room to spare.
    frames(45);
    EXPECT_NEAR((node("s")->getPosition() - Vec2(200, 300)).length(), 100, 0.5f);
    EXPECT_LT(node("s")->getPositionY(), 290);  // swinging down about the pivot
}

TEST_F(PhysicsTest, StaticBodiesTakeNoVelocityAndDynamicOnesDo) {
    run(physicsScene(R"(<Node name="still" positionX="100" positionY="300">
                   <PhysicsBody dynamic="false" velocityX="100" angularVelocity="3" forceX="500"/></Node>
                 <Node name="moving" positionX="100" positionY="300">
                   <PhysicsBody velocityX="100"><CircleShape radius="5" density="1"/></PhysicsBody></Node>)"));
    // Read before time has moved, so this is what the layout's attributes left behind and not the
    // result of a step.
    EXPECT_EQ(body("still")->getVelocity(), Vec2());
    EXPECT_EQ(body("still")->getAngularVelocity(), 0);
    EXPECT_EQ(body("moving")->getVelocity(), Vec2(100, 0));
    // Half a second at 100 points per second takes the moving body from 100 to 150. The still one
    // has no shape, so the two cannot collide although they start at the same place.
    frames(30);
    EXPECT_EQ(node("still")->getPosition(), Vec2(100, 300));
    EXPECT_NEAR(node("moving")->getPositionX(), 150, 2);
}

TEST_F(PhysicsTest, ForceActsForOneStepOnly) {
    // Mass 1 (a box adds none): 60 units of force for one 1/60 s step give 1 point per second.
    run(physicsScene(
        R"(<Node name="b" positionY="300"><PhysicsBody forceX="60"><BoxShape width="4" height="4"/>
                 </PhysicsBody></Node>)"));
    frames(30);
    // A force that stayed on through all 30 steps would give 30 here instead of 1.
    EXPECT_NEAR(body("b")->getVelocity().x, 1, 1e-4);
}

TEST_F(PhysicsTest, DampingAndSpeedLimitsSlowTheFall) {
    // None of these bodies has a shape, so they can share a position without touching and each
    // shows its own setting alone.
    run(physicsScene(R"(<Node name="free" positionY="600"><PhysicsBody/></Node>
                 <Node name="damped" positionY="600"><PhysicsBody linearDamping="2"/></Node>
                 <Node name="limited" positionY="600"><PhysicsBody velocityLimit="30"/></Node>
                 <Node name="spinning"><PhysicsBody angularVelocity="10" angularDamping="1" rotationEnable="true"/></Node>
                 <Node name="capped"><PhysicsBody angularVelocity="10" angularVelocityLimit="2"/></Node>)"));
    frames(60);
    float free = -body("free")->getVelocity().y;
    EXPECT_NEAR(free, kGravity, 0.01f);
    // A damping of 2 gives about 98 / 2 x (1 - e^-2) = 42 after one second, well under the limit
    // of 58.8.
    EXPECT_LT(-body("damped")->getVelocity().y, free * 0.6f);
    EXPECT_NEAR(-body("limited")->getVelocity().y, 30, 1e-3);
    // A damping of 1 leaves about 10 / e = 3.7 of the spin after one second; the limit is 5.
    EXPECT_LT(body("spinning")->getAngularVelocity(), 10 * 0.5f);
    EXPECT_NEAR(body("capped")->getAngularVelocity(), 2, 1e-4);
}

TEST_F(PhysicsTest, RotationDisabledKeepsTheBodyUpright) {
    run(physicsScene(R"(<Node name="n" rotation="15"><PhysicsBody rotationEnable="false" angularVelocity="4">
                 <CircleShape radius="5" density="1"/></PhysicsBody></Node>)"));
    // The angular velocity of 4 would turn the body 2 radians in this half second. The node has to
    // keep the 15 degrees it started with, so the body must take that angle over and not go back
    // to 0.
    frames(30);
    EXPECT_FLOAT_EQ(node("n")->getRotation(), 15);
    EXPECT_EQ(body("n")->getAngularVelocity(), 0);
}

TEST_F(PhysicsTest, RestingBodyStaysUntilWoken) {
    run(physicsScene(
        R"(<Node name="asleep" positionY="400"><PhysicsBody rest="true"><CircleShape radius="5" density="1"/>
                 </PhysicsBody></Node>
                 <Node name="awake" positionX="100" positionY="400"><PhysicsBody rest="false"><CircleShape radius="5" density="1"/>
                 </PhysicsBody></Node>)"));
    // After one second the awake body has fallen about 49 points, to 351. The two are 100 apart,
    // so it cannot wake the sleeper by touching it.
    frames(60);
    EXPECT_FLOAT_EQ(node("asleep")->getPositionY(), 400);
    EXPECT_TRUE(body("asleep")->isResting());
    EXPECT_LT(node("awake")->getPositionY(), 360);
    // Once woken, the body falls about 12 points in half a second, to 388, just past the limit of
    // 390.
    body("asleep")->setResting(false);
    frames(30);
    EXPECT_LT(node("asleep")->getPositionY(), 390);
}

// Masks and groups decide whether a falling box lands on the ground or passes through it.
TEST_F(PhysicsTest, CollisionFilteringLetsBodiesThroughOrNot) {
    struct Case {
        const char* attributes;
        bool lands;
    };
    // The ground has category 1 and group 3. A box whose collision mask is 0 or 2 shares no bit
    // with category 1 and passes through; having group 3 in common also lets it through. Group 4
    // differs from the ground's, so the masks decide, and their defaults let the box land.
    for (const Case& c : {Case{"", true}, Case{"collisionBitmask=\"0\"", false},
                          Case{"categoryBitmask=\"2\" collisionBitmask=\"2\"", false},
                          Case{"group=\"3\"", false}, Case{"group=\"4\"", true}}) {
        SCOPED_TRACE(c.attributes);
        run(physicsScene(
            std::string(R"(<Node positionY="100"><PhysicsBody dynamic="false" group="3" categoryBitmask="1">
                       <EdgeSegmentShape fromX="0" toX="960"/></PhysicsBody></Node>
                     <Node name="box" positionX="480" positionY="150"><PhysicsBody )") +
            c.attributes + R"(><CircleShape radius="10" density="1"/></PhysicsBody></Node>)"));
        // In 1.5 s a free fall covers about 110 points, from 150 to 40, clearly below the limit of
        // 60. A box that lands needs only 0.9 s to reach the ground, which leaves time to settle.
        frames(90);
        if (c.lands) {
            EXPECT_NEAR(node("box")->getPositionY(), 110.5f, 1.0f);  // on the edge, half its border thick
        } else {
            EXPECT_LT(node("box")->getPositionY(), 60);
        }
    }
}

TEST_F(PhysicsTest, BodyFollowsItsNodeWithTheOffsets) {
    run(physicsScene(R"(<Node positionX="100" positionY="100" rotation="30">
                   <Node name="n" positionX="50" positionY="0" rotation="10">
                     <PhysicsBody dynamic="false" positionOffsetX="5" positionOffsetY="-5" rotationOffset="20"/>
                   </Node></Node>
                 <Node name="falling" positionX="300" positionY="300">
                   <PhysicsBody positionOffsetX="10"><CircleShape radius="5" density="1"/></PhysicsBody></Node>)"));
    // In the scene the node sits 50 points along a line turned 30 degrees clockwise from (100, 100).
    Vec2 anchor(100 + 50 * std::cos(30 * kPi / 180), 100 - 50 * std::sin(30 * kPi / 180));
    PhysicsBody* b = body("n");
    // The offset is added along the scene's axes, not the node's: (143.3, 75) becomes (148.3, 70),
    // although the node is turned by 40 degrees in all.
    EXPECT_NEAR(b->getPosition().x, anchor.x + 5, 1e-3);
    EXPECT_NEAR(b->getPosition().y, anchor.y - 5, 1e-3);
    // Node rotation counts degrees clockwise and the body's angle radians counter-clockwise, hence
    // the minus sign.
    EXPECT_NEAR(b->getAngle(), -60 * kPi / 180, 1e-5);  // 30 + 10 + 20 degrees clockwise
    // Moved by code, a static body follows at the next step.
    node("n")->setPosition(Vec2(0, 0));
    // The node now sits on its parent's origin, (100, 100), and the body keeps its offset from
    // there.
    frames(1);
    EXPECT_NEAR(b->getPosition().x, 100 + 5, 1e-3);
    EXPECT_NEAR(b->getPosition().y, 100 - 5, 1e-3);

    frames(30);
    // The body is simulated at 300 + 10, and the offset has to come off again when the node
    // follows; otherwise the node would drift by 10 points.
    EXPECT_NEAR(body("falling")->getPosition().x, 310, 1e-3);
    EXPECT_FLOAT_EQ(node("falling")->getPositionX(), 300);
    // A dynamic body moved by code jumps there and keeps its speed.
    float vy = body("falling")->getVelocity().y;
    node("falling")->setPosition(Vec2(500, 500));
    frames(1);
    EXPECT_NEAR(body("falling")->getPosition().x, 510, 1e-3);
    // The speed is about -50 by now, so one step moves the node some 0.8 points. A body that lost
    // its speed in the jump would move only 0.03 and fail the tolerance of 0.05.
    EXPECT_NEAR(node("falling")->getPositionY(), 500 + vy * kDt, 0.05f);
}

TEST_F(PhysicsTest, BodyUnderAParentScaledToNothingLeavesItsNodeAlone) {
    run(physicsScene(R"(<Node name="parent" positionX="100" positionY="300" scaleX="0" scaleY="0">
                   <Node name="n" positionX="10" positionY="10"><PhysicsBody><CircleShape radius="5" density="1"/>
                   </PhysicsBody></Node></Node>)"));
    // A scale of 0 cannot be inverted, so no local position answers to where the body is. The node
    // must keep (10, 10) and not take an infinite or undefined one.
    frames(30);
    EXPECT_EQ(node("n")->getPosition(), Vec2(10, 10));
    node("parent")->setScale(1);
    // With the scale back, the body must drive its node again, from finite numbers: a value
    // spoiled during the first 30 frames would show here.
    frames(30);
    EXPECT_TRUE(std::isfinite(node("n")->getPositionY()));
    EXPECT_LT(node("n")->getPositionY(), 10);
}
