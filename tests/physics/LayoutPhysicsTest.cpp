// What the physics elements of a layout build: bodies on their nodes and in the world of their scene,
// shapes with their tags, joints between the bodies the tag table names, and what happens without a
// world, a body or a parent.
#include "PhysicsTest.h"

using namespace engine;

namespace {

// The inner text is pasted in as the children of the scene, so it may hold several elements side
// by side, such as nodes followed by the joints that link them. Tests of what happens without a
// world write their own root element instead.
std::string physicsScene(const std::string& inner) {
    return "<Scene physicsWorld=\"true\">" + inner + "</Scene>";
}

// Coordinates cycle with i: x through 0 to 6 and y through 0 to 4, so the points repeat after 35
// (i = 35 gives 0,0 again). Two neighbours still always differ, because x changes at each step.
// With n = 0 the string is empty.
std::string vertices(int n) {
    std::string v;
    for (int i = 0; i < n; ++i)
        v += "<Vertex x=\"" + std::to_string(i % 7) + "\" y=\"" + std::to_string(i % 5) + "\"/>";
    return v;
}

}  // namespace

// The body sits three nodes below the scene, so its world has to be found through the ancestors
// and not from the direct parent. Nearly every attribute has a number of its own, which makes two
// swapped attributes show up as a failure; 0.5 and 0.25 are exact in binary, so the floats can be
// compared with plain equality.
TEST_F(PhysicsTest, BodyJoinsItsNodeAndTheWorldOfTheNearestPhysicsScene) {
    run(physicsScene(
        R"(<Node><Layer><Node name="n"><PhysicsBody tag="3" dynamic="false" rotationEnable="false"
                  moment="40" group="2" categoryBitmask="5" collisionBitmask="6" contactTestBitmask="7"
                  linearDamping="0.5" angularDamping="0.25" velocityLimit="9" angularVelocityLimit="8"/>
                 </Node></Layer></Node>)"));
    PhysicsBody* b = body("n");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getNode(), node("n"));
    EXPECT_EQ(b->getWorld(), world());
    // Comparing the whole list also shows that the body was added once only and that the plain
    // nodes around it added none.
    EXPECT_EQ(world()->getBodies(), std::vector<PhysicsBody*>{b});
    EXPECT_EQ(tagged<PhysicsBody>(3), b);
    EXPECT_FALSE(b->isDynamic());
    EXPECT_FALSE(b->isRotationEnabled());
    EXPECT_EQ(b->getMoment(), 40);
    EXPECT_EQ(b->getGroup(), 2);
    EXPECT_EQ(b->getCategoryBitmask(), 5);
    EXPECT_EQ(b->getCollisionBitmask(), 6);
    EXPECT_EQ(b->getContactTestBitmask(), 7);
    // No attribute in the layout names this flag; it is expected to be on together with the two
    // damping values that were given.
    EXPECT_TRUE(b->isDampingEnabled());
    EXPECT_EQ(b->getLinearDamping(), 0.5f);
    EXPECT_EQ(b->getAngularDamping(), 0.25f);
    EXPECT_EQ(b->getVelocityLimit(), 9);
    EXPECT_EQ(b->getAngularVelocityLimit(), 8);
}

TEST_F(PhysicsTest, SecondBodyReplacesTheFirstWhichLeavesTheWorld) {
    read(physicsScene(R"(<Node name="n"><PhysicsBody tag="1"/><PhysicsBody tag="2"/></Node>)"));
    // The test holds a reference of its own, so the replaced body stays alive for the checks below
    // whoever else lets go of it.
    RefPtr<PhysicsBody> first(tagged<PhysicsBody>(1));
    EXPECT_EQ(body("n"), tagged<PhysicsBody>(2));
    EXPECT_EQ(first->getNode(), nullptr);
    EXPECT_EQ(first->getWorld(), nullptr);
    // One body left in the world means that the first was taken out of its list, beyond having its
    // own world pointer cleared.
    EXPECT_EQ(world()->getBodies().size(), 1u);
}

TEST_F(PhysicsTest, ShapesTakeTheirMaterialTagsAndPoints) {
    run(physicsScene(R"(<Node name="n"><PhysicsBody>
          <CircleShape tag="1" radius="10" offsetX="2" offsetY="3" density="2" restitution="0.5" friction="0.25"/>
          <BoxShape tag="2" width="20" height="10" offsetX="1"/>
          <PolygonShape tag="3" offsetX="10" width="99"><Vertex x="0" y="0"/><Vertex x="4" y="0"/><Label/>
            <Vertex x="0" y="4"/></PolygonShape>
          <EdgeBoxShape tag="4" width="8" height="6"/>
          <EdgePolygonShape tag="5" border="3"><Vertex x="0" y="0"/><Vertex x="5" y="0"/><Vertex x="5" y="5"/>
            </EdgePolygonShape>
          <EdgeChainShape tag="6"><Vertex x="0" y="0"/><Vertex x="1" y="1"/></EdgeChainShape>
          <EdgeSegmentShape tag="7" fromX="1" fromY="2" toX="3" toY="4"/>
          <CircleShape radius="1"/>
        </PhysicsBody></Node>)"));
    PhysicsBody* b = body("n");
    // The eighth shape is the circle without a tag: it belongs to the body like the others, and
    // only the tag table leaves it out. A wrong count ends the test here.
    ASSERT_EQ(b->getShapes().size(), 8u);
    using K = PhysicsShape::Kind;
    auto* circle = tagged<PhysicsShape>(1);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->getKind(), K::Circle);
    EXPECT_EQ(circle->getBody(), b);
    EXPECT_EQ(circle->getRadius(), 10);
    EXPECT_EQ(circle->getOffset(), Vec2(2, 3));
    EXPECT_EQ(circle->getMaterial().density, 2);
    EXPECT_EQ(circle->getMaterial().restitution, 0.5f);
    EXPECT_EQ(circle->getMaterial().friction, 0.25f);
    EXPECT_EQ(tagged<PhysicsShape>(2)->getSize(), Size(20, 10));
    // The offset is added to each vertex, so with offsetX 10 the points (0,0), (4,0), (0,4) become
    // (10,0), (14,0), (10,4). The width of 99 has no effect on a polygon, and the Label between
    // the vertices is passed over without ending the list.
    EXPECT_EQ(tagged<PhysicsShape>(3)->getPoints(), (std::vector<Vec2>{{10, 0}, {14, 0}, {10, 4}}));
    EXPECT_EQ(tagged<PhysicsShape>(4)->getKind(), K::EdgeBox);
    EXPECT_EQ(tagged<PhysicsShape>(4)->getBorder(), 1);  // the default
    EXPECT_EQ(tagged<PhysicsShape>(5)->getBorder(), 3);
    EXPECT_EQ(tagged<PhysicsShape>(5)->getPoints().size(), 3u);
    EXPECT_EQ(tagged<PhysicsShape>(6)->getKind(), K::EdgeChain);
    EXPECT_EQ(tagged<PhysicsShape>(7)->getPoints(), (std::vector<Vec2>{{1, 2}, {3, 4}}));
    // Only circles give the body mass: 2 x pi x 10^2 replaces the default 1, a circle of density 0 adds
    // nothing.
    EXPECT_NEAR(b->getMass(), 2 * 3.14159265f * 100, 0.01f);
    // The moment follows the same rule as the mass: the body's total is that of the first circle
    // alone, with neither a default left in it nor a share from the other seven shapes.
    EXPECT_NEAR(b->getMoment(), circle->getMoment(), 0.01f);
    // Shapes with tag 0 are not recorded.
    EXPECT_EQ(reader->getRefByTag(0), nullptr);
}

// Vertices take precedence over fromX and toX: the 50 and 60 appear in no edge. Each neighbouring
// pair of vertices makes one segment, so n vertices give n - 1 shapes, here 4 and 3.
TEST_F(PhysicsTest, EdgeSegmentWithFourVerticesAddsThreeEdgesUnderConsecutiveTags) {
    run(physicsScene(R"(<Node name="n"><PhysicsBody>
          <EdgeSegmentShape tag="10" fromX="50" toX="60"><Vertex x="0" y="0"/><Vertex x="10" y="0"/>
            <Vertex x="10" y="10"/><Vertex x="0" y="10"/></EdgeSegmentShape>
        </PhysicsBody></Node>)"));
    ASSERT_EQ(body("n")->getShapes().size(), 3u);
    // Edge k runs from vertex k to vertex k + 1. The chain stays open: no edge leads from (0,10)
    // back to (0,0).
    const std::vector<std::vector<Vec2>> edges = {
        {{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 10}}};
    for (int k = 0; k < 3; ++k) {
        auto* edge = tagged<PhysicsShape>(10 + k);
        ASSERT_NE(edge, nullptr) << k;
        EXPECT_EQ(edge, body("n")->getShapes()[k].get());
        // Only the tag table counts upwards (10, 11, 12). The shape itself keeps the tag written
        // in the layout, so getTag cannot be used to tell the segments apart.
        EXPECT_EQ(edge->getTag(), 10);
        EXPECT_EQ(edge->getPoints(), edges[k]);
    }
    // A closing edge would have taken tag 13.
    EXPECT_EQ(reader->getRefByTag(13), nullptr);
}

// Three ways to get no shape: a circle whose parent is a plain node, a polygon with two points and
// a chain with one. Each has a tag, so a shape that was built by mistake would be found in the tag
// table.
TEST_F(PhysicsTest, ShapesWithoutABodyOrEnoughPointsProduceNothing) {
    run(physicsScene(R"(<Node><CircleShape tag="1" radius="3"/></Node>
                 <Node name="n"><PhysicsBody>
                   <PolygonShape tag="2"><Vertex/><Vertex x="1"/></PolygonShape>
                   <EdgeChainShape tag="3"><Vertex/></EdgeChainShape>
                 </PhysicsBody></Node>)"));
    EXPECT_EQ(reader->getRefByTag(1), nullptr);
    EXPECT_EQ(reader->getRefByTag(2), nullptr);
    EXPECT_EQ(reader->getRefByTag(3), nullptr);
    EXPECT_TRUE(body("n")->getShapes().empty());
    // The body and its node survive the refused polygon; the log is where the author of a layout
    // learns why the shape is absent.
    EXPECT_TRUE(loggedContaining("a polygon needs at least 3 points"));
}

// The two shapes sit on either side of the limit: the chain has 1001 vertices and loses one, the
// polygon has exactly 1000 and keeps them all.
TEST_F(PhysicsTest, ShapeKeepsAtMostAThousandPoints) {
    run(physicsScene("<Node name=\"n\"><PhysicsBody><EdgeChainShape tag=\"1\">" + vertices(1001) +
                     "</EdgeChainShape><PolygonShape tag=\"2\">" + vertices(1000) +
                     "</PolygonShape></PhysicsBody></Node>"));
    EXPECT_EQ(tagged<PhysicsShape>(1)->getPoints().size(), 1000u);
    EXPECT_EQ(tagged<PhysicsShape>(2)->getPoints().size(), 1000u);
    EXPECT_TRUE(loggedContaining("EdgeChainShape has more than 1000 vertex points"));
    // Reaching the limit is not exceeding it, so 1000 points must pass without a message.
    EXPECT_FALSE(loggedContaining("PolygonShape has more than"));
}

// The two tags are resolved differently: tag 1 names the sprite, from which the joint goes on to
// the sprite's body, while tag 2 names a body directly. The joint comes after both in the layout
// and stands outside any body.
TEST_F(PhysicsTest, JointPinJoinsTheSpritesBodyAndTheTaggedBody) {
    run(physicsScene(R"(<Sprite tag="1" name="s" positionX="100" positionY="300">
                   <PhysicsBody><CircleShape radius="10" density="1"/></PhysicsBody></Sprite>
                 <Node positionX="200" positionY="300"><PhysicsBody tag="2" dynamic="false"/></Node>
                 <JointPin tag="7" tagA="1" tagB="2" anchorPointX="200" anchorPointY="300"/>)"));
    auto* joint = tagged<PhysicsJoint>(7);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->getKind(), PhysicsJoint::Kind::Pin);
    EXPECT_EQ(joint->getBodyA(), body("s"));
    EXPECT_EQ(joint->getBodyB(), tagged<PhysicsBody>(2));
    EXPECT_EQ(joint->getWorld(), world());
    ASSERT_EQ(world()->getJoints().size(), 1u);
    EXPECT_EQ(world()->getJoints()[0], joint);
    EXPECT_EQ(joint->getAnchor(), Vec2(200, 300));
}

// Joint 10 lies inside body 3 and has no tagA, so it joins that body to body 2. Joint 11 lies
// there too, but its tag 1 names a node without a body: a tag that names something is final, and
// the enclosing body does not stand in. Joint 14 fails on the same node from the B side.
TEST_F(PhysicsTest, JointsResolveTheirBodiesAsTheTagTableSays) {
    run(physicsScene(R"(<Node tag="1" name="bare"/>
                 <Node name="a"><PhysicsBody tag="2"/></Node>
                 <Node name="outer"><PhysicsBody tag="3">
                   <JointGear tag="10" tagB="2" phase="0.5" ratio="2"/>
                   <JointGear tag="11" tagA="1" tagB="2"/>
                   <JointGear tag="12" tagA="3" tagB="99"/>
                   <JointGear tag="13" tagA="2" tagB="2"/>
                 </PhysicsBody></Node>
                 <JointMotor tag="14" tagA="3" tagB="1" rate="2"/>)"));
    // Tag A naming nothing: the enclosing body stands in.
    auto* gear = tagged<PhysicsJoint>(10);
    ASSERT_NE(gear, nullptr);
    EXPECT_EQ(gear->getBodyA(), body("outer"));
    EXPECT_EQ(gear->getBodyB(), body("a"));
    EXPECT_EQ(gear->getPhase(), 0.5f);
    EXPECT_EQ(gear->getRatio(), 2);
    // A node without a body, a tag B naming nothing, one body twice, a bodiless node as B: nothing.
    for (int tag : {11, 12, 13, 14})
        EXPECT_EQ(reader->getRefByTag(tag), nullptr) << tag;
    EXPECT_EQ(world()->getJoints().size(), 1u);
    // The first argument of getBodyA is the fallback for a tag that names nothing, such as 42: a
    // body stands for itself, a node for the body it carries. It does not help with tag 1, which
    // names the bare node. getBodyB has no such argument, so an unknown tag gives null there.
    EXPECT_EQ(reader->getBodyA(nullptr, 1), nullptr);
    EXPECT_EQ(reader->getBodyA(body("a"), 42), body("a"));
    EXPECT_EQ(reader->getBodyA(node("a"), 42), body("a"));
    EXPECT_EQ(reader->getBodyB(42), nullptr);
    EXPECT_EQ(reader->getBodyB(3), body("outer"));
}

// All nine joints link the same pair: a static body and one that gets its mass from a circle, so
// the solver has something it can move.
TEST_F(PhysicsTest, EveryJointKindReadsItsParameters) {
    run(physicsScene(R"(<Node><PhysicsBody tag="1" dynamic="false"/></Node>
                 <Node positionX="30"><PhysicsBody tag="2"><CircleShape radius="2" density="1"/></PhysicsBody></Node>
        <JointDistance tag="20" tagA="1" tagB="2" anchorPointXA="1" anchorPointYA="2" anchorPointXB="3"
            anchorPointYB="4" distance="25.9"/>
        <JointFixed tag="21" tagA="1" tagB="2" anchorPointX="5" anchorPointY="6"/>
        <JointGroove tag="22" tagA="1" tagB="2" grooveXA="-10" grooveYA="0" grooveXB="10" grooveYB="1"
            anchorPointX="7" anchorPointY="8"/>
        <JointLimit tag="23" tagA="1" tagB="2" min="3.7" max="40"/>
        <JointRatchet tag="24" tagA="1" tagB="2" phase="0.1" ratchet="0.2"/>
        <JointRotarySpring tag="25" tagA="1" tagB="2" stiffness="100" damping="3"/>
        <JointSpring tag="26" tagA="1" tagB="2" anchorPointXB="1" stiffness="50" damping="2"/>
        <JointMotor tag="27" tagA="1" tagB="2" rate="1.5"/>
        <JointRotaryLimit tag="28" tagA="1" tagB="2" min="-1" max="2"/>)"));
    using K = PhysicsJoint::Kind;
    auto* d = tagged<PhysicsJoint>(20);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getKind(), K::Distance);
    EXPECT_EQ(d->getAnchorA(), Vec2(1, 2));
    EXPECT_EQ(d->getAnchorB(), Vec2(3, 4));
    EXPECT_EQ(d->getDistance(), 25);  // an integer attribute
    EXPECT_EQ(tagged<PhysicsJoint>(21)->getAnchor(), Vec2(5, 6));
    EXPECT_EQ(tagged<PhysicsJoint>(22)->getGrooveA(), Vec2(-10, 0));
    EXPECT_EQ(tagged<PhysicsJoint>(22)->getGrooveB(), Vec2(10, 1));
    // A groove has a single anchor in the layout, and it belongs to body B; the two groove ends
    // describe the line on the A side.
    EXPECT_EQ(tagged<PhysicsJoint>(22)->getAnchorB(), Vec2(7, 8));
    // The limit's min is read as a whole number like the distance above: 3.7 is cut to 3, not
    // rounded to 4.
    EXPECT_EQ(tagged<PhysicsJoint>(23)->getMin(), 3);
    EXPECT_EQ(tagged<PhysicsJoint>(23)->getMax(), 40);
    EXPECT_EQ(tagged<PhysicsJoint>(24)->getRatchet(), 0.2f);
    EXPECT_EQ(tagged<PhysicsJoint>(25)->getStiffness(), 100);
    EXPECT_EQ(tagged<PhysicsJoint>(26)->getDamping(), 2);
    EXPECT_EQ(tagged<PhysicsJoint>(27)->getRate(), 1.5f);
    EXPECT_EQ(tagged<PhysicsJoint>(28)->getMin(), -1);
    EXPECT_EQ(world()->getJoints().size(), 9u);
    frames(30);  // all of them together solve without trouble
    // A division by zero or an overflow in any of the nine joints would spread into the position
    // of the one body that can move, so checking that position covers them all.
    EXPECT_TRUE(std::isfinite(tagged<PhysicsBody>(2)->getPosition().x));
}

// Run once with a scene that does not ask for physics and once with a plain node as root. In both
// the bodies are still set on their nodes, so code that looks up a node's body finds it, but there
// is no world to step them.
TEST_F(PhysicsTest, BodiesOutsideAPhysicsWorldAreAttachedButNotSimulated) {
    for (const char* root : {"Scene", "Node"}) {
        SCOPED_TRACE(root);
        run(std::string("<") + root + R"(>
               <Node name="a" positionY="300"><PhysicsBody tag="1"><CircleShape radius="5" density="1"/>
                 </PhysicsBody></Node>
               <Node name="b" positionY="300"><PhysicsBody tag="2" velocityX="50"/></Node>
               <JointPin tag="3" tagA="1" tagB="2"/>
             </)" +
            root + ">");
        ASSERT_NE(body("a"), nullptr);
        EXPECT_EQ(body("a")->getNode(), node("a"));
        EXPECT_EQ(body("a")->getWorld(), nullptr);
        // The joint joins nothing, so nothing keeps it and the tag table does not name it.
        EXPECT_EQ(reader->getRefByTag(3), nullptr);
        frames(30);
        // Body b starts with a velocity of 50 and body a has mass, so a simulation step would show
        // in the positions; after 30 frames both nodes are exactly where the layout put them.
        EXPECT_EQ(node("a")->getPositionY(), 300);
        EXPECT_EQ(node("b")->getPosition(), Vec2(0, 300));
    }
}

// The body is itself the root of the layout, so there is no node to carry it. The caller still
// receives the object, but its attributes are not applied: dynamic="false" leaves it dynamic, and
// tag 5 is not recorded.
TEST_F(PhysicsTest, BodyWithoutAParentIsReturnedUnattachedAndUnread) {
    auto* b = dynamic_cast<PhysicsBody*>(run(R"(<PhysicsBody tag="5" dynamic="false"><CircleShape radius="2"/>
                                              </PhysicsBody>)"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getNode(), nullptr);
    EXPECT_TRUE(b->isDynamic());
    EXPECT_EQ(reader->getRefByTag(5), nullptr);
}

TEST_F(PhysicsTest, PhysicsDebugWordsSetTheWorldsDrawing) {
    using W = PhysicsWorld;
    // One word of the attribute and the drawing mask it must produce.
    struct Case {
        const char* word;
        unsigned mask;
    };
    // The words must match exactly, including case: "all" and "Shapes" come close to valid words
    // and still give NONE.
    for (const Case& c :
         {Case{"None", W::NONE}, Case{"Shape", W::SHAPE}, Case{"Joint", W::JOINT},
          Case{"Contact", W::CONTACT}, Case{"All", W::ALL}, Case{"all", W::NONE}, Case{"Shapes", W::NONE}}) {
        SCOPED_TRACE(c.word);
        run(std::string("<Scene physicsWorld=\"true\" physicsDebug=\"") + c.word + "\"/>");
        EXPECT_EQ(world()->getDebugDrawMask(), c.mask);
    }
    // The debug word alone does not create a world; only physicsWorld does.
    run(R"(<Scene physicsDebug="All"/>)");
    EXPECT_EQ(world(), nullptr);
}

TEST_F(PhysicsTest, NonFiniteNumbersAreRefused) {
    run(physicsScene(R"(<Node name="n" positionY="100"><PhysicsBody velocityX="inf" moment="nan">
                 <CircleShape radius="inf" density="1"/></PhysicsBody></Node>)"));
    frames(10);
    EXPECT_TRUE(std::isfinite(node("n")->getPositionX()));
    EXPECT_TRUE(std::isfinite(node("n")->getPositionY()));
    // A refused number reads as 0, so the circle is still built, with radius 0, and the layout
    // goes on loading.
    EXPECT_EQ(body("n")->getShapes()[0]->getRadius(), 0);
    EXPECT_TRUE(loggedContaining("is not a finite number"));
}

// Shapes without area (three equal points, three points on a line, a box without size, a negative
// radius) are combined with joints that have extreme or missing parameters. The first part runs
// with the bodies as loaded, the second after two of them have been set free.
TEST_F(PhysicsTest, DegenerateShapesAndJointsSimulateWithoutHarm) {
    run(physicsScene(R"(<Node positionY="50"><PhysicsBody dynamic="false">
                 <EdgeSegmentShape fromX="0" toX="960" border="-4"/></PhysicsBody></Node>
               <Node name="a" positionX="100" positionY="80"><PhysicsBody tag="1">
                 <PolygonShape density="1"><Vertex x="1" y="1"/><Vertex x="1" y="1"/><Vertex x="1" y="1"/></PolygonShape>
               </PhysicsBody></Node>
               <Node name="b" positionX="200" positionY="80"><PhysicsBody tag="2">
                 <PolygonShape density="1"><Vertex/><Vertex x="5"/><Vertex x="10"/></PolygonShape>
                 <BoxShape/><CircleShape radius="-3" density="1"/>
               </PhysicsBody></Node>
               <Node name="c" positionX="300" positionY="80"><PhysicsBody tag="3">
                 <EdgePolygonShape><Vertex/><Vertex/></EdgePolygonShape></PhysicsBody></Node>
               <Node positionX="400"><PhysicsBody tag="4" dynamic="false"/></Node>
               <Node positionX="500"><PhysicsBody tag="5" dynamic="false"/></Node>
               <Node name="upright" positionX="600" positionY="80"><PhysicsBody tag="6" rotationEnable="false"/></Node>
               <JointPin tagA="4" tagB="5"/>
               <JointRotaryLimit tagA="4" tagB="6" min="1" max="2"/>
               <JointGroove tagA="1" tagB="2"/>
               <JointSpring tagA="2" tagB="3" stiffness="1e30" damping="-5"/>
               <JointRatchet tagA="1" tagB="3" ratchet="0"/>
               <JointGear tagA="2" tagB="3" ratio="0"/>)"));
    // A groove without length, a gear without ratio and a ratchet without step are refused; joints
    // between bodies that cannot move as they pull sit out until one can.
    EXPECT_EQ(world()->getJoints().size(), 3u);
    // Of the six joints these three are refused, each with its own message; the pin, the rotary
    // limit and the spring remain. The groove in the layout gives no coordinates, so its two ends
    // coincide.
    EXPECT_TRUE(loggedContaining("a groove needs two different ends"));
    EXPECT_TRUE(loggedContaining("a gear needs a finite, non-zero ratio"));
    EXPECT_TRUE(loggedContaining("a ratchet needs a non-zero step"));
    frames(60);
    // Until now the pin joined two static bodies and the rotary limit a static body and one that
    // may not turn. Freeing body 5 and the rotation of body 6 gives each joint something to move,
    // so the next 60 frames solve constraints that had been idle.
    tagged<PhysicsBody>(5)->setDynamic(true);
    tagged<PhysicsBody>(6)->setRotationEnable(true);
    frames(60);
    // Nodes b and c hang on the spring with stiffness 1e30, where an overflow would appear first.
    // Rotation is checked as well, since a body with no usable moment can break there while its
    // position stays finite.
    for (const char* name : {"a", "b", "c", "upright"}) {
        EXPECT_TRUE(std::isfinite(node(name)->getPositionX())) << name;
        EXPECT_TRUE(std::isfinite(node(name)->getPositionY())) << name;
        EXPECT_TRUE(std::isfinite(node(name)->getRotation())) << name;
    }
}
