// Who keeps what alive: nodes their bodies, bodies their shapes, worlds their joints; and nothing points
// at an object that has gone.
#include "PhysicsTest.h"

using namespace engine;

TEST_F(PhysicsTest, NodeThatGoesTakesItsBodyAndJointsOutOfTheWorld) {
    run(R"(<Scene physicsWorld="true">
        <Node><PhysicsBody tag="1" dynamic="false"/></Node>
        <Node name="bob" positionX="50"><PhysicsBody tag="2"><CircleShape radius="3" density="1"/></PhysicsBody></Node>
        <JointDistance tagA="1" tagB="2" distance="50"/>
      </Scene>)");
    ASSERT_EQ(world()->getJoints().size(), 1u);
    WeakPtr<PhysicsBody> bob(body("bob"));
    WeakPtr<PhysicsJoint> joint(world()->getJoints()[0].get());
    node("bob")->removeFromParent();
    frames(2);
    EXPECT_FALSE(bob);
    EXPECT_FALSE(joint);
    EXPECT_EQ(world()->getBodies().size(), 1u);
    EXPECT_TRUE(world()->getJoints().empty());
}

TEST_F(PhysicsTest, ObjectsHeldElsewhereOutliveTheirOwnersSafely) {
    read(R"(<Scene physicsWorld="true">
        <Node><PhysicsBody tag="1" dynamic="false"/></Node>
        <Node name="bob" positionX="50"><PhysicsBody tag="2"><CircleShape tag="3" radius="3" density="1"/></PhysicsBody></Node>
        <JointPin tag="4" tagA="1" tagB="2"/>
      </Scene>)");
    RefPtr<PhysicsWorld> heldWorld(world());
    RefPtr<PhysicsBody> heldBody(tagged<PhysicsBody>(2));
    RefPtr<PhysicsShape> heldShape(tagged<PhysicsShape>(3));
    RefPtr<PhysicsJoint> heldJoint(tagged<PhysicsJoint>(4));
    reader = nullptr;
    scene = nullptr;
    frames(1);  // the scene and its nodes go
    EXPECT_EQ(heldWorld->getScene(), nullptr);
    EXPECT_TRUE(heldWorld->getBodies().empty());
    EXPECT_TRUE(heldWorld->getJoints().empty());
    heldWorld->step(1);  // a world without a scene steps nothing, harmlessly
    EXPECT_EQ(heldBody->getNode(), nullptr);
    EXPECT_EQ(heldBody->getWorld(), nullptr);
    EXPECT_EQ(heldShape->getBody(), heldBody.get());
    // Body A went with its node: the joint joins nothing any more.
    EXPECT_EQ(heldJoint->getBodyA(), nullptr);
    EXPECT_EQ(heldJoint->getWorld(), nullptr);
    heldBody = nullptr;
    EXPECT_EQ(heldShape->getBody(), nullptr);
}

TEST_F(PhysicsTest, BodiesAndShapesMoveBetweenOwners) {
    run(R"(<Scene physicsWorld="true"><Node name="a"/><Node name="b"/></Scene>)");
    RefPtr<PhysicsBody> first(PhysicsBody::create());
    PhysicsShape* shape = PhysicsShape::createCircle(4, {1, 0, 0}, Vec2());
    first->addShape(shape);
    node("a")->setPhysicsBody(first.get());
    world()->addBody(first.get());
    EXPECT_EQ(world()->getBodies().size(), 1u);
    PhysicsBody* second = PhysicsBody::create();
    node("b")->setPhysicsBody(second);
    world()->addBody(second);
    second->addShape(shape, false);
    EXPECT_EQ(shape->getBody(), second);
    EXPECT_TRUE(first->getShapes().empty());
    // A body given to another node leaves the first one.
    node("b")->setPhysicsBody(first.get());
    EXPECT_EQ(node("a")->getPhysicsBody(), nullptr);
    EXPECT_EQ(first->getNode(), node("b"));
    EXPECT_EQ(second->getWorld(), nullptr);  // replaced on "b", it left the world
    node("b")->setPhysicsBody(second);
    world()->addBody(second);
    // The node's new body replaces the old, which leaves the world.
    node("a")->setPhysicsBody(PhysicsBody::create());
    EXPECT_EQ(first->getWorld(), nullptr);
    EXPECT_EQ(world()->getBodies(), std::vector<PhysicsBody*>{second});
    frames(10);
    EXPECT_LT(node("b")->getPositionY(), 0);
}

TEST_F(PhysicsTest, BodyCanTurnStaticAndDynamicAgain) {
    run(R"(<Scene physicsWorld="true"><Node name="n" positionY="300"><PhysicsBody velocityX="30">
           <CircleShape radius="4" density="1"/></PhysicsBody></Node></Scene>)");
    PhysicsBody* b = body("n");
    float mass = b->getMass();
    b->setDynamic(false);
    EXPECT_EQ(b->getVelocity(), Vec2());
    frames(10);
    EXPECT_EQ(node("n")->getPosition(), Vec2(0, 300));
    b->setDynamic(true);
    EXPECT_EQ(b->getMass(), mass);
    frames(10);
    EXPECT_LT(node("n")->getPositionY(), 300);
    EXPECT_TRUE(std::isfinite(node("n")->getPositionY()));
    b->setMass(-1);
    b->setMoment(0);
    EXPECT_EQ(b->getMass(), mass);
    EXPECT_TRUE(loggedContaining("mass -1 refused"));
}

TEST_F(PhysicsTest, BodyOffTheStageIsNotSimulatedUntilItsNodeComesBack) {
    run(R"(<Scene physicsWorld="true">
        <Node positionY="100"><PhysicsBody tag="1" dynamic="false"><EdgeSegmentShape fromX="0" toX="960"/>
          </PhysicsBody></Node>
        <Node name="ball" positionX="100" positionY="300"><PhysicsBody tag="2"><CircleShape radius="10" density="1"/>
          </PhysicsBody></Node>
        <JointDistance tagA="1" tagB="2" distance="150"/>
      </Scene>)");
    RefPtr<Node> ball(node("ball"));
    frames(10);
    float y = ball->getPositionY();
    ball->removeFromParent();
    frames(120);
    // Neither fallen nor left in the way of others.
    EXPECT_EQ(ball->getPositionY(), y);
    EXPECT_EQ(ball->getPhysicsBody()->getWorld(), world());
    ball->setPosition(Vec2(400, 400));
    scene->addChild(ball.get());
    frames(1);
    // Back where its node is, and its joint pulls again.
    EXPECT_NEAR(ball->getPhysicsBody()->getPosition().x, 400, 5);
    EXPECT_EQ(world()->getJoints().size(), 1u);
    frames(120);
    EXPECT_LT((ball->getPosition() - Vec2(0, 100)).length(), 160);
}
