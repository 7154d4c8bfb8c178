/*
 * Checks scene nodes for lifetime, enter and exit order, child sorting, opacity, coordinates and
 * components. A created node starts with a reference held by the autorelease pool, which the end
 * of a frame drops, so tests keep a node in a RefPtr or under a parent that is held. Enter and
 * exit hooks fire as a subtree joins or leaves the running scene, and they write to the fixture's
 * trace or to local counters.
 */
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {
// Writes tagged enter and exit marks into a vector it does not own. The vector must outlive the
// time on stage of any node that carries the component, because leaving writes to it as well.
struct Recorder : Component {
    std::vector<std::string>* log;
    std::string tag;
    Recorder(std::vector<std::string>* l, std::string t) : log(l), tag(std::move(t)) {}
    void onEnter() override { log->push_back(tag + ".enter"); }
    void onExit() override { log->push_back(tag + ".exit"); }
};
}  // namespace

TEST_F(EngineTest, AutoreleasedObjectsDieAtEndOfFrameUnlessRetained) {
    RefPtr<Node> kept = Node::create();
    Node* loose = Node::create();
    // One reference belongs to the pool and one to kept. The frame drops the pool's share, which
    // leaves 1 here and destroys loose, whose pointer is afterwards used only as a key for the
    // lookup.
    EXPECT_EQ(kept->getReferenceCount(), 2u);
    EXPECT_TRUE(AutoreleasePool::getInstance()->contains(loose));
    frames(1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_FALSE(AutoreleasePool::getInstance()->contains(loose));
}

TEST_F(EngineTest, DefaultsMatchThePlainNode) {
    RefPtr<Node> n = Node::create();
    EXPECT_EQ(n->getPosition(), Vec2(0, 0));
    EXPECT_EQ(n->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(n->getContentSize(), Size(0, 0));
    EXPECT_EQ(n->getOpacity(), 255);
    EXPECT_EQ(n->getColor(), Color3B::WHITE);
    EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(n->getTag(), Node::INVALID_TAG);
}

// Exit runs in the same order as enter, not in reverse: own callback, components in the order they
// were added, then children. Exit also happens inside removeFromParent, with no frame needed.
TEST_F(EngineTest, EnterRunsOwnCallbackThenComponentsThenChildren) {
    auto& log = trace;
    RefPtr<Scene> scene = Scene::create();
    Node* root = Node::create();
    Node* child = Node::create();
    root->setOnEnterCallback([&] { log.push_back("root.callback"); });
    root->setOnExitCallback([&] { log.push_back("root.exitCallback"); });
    child->setOnEnterCallback([&] { log.push_back("child.callback"); });
    child->setOnExitCallback([&] { log.push_back("child.exitCallback"); });
    // The temporary RefPtr gives up its reference at the end of the statement, which leaves the
    // node as the component's owner.
    root->addComponent(adopt(new Recorder(&log, "a")).get());
    root->addComponent(adopt(new Recorder(&log, "b")).get());
    root->addChild(child);
    scene->addChild(root);
    Director::getInstance()->runWithScene(scene.get());
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"root.callback", "a.enter", "b.enter", "child.callback"}));
    log.clear();
    root->removeFromParent();
    EXPECT_EQ(log, (std::vector<std::string>{"root.exitCallback", "a.exit", "b.exit", "child.exitCallback"}));
}

// While root is entering its children, early adds late to it. Both the add and the running walk
// over the children could enter late, so a count of 1 shows that it happens once. On the way out,
// early removes late in the middle of the walk, and late must still exit exactly once.
TEST_F(EngineTest, ChildrenAddedOrRemovedDuringEnterAndExitRunOnce) {
    RefPtr<Scene> scene = Scene::create();
    Director::getInstance()->runWithScene(scene.get());
    frames(1);
    int enters = 0, exits = 0;
    RefPtr<Node> root = Node::create();
    RefPtr<Node> late = Node::create();
    late->setOnEnterCallback([&] { ++enters; });
    late->setOnExitCallback([&] { ++exits; });
    RefPtr<Node> early = Node::create();
    root->addChild(early.get());
    early->setOnEnterCallback([&] { root->addChild(late.get()); });
    early->setOnExitCallback([&] { late->removeFromParent(); });
    scene->addChild(root.get());
    EXPECT_EQ(enters, 1);
    EXPECT_TRUE(late->isRunning());
    root->removeFromParent();
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(late->isRunning());
}

// Root still counts as running while its children exit, so late is entered as soon as it is added.
// The same exit pass must then reach it too, otherwise it would stay running under a parent that
// has left the stage.
TEST_F(EngineTest, ChildAddedBySiblingDuringExitLeavesWithTheOthers) {
    RefPtr<Scene> scene = Scene::create();
    Director::getInstance()->runWithScene(scene.get());
    frames(1);
    int enters = 0, exits = 0;
    RefPtr<Node> root = Node::create();
    RefPtr<Node> sibling = Node::create();
    RefPtr<Node> late = Node::create();
    late->setOnEnterCallback([&] { ++enters; });
    late->setOnExitCallback([&] { ++exits; });
    root->addChild(sibling.get());
    sibling->setOnExitCallback([&] { root->addChild(late.get()); });
    scene->addChild(root.get());
    root->removeFromParent();
    EXPECT_FALSE(late->isRunning());
    EXPECT_EQ(late->getParent(), root.get());
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
}

// The z orders 2, 1, 2 give b, a, c, with a before c because it was added first. Raising b to 5
// moves it to the end.
TEST_F(EngineTest, ChildrenSortByZOrderThenInsertion) {
    RefPtr<Node> p = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    p->addChild(a, 2);
    p->addChild(b, 1);
    p->addChild(c, 2);
    EXPECT_EQ(p->getChildren(), (std::vector<Node*>{b, a, c}));
    b->setLocalZOrder(5);
    EXPECT_EQ(p->getChildren(), (std::vector<Node*>{a, c, b}));
    // Untagged nodes carry INVALID_TAG as an ordinary value, so the search returns the first child
    // in sorted order.
    EXPECT_EQ(p->getChildByTag(Node::INVALID_TAG), a);
}

// The parent's flag decides whether its opacity reaches the children, so it is set on seat and mid
// but not needed on leaf. The displayed value is the product, 255 * 50 / 255 = 50, while leaf's
// own opacity stays 255.
TEST_F(EngineTest, CascadeOpacityDimsTheWholeSubtree) {
    RefPtr<Node> seat = Node::create();
    Node* mid = Node::create();
    Node* leaf = Node::create();
    seat->addChild(mid);
    mid->addChild(leaf);
    seat->setCascadeOpacityEnabled(true);
    mid->setCascadeOpacityEnabled(true);
    seat->setOpacity(50);
    EXPECT_EQ(seat->getOpacity(), 50);
    EXPECT_EQ(mid->getDisplayedOpacity(), 50);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 50);
    EXPECT_EQ(leaf->getOpacity(), 255);
    seat->setOpacity(255);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255);
}

// The anchor sits at (150, 150) in the world, so the corner of the 40x20 content lies at (150 -
// 20, 150 - 10) = (130, 140). After scaling, the right-bottom corner is (40, -20) from the anchor;
// a clockwise quarter turn makes that (-20, -40), which gives (130, 110).
TEST_F(EngineTest, NodeSpaceStartsAtContentCornerWhateverTheAnchor) {
    RefPtr<Node> parent = Node::create();
    parent->setPosition(100, 100);
    Node* n = Node::create();
    parent->addChild(n);
    n->setContentSize(Size(40, 20));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setPosition(50, 50);
    EXPECT_NEAR(n->convertToNodeSpace(Vec2(130, 140)).x, 0, 1e-4);
    EXPECT_NEAR(n->convertToNodeSpace(Vec2(130, 140)).y, 0, 1e-4);
    n->setScale(2);
    n->setRotation(90);                            // clockwise
    Vec2 w = n->convertToWorldSpace(Vec2(40, 0));  // right-bottom corner
    EXPECT_NEAR(w.x, 130, 1e-3);
    EXPECT_NEAR(w.y, 110, 1e-3);
    // The box is in the parent's space, hence the middle at 50 and not 150. The scaled size of
    // 80x40 swaps its sides under the quarter turn.
    Rect box = n->getBoundingBox();
    EXPECT_NEAR(box.size.width, 40, 1e-3);
    EXPECT_NEAR(box.size.height, 80, 1e-3);
    EXPECT_NEAR(box.getMidX(), 50, 1e-3);
}

// Adding the component to b replaces a as its owner, but both nodes keep it in their lists, so it
// logs one enter for each node.
TEST_F(EngineTest, ComponentOwnerIsTheLastNodeAndHooksRunForEach) {
    auto& log = trace;
    RefPtr<Component> c = adopt(new Recorder(&log, "c"));
    RefPtr<Scene> scene = Scene::create();
    Director::getInstance()->runWithScene(scene.get());
    frames(1);
    Node* a = Node::create();
    Node* b = Node::create();
    a->addComponent(c.get());
    b->addComponent(c.get());
    EXPECT_EQ(c->getOwner(), b);
    scene->addChild(a);
    scene->addChild(b);
    EXPECT_EQ(log.size(), 2u);
}
