// Layouts that once aborted the process inside Chipmunk or moved bodies where their nodes are not: each is a
// fixture in tests/fixtures/hostile, read and run here; the screen goes on and a log line says what was refused.
#include <cmath>
#include <fstream>
#include <sstream>

#include "PhysicsTest.h"
#include "engine/action/ActionTransform.h"

using namespace engine;

namespace {

std::string fixture(const std::string& name) {
    std::ifstream f(std::string(KEL_TEST_FIXTURES) + "/hostile/" + name);
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_FALSE(s.str().empty()) << name;
    return s.str();
}

bool finite(const Vec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

TEST_F(PhysicsTest, NegativeFrictionAndRestitutionCountAsZero) {
    run(fixture("negative-friction.kel"));
    frames(30);
    const PhysicsShape* shape = body("ball")->getShapes().at(0).get();
    EXPECT_EQ(shape->getMaterial().friction, 0.f);
    EXPECT_EQ(shape->getMaterial().restitution, 0.f);
    EXPECT_EQ(shape->getMaterial().density, 1.f);
    EXPECT_TRUE(loggedContaining("friction -0.5 refused"));
    EXPECT_TRUE(loggedContaining("restitution -0.25 refused"));
    EXPECT_LT(node("ball")->getPositionY(), 300.f);  // it falls as any body does
}

TEST_F(PhysicsTest, AMassSumThatOverflowsIsRefused) {
    run(fixture("mass-overflow.kel"));
    frames(30);
    PhysicsBody* heavy = body("heavy");
    float one = heavy->getShapes().at(0)->getMass();
    ASSERT_TRUE(std::isfinite(one));
    EXPECT_EQ(heavy->getMass(), one);
    EXPECT_TRUE(std::isfinite(heavy->getMoment()));
    EXPECT_TRUE(loggedContaining("would make the body's mass too large"));
    EXPECT_TRUE(finite(node("heavy")->getPosition()));
}

TEST_F(PhysicsTest, ABodyTheSimulationLosesIsFrozenWhereItWas) {
    // A spring far too stiff for a box of mass 1 gains energy every step until its numbers overflow.
    run(fixture("stiff-spring.kel"));
    PhysicsBody* box = body("box");
    for (int i = 0; i < 60 * 60 && !box->isFrozen(); ++i)
        frames(1);
    ASSERT_TRUE(box->isFrozen());
    EXPECT_TRUE(loggedContaining("the body of box ran away"));
    EXPECT_FALSE(box->isDynamic());
    Vec2 at = node("box")->getPosition();
    EXPECT_TRUE(finite(at));
    frames(120);  // it stays, and nothing else goes wrong
    EXPECT_EQ(node("box")->getPosition(), at);
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                            [](const std::string& l) { return l.find("ran away") != std::string::npos; }),
              1);
}

TEST_F(PhysicsTest, ABodyFollowsItsAncestorsMoves) {
    run(fixture("moving-parent.kel"));
    frames(1);
    EXPECT_FLOAT_EQ(body("platform")->getPosition().x, 200);
    node("carrier")->setPosition(Vec2(400, 100));
    frames(1);
    EXPECT_FLOAT_EQ(body("platform")->getPosition().x, 600);
    node("carrier")->setRotation(90);  // a quarter turn clockwise about the carrier
    frames(1);
    EXPECT_NEAR(body("platform")->getPosition().x, 400, 1e-3);
    EXPECT_NEAR(body("platform")->getPosition().y, -100, 1e-3);
}

TEST_F(PhysicsTest, OnlyPositiveBodyTagsAreRecorded) {
    run(fixture("tag-zero.kel"));
    EXPECT_EQ(reader->getRefByTag(0), nullptr);
    EXPECT_EQ(reader->getRefByTag(-1), nullptr);
    ASSERT_EQ(world()->getJoints().size(), 1u);
    // The nested pin without "tagA" joins its own parent body.
    EXPECT_EQ(world()->getJoints()[0]->getBodyA(), body("bob"));
    EXPECT_EQ(world()->getJoints()[0]->getBodyB(), body("hook"));
}

TEST_F(PhysicsTest, AStaticBodyMovedByAnActionPushesDynamicBodies) {
    run(fixture("static-push.kel"));
    frames(30);  // the crate settles on the ground
    node("pusher")->runAction(MoveBy::create(2, Vec2(400, 0)));
    frames(150);
    EXPECT_FLOAT_EQ(node("pusher")->getPositionX(), 500);
    EXPECT_FLOAT_EQ(body("pusher")->getPosition().x, 500);
    // The pusher's right side is at 520; the crate (50 wide) is in front of it, not inside or behind.
    EXPECT_GE(node("crate")->getPositionX(), 520 + 25 - 1);
    EXPECT_LT(node("crate")->getPositionY(), 80.f);
}
