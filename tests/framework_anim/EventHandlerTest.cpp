// Event bindings of layout handlers: touches, keys, widget clicks, animation events, entering and
// leaving the stage, and delayed runs.
#include "AnimTest.h"
#include "engine/event/EventDispatcher.h"
#include "engine/ui/Button.h"
#include "framework/event/KelEventHandler.h"
#include "framework/event/KelKeyCode.h"

namespace {

using engine::EventTouch;

// Feeds touches, keys and frames to layouts and checks that the right handler ran its actions. The
// actions mostly hide a marker node, so visibility shows what fired. Input goes straight to the
// director's dispatcher, while delayed runs and animation ends advance through frames(), 60 of
// them to a second. A few tests build handlers or actions by hand to control when these are bound
// and freed.
class EventHandlers : public AnimTest {
  protected:
    engine::EventDispatcher* input() { return engine::Director::getInstance()->getEventDispatcher(); }
    // Begin and end share the touch id 0 and the point, which makes a complete tap. The touch
    // tests that need a different end point dispatch the two halves themselves.
    void tap(float x, float y) {
        input()->dispatchTouch(EventTouch::EventCode::BEGAN, 0, engine::Vec2(x, y));
        input()->dispatchTouch(EventTouch::EventCode::ENDED, 0, engine::Vec2(x, y));
    }
    void key(int code, bool pressed = true) { input()->dispatchKeyboard(code, pressed); }
    // Reads the node's own flag. A node under a hidden parent still counts as shown here.
    bool shown(const char* name) { return node(name)->isVisible(); }
};

// Two overlapping 100 x 100 nodes; the later one ("front") is in front. Each one's tap hides "markX".
const char* kTouchLayout = R"(<Node width="960" height="640">
    <Node name="markBack"/><Node name="markFront"/><Node name="markOut"/>
    <Node name="back" width="100" height="100">
      <EventHandler event="onTouch" action="hide" target="markBack"/></Node>
    <Node name="front" width="100" height="100" positionX="50">
      <EventHandler event="onTouch" action="hide" target="markFront"/></Node>
    <Node name="panel" visible="false"><Node name="inner" width="50" height="50" positionX="500">
      <EventHandler event="onTouch" action="hide" target="markOut"/></Node></Node>
    </Node>)";

TEST_F(EventHandlers, TouchFiresOnTheFrontNodeAndIsSwallowed) {
    read(kTouchLayout);
    // x = 75 lies in both nodes: "back" covers 0 to 100 and "front" 50 to 150.
    tap(75, 50);
    EXPECT_FALSE(shown("markFront"));
    EXPECT_TRUE(shown("markBack"));
    tap(25, 50);  // only the back node is there
    EXPECT_FALSE(shown("markBack"));
}

TEST_F(EventHandlers, TouchMustEndInsideTheNode) {
    read(kTouchLayout);
    input()->dispatchTouch(EventTouch::EventCode::BEGAN, 0, engine::Vec2(75, 50));
    // The touch begins on "front" but ends far outside it, which cancels the tap.
    input()->dispatchTouch(EventTouch::EventCode::ENDED, 0, engine::Vec2(400, 400));
    EXPECT_TRUE(shown("markFront"));
}

TEST_F(EventHandlers, HiddenNodesDoNotClaimTouches) {
    read(kTouchLayout);
    node("front")->setVisible(false);
    tap(75, 50);  // passes through to the node behind
    EXPECT_TRUE(shown("markFront"));
    EXPECT_FALSE(shown("markBack"));
    // "inner" covers x from 500 to 550 and is visible itself. Its hidden parent is what keeps the
    // touch away.
    tap(525, 25);  // inside a node whose parent is hidden
    EXPECT_TRUE(shown("markOut"));
    node("panel")->setVisible(true);
    tap(525, 25);
    EXPECT_FALSE(shown("markOut"));
}

// Keyboard handlers swallow every key that reaches them; only their own key runs the actions.
TEST_F(EventHandlers, KeysAreMatchedByNameAndSwallowed) {
    read(R"(<Node width="960" height="640"><Node name="m1"/><Node name="m2"/><Node name="m3"/>
        <Node name="back"><EventHandler event="onKeyReleased"><KeyboardEvent name="onKeyReleased" keyCode="KEY_A"/>
          <Action name="hide" target="m1"/></EventHandler></Node>
        <Node name="front"><EventHandler event="onKeyPressed"><KeyboardEvent name="onKeyPressed" keyCode="KEY_BACK"/>
          <Action name="hide" target="m2"/></EventHandler></Node>
        </Node>)");
    // Counts key presses that get past the layout's handlers. It stays 0 as long as they swallow
    // them.
    int later = 0;
    auto* after = engine::EventListenerKeyboard::create();
    after->onKeyPressed = [&](engine::KeyCode, engine::Event*) { ++later; };
    input()->addEventListenerWithFixedPriority(after, 1);

    key(kel::getKeyCode("KEY_A"));         // pressed: swallowed by the front handler
    key(kel::getKeyCode("KEY_A"), false);  // released: swallowed too, before the back handler sees it
    EXPECT_TRUE(shown("m1"));
    EXPECT_TRUE(shown("m2"));
    EXPECT_EQ(later, 0);
    // Both KEY_BACK and KEY_ESCAPE stand for code 6, so this matches the front handler's key.
    key(6);  // the device back key
    EXPECT_FALSE(shown("m2"));
    // Handlers are kept in document order, so index 1 belongs to "front".
    EXPECT_EQ(reader->m_eventHandlers[1]->getKeyName(), "KEY_BACK");
    EXPECT_EQ(reader->m_eventHandlers[1]->getEventName(), "onKeyPressed");

    // Leaving the tree takes the handler's key listener away, so it no longer swallows anything.
    node("front")->removeFromParent();  // the back handler now gets the releases
    key(kel::getKeyCode("KEY_A"), false);
    EXPECT_FALSE(shown("m1"));
}

TEST_F(EventHandlers, KeyHandlerWithoutKeyNameFiresOnlyForCodeZero) {
    // Without a KeyboardEvent child the key name stays empty, and an empty name translates to code
    // 0. That is the code the handler then waits for.
    read(boxLayout(R"(<EventHandler event="onKeyPressed" action="hide"/>)"));
    key(6);
    key(124);
    EXPECT_TRUE(shown("box"));
    key(0);
    EXPECT_FALSE(shown("box"));
}

TEST_F(EventHandlers, KeyboardEventWithoutBothAttributesIsIgnored) {
    // The keyCode attribute is missing, so the element sets no key.
    read(boxLayout(R"(<EventHandler event="onKeyPressed" action="hide"><KeyboardEvent name="onKeyPressed"/>
        </EventHandler>)"));
    EXPECT_EQ(reader->m_eventHandlers[0]->getKeyName(), "");
}

TEST_F(EventHandlers, WidgetClickRunsTheActions) {
    read(boxLayout(""));
    auto* button = engine::ui::Button::create();
    button->setContentSize(engine::Size(80, 40));
    button->setPosition(engine::Vec2(300, 300));
    node("root")->addChild(button);
    // This handler is made by hand and not kept by the reader, so the RefPtr has to hold it for as
    // long as the button should react.
    engine::RefPtr<kel::KelEventHandler> h(kel::KelEventHandler::create());
    // Binding comes before the action is added. That works because the list is consulted at the
    // click.
    h->handleNodeEvent(button, "onWidgetClick");
    auto* action = kel::KelEventAction::create("hide", "box", "", 0);
    // The action looks up its target "box" by name through the reader.
    action->setReader(reader);
    h->addAction(action);
    tap(300, 300);
    EXPECT_FALSE(shown("box"));

    // A plain node cannot be clicked: nothing is bound.
    engine::RefPtr<kel::KelEventHandler> plain(kel::KelEventHandler::create());
    // Target and event name are still recorded, although a plain node offers no click to bind to.
    plain->handleNodeEvent(node("box"), "onWidgetClick");
    EXPECT_EQ(plain->getTarget(), node("box"));
    EXPECT_EQ(plain->getEventName(), "onWidgetClick");
}

TEST_F(EventHandlers, WidgetOutlivingItsHandlerDoesNothing) {
    read(boxLayout(""));
    auto* button = engine::ui::Button::create();
    button->setContentSize(engine::Size(80, 40));
    button->setPosition(engine::Vec2(300, 300));
    node("root")->addChild(button);
    {
        // This reference ends with the block. The one from create() is dropped by the frame below,
        // and after that the button is left without a handler.
        engine::RefPtr<kel::KelEventHandler> h(kel::KelEventHandler::create());
        h->handleNodeEvent(button, "onWidgetClick");
        auto* action = kel::KelEventAction::create("hide", "box", "", 0);
        action->setReader(reader);
        h->addAction(action);
    }
    frames(1);  // the handler is gone
    // The button is still on stage and gets the tap, so its click must cope with the handler being
    // gone.
    tap(300, 300);
    EXPECT_TRUE(shown("box"));
}

TEST_F(EventHandlers, AnimationEventsRunTheirHandlers) {
    read(boxLayout(R"(<Node name="s"/><Node name="e"/><Node name="t"/>
        <Animation name="a" unitTime="0.1" duration="0.5">
          <EventHandler event="onAnimationStart" action="hide" target="s"/>
          <EventHandler event="onAnimationEnd" action="hide" target="e"/>
          <EventHandler event="onAnimationStop" action="hide" target="t"/>
          <Channel type="MoveTo"><KeyFrame index="10" positionX="9" positionY="0"/></Channel></Animation>)"));
    // The handlers sit inside the Animation element, so the animation and not the node is their
    // target.
    EXPECT_EQ(reader->m_eventHandlers[0]->getTarget(), animation("a"));
    // The start event fires inside this call, before any frame has run.
    animation("a")->playAction();
    EXPECT_FALSE(shown("s"));
    EXPECT_TRUE(shown("e"));
    // 30 frames are 0.5 s, the animation's duration. The channel alone would need 10 x 0.1 = 1 s,
    // so the duration decides when the end event comes.
    frames(30);
    EXPECT_FALSE(shown("e"));
    // Running to its end raises the end event but not the stop event.
    EXPECT_FALSE(shown("t"));
}

TEST_F(EventHandlers, AnimationEventOnANodeBindsNothing) {
    read(boxLayout(R"(<EventHandler event="onAnimationEnd" action="hide"/>)"));
    EXPECT_EQ(reader->m_eventHandlers.size(), 1u);  // read, but never fired
}

TEST_F(EventHandlers, EnterAndExitRunThroughTheLayoutRoot) {
    // The tree is read here without being put on stage, so that the state before entering can be
    // checked.
    reader = kel::KelReader::create();
    auto* root = dynamic_cast<engine::Node*>(reader->readFromString(nullptr, R"(<Node name="root">
        <Node name="m"/><EventHandler event="onEnter" action="hide" target="m"/>
        <Node name="n"><EventHandler event="onExit" action="show" target="m"/></Node></Node>)"));
    ASSERT_NE(root, nullptr);
    // Keeps the tree alive after its removal, as "m" is looked up once more at the end.
    engine::RefPtr<engine::Node> keep(root);
    EXPECT_TRUE(node("m")->isVisible());
    scene->addChild(root);
    EXPECT_FALSE(node("m")->isVisible());
    // The exit handler belongs to the child "n", yet removing the root is enough to run it.
    root->removeFromParent();
    EXPECT_TRUE(node("m")->isVisible());
}

TEST_F(EventHandlers, DelayedActionRunsOnceWithTheLatestSource) {
    read(R"(<Node width="960" height="640"><Node name="a"/><Node name="b"/></Node>)");
    frames(1);  // the frame's release pool lets go of the tree's nodes
    // With empty target and params, the source alone decides which node is hidden.
    engine::RefPtr<kel::KelEventAction> action(kel::KelEventAction::create("hide", "", "", 2));
    action->setReader(reader);
    action->doDelayAction(nullptr);  // no source: nothing
    EXPECT_FALSE(action->isPending());
    action->doDelayAction(node("a"));
    frames(60);
    // One second into the wait, a second trigger swaps the source from "a" to "b" but does not
    // restart the clock: the run still comes at frame 120.
    action->doDelayAction(node("b"));
    frames(59);
    EXPECT_TRUE(shown("a"));
    EXPECT_TRUE(shown("b"));
    frames(1);  // 2 s after the first trigger
    EXPECT_TRUE(shown("a"));
    EXPECT_FALSE(shown("b"));
    EXPECT_EQ(countLogged("doAction hide"), 1u);
    // A separate run for the second trigger would have come 2 s after it, at frame 180. These
    // frames go on to 240 and none appears.
    frames(120);
    EXPECT_EQ(countLogged("doAction hide"), 1u);
}

// A pending run does not keep its source: a source that is freed meanwhile runs nothing, one that code
// keeps alive off the tree still gets its verb.
TEST_F(EventHandlers, DelayedRunOfAFreedSourceDoesNothingAndDestroyedActionsNeverRun) {
    read(R"(<Node width="960" height="640"><Node name="a"/><Node name="b"/></Node>)");
    frames(1);  // the frame's release pool lets go of the tree's nodes
    engine::RefPtr<kel::KelEventAction> action(kel::KelEventAction::create("hide", "", "", 1));
    action->setReader(reader);
    // A weak pointer watches the node without keeping it alive, which a RefPtr would.
    engine::WeakPtr<engine::Node> a(node("a"));
    action->doDelayAction(a.get());
    a->removeFromParent();  // freed: nothing else holds it
    EXPECT_TRUE(a.expired());
    frames(60);
    EXPECT_EQ(countLogged("doAction hide"), 0u);
    // The wait has ended although no verb ran, so the action can be triggered again.
    EXPECT_FALSE(action->isPending());

    // This strong reference is the difference from "a": the node leaves the tree but lives on.
    engine::RefPtr<engine::Node> b(node("b"));
    action->doDelayAction(b.get());
    b->removeFromParent();
    frames(60);
    EXPECT_EQ(countLogged("doAction hide"), 1u);
    EXPECT_FALSE(b->isVisible());

    auto* doomed = kel::KelEventAction::create("hide", "", "", 1);
    doomed->setReader(reader);
    // The scene outlives the wait, so just the destruction of the action can prevent this run.
    doomed->doDelayAction(scene);
    frames(1);  // released with the frame's pool
    // Twice the delay of 1 s, so a timer left behind would have fired by now.
    frames(120);
    EXPECT_EQ(countLogged("doAction hide"), 1u);
    EXPECT_TRUE(scene->isVisible());
}

TEST_F(EventHandlers, KeyCodeTable) {
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"KEY_PAUSE", 1},
                 {"KEY_ESCAPE", 6},
                 {"KEY_BACK", 6},
                 {"KEY_BACKSPACE", 7},
                 {"KEY_SHIFT", 12},
                 {"KEY_CTRL", 14},
                 {"KEY_ALT", 16},
                 {"KEY_MENU", 18},
                 {"KEY_KP_DELETE", 46},
                 {"KEY_F1", 47},
                 {"KEY_F12", 58},
                 {"KEY_SPACE", 59},
                 {"KEY_SLASH", 75},
                 {"KEY_0", 76},
                 {"KEY_9", 85},
                 {"KEY_COLON", 86},
                 {"KEY_AT", 92},
                 {"KEY_CAPITAL_A", 93},
                 {"KEY_CAPITAL_Z", 118},
                 {"KEY_LEFT_BRACKET", 119},
                 {"KEY_GRAVE", 123},
                 {"KEY_A", 124},
                 {"KEY_Z", 149},
                 {"KEY_LEFT_BRACE", 150},
                 {"KEY_SEARCH", 158},
                 {"KEY_DPAD_CENTER", 163},
                 {"KEY_ENTER", 164},
                 {"KEY_PLAY", 165},
                 {"key_back", 0},
                 {"KEY_BAK", 0},
                 {"", 0},
                 {"KEY_F13", 0}};
    // Names must match exactly: "key_back" and the misspelt "KEY_BAK" give 0, as do the empty name
    // and names beyond the table such as "KEY_F13". Two names may share a code, as KEY_ESCAPE and
    // KEY_BACK share 6.
    for (const Case& c : cases)
        EXPECT_EQ(kel::getKeyCode(c.name), c.code) << c.name;
    // Code 6 has two names, and the reverse lookup settles on this one.
    EXPECT_STREQ(kel::getKeyName(6), "KEY_ESCAPE");
    EXPECT_STREQ(kel::getKeyName(13), "");  // right shift has no name
}

}  // namespace
