/*
 * Turns an event of a layout object into a run of the handler's action list. handleNodeEvent
 * stores target and event name, then attaches a callback where the event needs one: a dispatcher
 * listener for touches and keys, a callback on the target itself for widget clicks and animations.
 * The callbacks lead to handleActions, which triggers the actions with the stored target as
 * source. They reach the handler by locking a weak token, so one that fires after the handler is
 * gone does nothing.
 */
#include "framework/event/KelEventHandler.h"

#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Node.h"
#include "engine/ui/Widget.h"
#include "framework/animation/KelAnimation.h"
#include "framework/event/KelKeyCode.h"
#include "framework/reader/KelReader.h"

namespace kel {

namespace {

engine::EventDispatcher* dispatcher() {
    return engine::Director::getInstance()->getEventDispatcher();
}

// A node counts as shown only when it and every ancestor are visible: a tap on a node inside a hidden
// panel is not meant for it.
bool isShown(const engine::Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

// The touch is converted to the node's own space, so the rectangle starts at 0,0 wherever the node
// sits and however it is scaled or rotated. With a content size of 100 x 40, the local point (30,
// 10) is inside and (30, 50) is not.
bool containsTouch(const engine::Node* node, const engine::Touch* touch) {
    const engine::Vec2 p = node->convertToNodeSpace(touch->getLocation());
    const engine::Size& s = node->getContentSize();
    return engine::Rect(0, 0, s.width, s.height).containsPoint(p);
}

}  // namespace

KelEventHandler* KelEventHandler::create(const std::string& eventName) {
    auto* h = new KelEventHandler();
    h->m_eventName = eventName;
    h->autorelease();
    return h;
}

KelEventHandler::KelEventHandler() : m_token(std::make_shared<KelEventHandler*>(this)) {}

KelEventHandler::~KelEventHandler() {
    // Callbacks left on a widget or an animation are not removed here; dropping the token is what
    // disarms them.
    m_token.reset();
    unbindListener();
}

void KelEventHandler::unbindListener() {
    if (!m_listener) return;
    dispatcher()->removeEventListener(m_listener.get());
    m_listener = nullptr;
}

// A null action is dropped here, which lets handleActions call through each entry unchecked.
void KelEventHandler::addAction(KelEventAction* action) {
    if (action) m_actions.emplace_back(action);
}

bool KelEventHandler::isEventName(const std::string& event) {
    // The names handleNodeEvent binds, and the two the clean-up node runs.
    static const char* const kNames[] = {"onTouch",         "onKeyPressed",     "onKeyReleased",
                                         "onWidgetClick",   "onAnimationStart", "onAnimationEnd",
                                         "onAnimationStop", "onEnter",          "onExit"};
    for (const char* n : kNames)
        if (event == n) return true;
    return false;
}

void KelEventHandler::handleNodeEvent(engine::Ref* target, const std::string& event) {
    // Stored even when nothing gets bound: "onEnter" and "onExit" handlers still need the target
    // as their source and the name to be found by.
    m_target = target;
    m_eventName = event;
    if (event.empty() || !target) return;
    std::weak_ptr<KelEventHandler*> token = m_token;
    auto* node = dynamic_cast<engine::Node*>(target);
    if (event == "onTouch") {
        if (node) bindTouch(node);
    } else if (event == "onKeyPressed" || event == "onKeyReleased") {
        if (node) bindKeyboard(node, event == "onKeyPressed");
    } else if (event == "onWidgetClick") {
        if (auto* widget = dynamic_cast<engine::ui::Widget*>(target)) {
            widget->addClickEventListener([token](engine::Ref* sender) {
                if (auto self = token.lock()) (*self)->clickEvent(sender);
            });
        }
    } else if (event == "onAnimationStart" || event == "onAnimationEnd" || event == "onAnimationStop") {
        auto* animation = dynamic_cast<KelAnimation*>(target);
        if (!animation) return;
        const std::string wanted =
            event == "onAnimationStart" ? "Start" : (event == "onAnimationEnd" ? "End" : "Stop");
        // The callback filters by name, since it can be told of more than its own event: a handler
        // for "onAnimationEnd" acts on "End" and ignores "Start" and "Stop".
        animation->listeners.push_back([token, wanted](KelAnimation*, const std::string& name) {
            if (name != wanted) return;
            if (auto self = token.lock()) (*self)->handleActions();
        });
    }
    // "onEnter" and "onExit" need no binding: the layout's clean-up node runs them.
}

void KelEventHandler::bindTouch(engine::Node* node) {
    unbindListener();
    std::weak_ptr<KelEventHandler*> token = m_token;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [node](engine::Touch* touch, engine::Event*) {
        return isShown(node) && containsTouch(node, touch);
    };
    // A tap counts only if it is also released over the node; sliding off before lifting the
    // finger runs nothing.
    listener->onTouchEnded = [node, token](engine::Touch* touch, engine::Event*) {
        if (!containsTouch(node, touch)) return;
        if (auto self = token.lock()) (*self)->handleActions();
    };
    m_listener = listener;
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
}

void KelEventHandler::bindKeyboard(engine::Node* node, bool pressed) {
    unbindListener();
    std::weak_ptr<KelEventHandler*> token = m_token;
    auto* listener = engine::EventListenerKeyboard::create();
    // Every key that reaches this listener stops here, whether or not it is the handler's key.
    auto onKey = [token](engine::KeyCode code, engine::Event* event) {
        if (event) event->stopPropagation();
        if (auto self = token.lock()) (*self)->doKeyEvent(code);
    };
    auto swallow = [](engine::KeyCode, engine::Event* event) {
        if (event) event->stopPropagation();
    };
    using KeyFunc = std::function<void(engine::KeyCode, engine::Event*)>;
    // One direction runs the actions and the other is just swallowed. The KeyFunc wrapping is
    // needed because the two lambdas have different types and a conditional needs a common one.
    listener->onKeyPressed = pressed ? KeyFunc(onKey) : KeyFunc(swallow);
    listener->onKeyReleased = pressed ? KeyFunc(swallow) : KeyFunc(onKey);
    m_listener = listener;
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
}

void KelEventHandler::handleActions() {
    engine::Ref* source = m_target.get();
    if (!source) return;
    // An action may tear down the tree (and with it the layout that owns this handler): keep the handler,
    // its source, its actions and their layouts until the list is done.
    engine::RefPtr<KelEventHandler> keep(this);
    engine::RefPtr<engine::Ref> keepSource(source);
    std::vector<engine::RefPtr<KelEventAction>> actions = m_actions;
    std::vector<engine::RefPtr<KelReader>> readers;
    for (auto& a : actions)
        if (a->getReader()) readers.emplace_back(a->getReader());
    for (auto& a : actions)
        a->doDelayAction(source);
}

// The name is looked up at each event, so setKeyName also works after binding. "KEY_BACK" and
// "KEY_ESCAPE" both give 6, so a handler for either answers to both.
void KelEventHandler::doKeyEvent(int code) {
    if (code == getKeyCode(m_keyName)) handleActions();
}

// The sender is ignored; the source is the stored target, as for the other events.
void KelEventHandler::clickEvent(engine::Ref*) {
    handleActions();
}

}  // namespace kel
