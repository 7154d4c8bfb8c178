/*
 * Checks in what order the event dispatcher calls its listeners, and what happens when listeners,
 * nodes or scenes come and go, even inside a callback. Tests register listeners on nodes or with a
 * fixed priority, send touches, keys or acceleration straight to the dispatcher, and mostly
 * compare a log of callback names with the exact sequence expected. One such comparison shows both
 * who was called and who was passed over. Frames are run by hand between steps, so that creation
 * references are dropped and scene changes are in place before the next event.
 */
#include <functional>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {
// The callbacks hold the log by reference, so it must outlive the listener; name and claim are
// copied. Tests that leave such listeners registered at their end pass the fixture's trace for
// that reason, not a local vector.
EventListenerTouchOneByOne* claimer(std::vector<std::string>& log, const std::string& name, bool claim,
                                    bool swallow) {
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(swallow);
    l->onTouchBegan = [&log, name, claim](Touch*, Event*) {
        log.push_back(name + ".began");
        return claim;
    };
    l->onTouchEnded = [&log, name](Touch*, Event*) { log.push_back(name + ".ended"); };
    return l;
}
}  // namespace

class DispatcherTest : public EngineTest {
  protected:
    // The base set-up comes first because it resets the director and gives it a new view; the
    // scene is started on that. The single frame has the scene running before the test body adds
    // nodes to it.
    void SetUp() override {
        EngineTest::SetUp();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        frames(1);
    }
    // Both halves use touch id 0, so the end belongs to the touch just begun. Only listeners that
    // claimed the beginning hear the end: one logging "x.began" and returning false never logs
    // "x.ended".
    void tap(float x = 10, float y = 10) {
        dispatcher()->dispatchTouch(EventTouch::EventCode::BEGAN, 0, Vec2(x, y));
        dispatcher()->dispatchTouch(EventTouch::EventCode::ENDED, 0, Vec2(x, y));
    }
    EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }
    Scene* scene = nullptr;
};

// Negative fixed priorities run before the scene graph and positive ones after it. fixedLow at -1
// sees the touch but does not claim it, then front (z 2) claims and swallows it, so neither back
// (z 1) nor fixedHigh at 1 is called.
TEST_F(DispatcherTest, FrontMostNodeFirstAndSwallowStops) {
    auto& log = trace;
    Node* back = Node::create();
    Node* front = Node::create();
    scene->addChild(front, 2);
    scene->addChild(back, 1);
    dispatcher()->addEventListenerWithSceneGraphPriority(claimer(log, "back", true, true), back);
    dispatcher()->addEventListenerWithSceneGraphPriority(claimer(log, "front", true, true), front);
    dispatcher()->addEventListenerWithFixedPriority(claimer(log, "fixedLow", false, false), -1);
    dispatcher()->addEventListenerWithFixedPriority(claimer(log, "fixedHigh", false, false), 1);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"fixedLow.began", "front.began", "front.ended"}));
}

// Between siblings of equal z-order the one added later is in front, so b comes before a, and the
// end follows the same order as the beginning.
TEST_F(DispatcherTest, UnswallowedClaimsPropagateAndListenersDieWithNodes) {
    auto& log = trace;
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    dispatcher()->addEventListenerWithSceneGraphPriority(claimer(log, "a", true, false), a);
    dispatcher()->addEventListenerWithSceneGraphPriority(claimer(log, "b", true, false), b);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"b.began", "a.began", "b.ended", "a.ended"}));
    log.clear();
    b->removeFromParent();
    frames(1);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"a.began", "a.ended"}));
}

// A node keeps count of the listeners registered with it, so that freeing it looks only when it has some:
// the count follows removal by hand and a listener moved to another node.
TEST_F(DispatcherTest, FreeingANodeRemovesExactlyItsListeners) {
    std::vector<std::string> log;
    // Counts are compared with this starting value, so the test does not depend on how many
    // listeners are registered beforehand.
    const size_t base = dispatcher()->getListenerCount();
    RefPtr<Node> a(Node::create());
    RefPtr<Node> c(Node::create());
    RefPtr<EventListener> moved(claimer(log, "moved", true, false));
    dispatcher()->addEventListenerWithSceneGraphPriority(moved.get(), a.get());
    dispatcher()->addEventListenerWithSceneGraphPriority(claimer(log, "stays", true, false), a.get());
    dispatcher()->removeEventListener(moved.get());
    dispatcher()->addEventListenerWithSceneGraphPriority(moved.get(), c.get());
    EXPECT_EQ(dispatcher()->getListenerCount(), base + 2);
    // Until the pool is cleared it also holds both nodes, and setting a to null would free
    // nothing.
    AutoreleasePool::getInstance()->clear();  // the nodes are held here alone
    // Frees the first node and with it "stays", taking the count from base + 2 to base + 1.
    // "moved" was on this node earlier but now belongs to c, so it must survive.
    a = nullptr;
    EXPECT_EQ(dispatcher()->getListenerCount(), base + 1);
    EXPECT_EQ(moved->getSceneGraphNode(), c.get());
    c = nullptr;
    EXPECT_EQ(dispatcher()->getListenerCount(), base);
    // The test's own reference keeps the listener object alive after its node is gone, so its
    // state can still be read here.
    EXPECT_FALSE(moved->isRegistered());
}

TEST_F(DispatcherTest, RemovingAListenerDuringDispatchIsSafe) {
    auto& log = trace;
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    auto* la = claimer(log, "a", true, false);
    dispatcher()->addEventListenerWithSceneGraphPriority(la, a);
    auto* lb = EventListenerTouchOneByOne::create();
    lb->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("b.began");
        dispatcher()->removeEventListener(la);
        a->removeFromParent();
        // Returning false leaves the touch unclaimed, so it would go on to a; only the removals
        // above keep "a.began" out of the log.
        return false;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(lb, b);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"b.began"}));
}

TEST_F(DispatcherTest, OffStageNodesGetNoEventsAndKeysStopPropagating) {
    auto& log = trace;
    // Held by the test but never added to the scene, so its listener stays silent although it
    // would claim and swallow the touch.
    RefPtr<Node> off = Node::create();
    dispatcher()->addEventListenerWithSceneGraphPriority(claimer(log, "off", true, true), off.get());
    tap();
    EXPECT_TRUE(log.empty());
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    for (auto pair : {std::make_pair(a, std::string("a")), std::make_pair(b, std::string("b"))}) {
        auto* k = EventListenerKeyboard::create();
        // Copied for the callback, because the pair lives only for one pass of the loop.
        std::string name = pair.second;
        k->onKeyPressed = [&log, name](KeyCode code, Event* e) {
            log.push_back(name + std::to_string(code));
            // b was added last and hears the key first; stopping here leaves "b6" as the whole
            // log, without "a6".
            if (name == "b") e->stopPropagation();
        };
        dispatcher()->addEventListenerWithSceneGraphPriority(k, pair.first);
    }
    dispatcher()->dispatchKeyboard(6, true);
    EXPECT_EQ(log, (std::vector<std::string>{"b6"}));
}

TEST_F(DispatcherTest, NodeOutlivesTheListenerCallbackThatRemovesIt) {
    Node* dialog = Node::create();
    dialog->setName("dialog");
    scene->addChild(dialog);
    std::string nameAfterRemoval;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&, dialog](Touch*, Event*) {
        dialog->removeFromParent();  // drops the last owning reference
        // Reads the node after its last owner let go, which works only if the dispatcher keeps it
        // alive until the callback returns.
        nameAfterRemoval = dialog->getName();
        return true;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, dialog);
    frames(1);  // the creation reference is gone: only the scene holds the node
    tap();
    EXPECT_EQ(nameAfterRemoval, "dialog");
    EXPECT_EQ(scene->getChildByName("dialog"), nullptr);
}

TEST_F(DispatcherTest, KeyAndAccelerationNodesOutliveTheCallbackThatRemovesThem) {
    // Pairs a way to build a listener around a given body with the event that triggers it, so both
    // kinds go through the same steps below.
    struct Case {
        const char* kind;
        std::function<EventListener*(std::function<void()>)> listen;
        std::function<void(EventDispatcher*)> dispatch;
    };
    const Case cases[] = {
        {"keyboard",
         [](std::function<void()> body) {
             auto* l = EventListenerKeyboard::create();
             l->onKeyPressed = [body](KeyCode, Event*) { body(); };
             return static_cast<EventListener*>(l);
         },
         [](EventDispatcher* d) { d->dispatchKeyboard(6, true); }},
        {"acceleration",
         [](std::function<void()> body) {
             auto* l = EventListenerAcceleration::create([body](Acceleration*, Event*) { body(); });
             return static_cast<EventListener*>(l);
         },
         [](EventDispatcher* d) { d->dispatchAcceleration(Acceleration{}); }},
    };
    for (const auto& c : cases) {
        Node* node = Node::create();
        node->setName(c.kind);
        scene->addChild(node);
        std::string nameAfterRemoval;
        dispatcher()->addEventListenerWithSceneGraphPriority(c.listen([&nameAfterRemoval, node] {
            node->removeFromParent();
            nameAfterRemoval = node->getName();
        }),
                                                             node);
        // Without this frame the creation reference would keep the node alive through the
        // callback, and the check would pass whatever the dispatcher did.
        frames(1);  // only the scene holds the node now
        c.dispatch(dispatcher());
        EXPECT_EQ(nameAfterRemoval, c.kind);
        EXPECT_EQ(scene->getChildByName(c.kind), nullptr);
    }
}

// The listener is registered once and not again after the pop: being covered silences it but does
// not remove it.
TEST_F(DispatcherTest, ListenerSleepsUnderAPushedSceneAndWakesOnPop) {
    auto& log = trace;
    dispatcher()->addEventListenerWithSceneGraphPriority(claimer(log, "covered", true, true), scene);
    Director::getInstance()->pushScene(Scene::create());
    frames(1);
    tap();
    EXPECT_TRUE(log.empty());
    Director::getInstance()->popScene();
    frames(1);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"covered.began", "covered.ended"}));
}

// Every listener swallows, so each tap logs only the front-most one, and the three pairs in the
// log show who was in front at each stage: b, then a, then row.
TEST_F(DispatcherTest, FrontMostOrderFollowsTreeChanges) {
    auto& log = trace;
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    dispatcher()->addEventListenerWithSceneGraphPriority(claimer(log, "a", true, true), a);
    dispatcher()->addEventListenerWithSceneGraphPriority(claimer(log, "b", true, true), b);
    tap();
    a->setLocalZOrder(5);  // a now draws last
    tap();
    Node* row = Node::create();
    b->addChild(row);
    b->setLocalZOrder(10);  // b's subtree goes in front; its child before b itself
    dispatcher()->addEventListenerWithSceneGraphPriority(claimer(log, "row", true, true), row);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"b.began", "b.ended", "a.began", "a.ended", "row.began",
                                             "row.ended"}));
}

TEST_F(DispatcherTest, ListenerAddedDuringDispatchWaitsForTheNextEvent) {
    int late = 0;
    RefPtr<EventListenerKeyboard> added = EventListenerKeyboard::create();
    added->onKeyPressed = [&late](KeyCode, Event*) { ++late; };
    Node* n = Node::create();
    scene->addChild(n);
    auto* first = EventListenerKeyboard::create();
    first->onKeyPressed = [this, &added](KeyCode, Event*) {
        // Priority 5 comes after the scene graph, so a listener let into the running pass would
        // still be reached and late would be 1 after the first key.
        dispatcher()->addEventListenerWithFixedPriority(added.get(), 5);
        scene->removeAllChildren();  // removing nodes meanwhile is safe too
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(first, n);
    dispatcher()->dispatchKeyboard(6, true);
    EXPECT_EQ(late, 0);
    // By now n has left the scene, so its listener stays quiet and does not add the other one a
    // second time; the late listener alone counts this key.
    dispatcher()->dispatchKeyboard(6, true);
    EXPECT_EQ(late, 1);
}
