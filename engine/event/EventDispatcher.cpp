/*
 * Keeps the registered listeners and live touches, and delivers touch, key, acceleration and
 * custom events to them. A dispatch takes a sorted snapshot of the active listeners, holds
 * references to them and checks each again just before its callback, because an earlier callback
 * may have removed or paused it. Touches go first to one-by-one listeners, which can claim them,
 * and what is not swallowed goes on to the all-at-once listeners. While m_dispatching is nonzero,
 * removal leaves null slots in m_listeners, so loops over that list must skip nulls; the outermost
 * dispatch erases them.
 */
#include "engine/event/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/RefPtr.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"

namespace engine {

namespace {
// Assigns each node its drawing order: children below z 0, the node, then the other children.
void visitOrder(Node* node, std::unordered_map<const Node*, int>& order, int& next) {
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        visitOrder(children[i], order, next);
    order[node] = next++;
    for (; i < children.size(); ++i)
        visitOrder(children[i], order, next);
}
}  // namespace

EventDispatcher::EventDispatcher() = default;

// The dispatcher owns one reference to each listener and the creation reference of each live
// touch.
EventDispatcher::~EventDispatcher() {
    for (EventListener* l : m_listeners)
        if (l) l->release();
    for (auto& kv : m_touches)
        kv.second->release();
}

// A listener can be registered once at a time; a repeated add is ignored, which keeps the retain
// here matched by the single release in removeEventListener. A listener added to a node that is
// not running starts paused and needs resumeEventListenersForTarget before it gets events.
void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node || listener->isRegistered()) return;
    listener->setSceneGraphNode(node);
    // This count lets removeEventListenersForTarget skip the scan for nodes without listeners, so
    // it must change together with the listener's node.
    ++node->m_sceneGraphListeners;
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    listener->setPaused(!node->isRunning());
    listener->retain();
    m_listeners.push_back(listener);
}

// Priority 0 is refused because it marks scene-graph listeners. Negative priorities are served
// before those and positive ones after.
void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener || priority == 0 || listener->isRegistered()) return;
    listener->setSceneGraphNode(nullptr);
    listener->setFixedPriority(priority);
    listener->setRegistered(true);
    listener->setPaused(false);
    listener->retain();
    m_listeners.push_back(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& name,
                                                             std::function<void(EventCustom*)> cb) {
    auto* l = EventListenerCustom::create(name, std::move(cb));
    // Priority 1 places the listener after negative-priority and scene-graph listeners of the same
    // type.
    addEventListenerWithFixedPriority(l, 1);
    return l;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;
    for (auto& slot : m_listeners) {
        if (slot == listener) {
            // The listener's state is cleared and its slot nulled before release(), which may
            // destroy the listener. Clearing the registered flag also makes isActive() reject it
            // in snapshots already taken.
            slot->setRegistered(false);
            if (Node* node = slot->getSceneGraphNode()) --node->m_sceneGraphListeners;
            slot->setSceneGraphNode(nullptr);
            slot = nullptr;
            listener->release();
            break;
        }
    }
    // During a dispatch the null slot stays until the outermost dispatch ends.
    if (!m_dispatching)
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    if (node->m_sceneGraphListeners) {
        // Matches are collected first because removeEventListener may erase from m_listeners and
        // would invalidate this loop.
        std::vector<EventListener*> doomed;
        for (EventListener* l : m_listeners)
            if (l && l->getSceneGraphNode() == node) doomed.push_back(l);
        for (EventListener* l : doomed)
            removeEventListener(l);
    }
    if (recursive)
        for (Node* c : node->getChildren())
            removeEventListenersForTarget(c, true);
}

void EventDispatcher::removeCustomEventListeners(const std::string& name) {
    std::vector<EventListener*> doomed;
    for (EventListener* l : m_listeners)
        if (l && l->getType() == EventListener::Type::CUSTOM &&
            static_cast<EventListenerCustom*>(l)->eventName == name)
            doomed.push_back(l);
    for (EventListener* l : doomed)
        removeEventListener(l);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> doomed;
    for (EventListener* l : m_listeners)
        if (l) doomed.push_back(l);
    for (EventListener* l : doomed)
        removeEventListener(l);
}

// Affects the listeners of this node alone, not those of its children.
void EventDispatcher::pauseEventListenersForTarget(Node* node) {
    for (EventListener* l : m_listeners)
        if (l && l->getSceneGraphNode() == node) l->setPaused(true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* node) {
    for (EventListener* l : m_listeners)
        if (l && l->getSceneGraphNode() == node) l->setPaused(false);
}

// Slots emptied during a dispatch are not counted.
size_t EventDispatcher::getListenerCount() const {
    return size_t(
        std::count_if(m_listeners.begin(), m_listeners.end(), [](EventListener* l) { return l != nullptr; }));
}

// Fixed-priority listeners have no node, so their flags decide alone. A scene-graph listener also
// needs its node to be running, even if its paused flag is off.
bool EventDispatcher::isActive(EventListener* l) const {
    if (!l->isRegistered() || !l->isEnabled() || l->isPaused()) return false;
    Node* n = l->getSceneGraphNode();
    return !n || n->isRunning();
}

// Returns the active listeners of one type in calling order: negative priorities ascending,
// scene-graph listeners from the topmost node down, then positive priorities ascending. Stable
// sorting keeps registration order between equals, including several listeners on one node.
std::vector<EventListener*> EventDispatcher::sortedListeners(EventListener::Type type) {
    std::vector<EventListener*> low, graph, high;
    for (EventListener* l : m_listeners) {
        if (!l || l->getType() != type || !isActive(l)) continue;
        if (l->getSceneGraphNode())
            graph.push_back(l);
        else if (l->getFixedPriority() < 0)
            low.push_back(l);
        else
            high.push_back(l);
    }
    auto byPriority = [](EventListener* a, EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    };
    std::stable_sort(low.begin(), low.end(), byPriority);
    std::stable_sort(high.begin(), high.end(), byPriority);
    if (!graph.empty()) {
        // The order is rebuilt on each call that has scene-graph listeners, by walking the whole
        // running scene, so changes of z order or parent take effect at the next dispatch.
        std::unordered_map<const Node*, int> order;
        int next = 0;
        Scene* running = Director::getInstance()->getRunningScene();
        // Scene-graph listeners are not served while a transition runs.
        if (running && !dynamic_cast<TransitionScene*>(running)) visitOrder(running, order, next);
        std::vector<std::pair<int, EventListener*>> ranked;
        for (EventListener* l : graph) {
            auto it = order.find(l->getSceneGraphNode());
            // Nodes outside the running scene have no number and their listeners are dropped.
            // During a transition the map stays empty, leaving just the fixed-priority listeners.
            if (it != order.end()) ranked.push_back({it->second, l});
        }
        // Descending, because a node drawn later lies on top: with numbers 2 and 5, the listener
        // of node 5 is asked first.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        graph.clear();
        for (auto& r : ranked)
            graph.push_back(r.second);
    }
    std::vector<EventListener*> all;
    all.reserve(low.size() + graph.size() + high.size());
    all.insert(all.end(), low.begin(), low.end());
    all.insert(all.end(), graph.begin(), graph.end());
    all.insert(all.end(), high.begin(), high.end());
    return all;
}

// Runs a touch from BEGAN to ENDED or CANCELLED under its id. The same Touch object serves the
// whole sequence, which lets listeners recognise their claims by pointer.
void EventDispatcher::dispatchTouch(EventTouch::EventCode code, int id, const Vec2& location) {
    if (!m_enabled) return;
    RefPtr<Touch> touch;
    auto found = m_touches.find(id);
    if (code == EventTouch::EventCode::BEGAN) {
        if (found != m_touches.end()) {
            found->second->release();
            m_touches.erase(found);
        }
        Touch* t = new Touch(id, location);
        m_touches[id] = t;  // holds the creation reference
        touch = t;
    } else {
        // Without an earlier BEGAN there is no touch to continue, so the event is ignored.
        if (found == m_touches.end()) return;
        touch = found->second;
        touch->moveTo(location);
    }
    ++m_dispatching;
    EventTouch event(code);
    event.touches.push_back(touch.get());
    std::vector<Touch*> unclaimed;
    dispatchOneByOne(event, touch.get(), unclaimed);
    // This second stage has its own event object, so its current target and stop flag are separate
    // from those of the first stage. Its list is sorted after the first stage has run and
    // therefore reflects listeners added or removed there.
    if (!unclaimed.empty()) {
        EventTouch all(code);
        all.touches = unclaimed;
        std::vector<RefPtr<EventListener>> listeners;
        for (EventListener* l : sortedListeners(EventListener::Type::TOUCH_ALL_AT_ONCE))
            listeners.emplace_back(l);
        for (auto& lp : listeners) {
            auto* l = static_cast<EventListenerTouchAllAtOnce*>(lp.get());
            if (!isActive(l)) continue;
            RefPtr<Node> keepNode(l->getSceneGraphNode());
            all.setCurrentTarget(l->getSceneGraphNode());
            switch (code) {
                case EventTouch::EventCode::BEGAN:
                    if (l->onTouchesBegan) l->onTouchesBegan(all.touches, &all);
                    break;
                case EventTouch::EventCode::MOVED:
                    if (l->onTouchesMoved) l->onTouchesMoved(all.touches, &all);
                    break;
                case EventTouch::EventCode::ENDED:
                    if (l->onTouchesEnded) l->onTouchesEnded(all.touches, &all);
                    break;
                case EventTouch::EventCode::CANCELLED:
                    if (l->onTouchesCancelled) l->onTouchesCancelled(all.touches, &all);
                    break;
            }
            if (all.isStopped()) break;
        }
    }
    --m_dispatching;
    // A callback may dispatch again; the nested call sees a nonzero depth and leaves the erasing
    // to the outer one.
    if (!m_dispatching)
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
    if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED) {
        auto it = m_touches.find(id);
        // A callback may have begun a new touch with the same id. The pointer comparison keeps
        // that newer entry in the table.
        if (it != m_touches.end() && it->second == touch.get()) {
            it->second->release();
            m_touches.erase(it);
        }
    }
}

// On BEGAN, listeners are asked in order and those returning true claim the touch; later events go
// to claimants alone. A claim without swallowing lets the touch pass on to further listeners and
// to the all-at-once stage. A swallowing claimant or a stopped event ends the loop and keeps the
// touch out of `unclaimed`.
void EventDispatcher::dispatchOneByOne(EventTouch& event, Touch* touch, std::vector<Touch*>& unclaimed) {
    const auto code = event.getEventCode();
    std::vector<RefPtr<EventListener>> listeners;
    for (EventListener* l : sortedListeners(EventListener::Type::TOUCH_ONE_BY_ONE))
        listeners.emplace_back(l);
    bool swallowed = false;
    for (auto& lp : listeners) {
        auto* l = static_cast<EventListenerTouchOneByOne*>(lp.get());
        if (!isActive(l)) continue;
        // The listener's node outlives its own callback even when the callback removes it.
        RefPtr<Node> keepNode(l->getSceneGraphNode());
        event.setCurrentTarget(l->getSceneGraphNode());
        if (code == EventTouch::EventCode::BEGAN) {
            if (!l->onTouchBegan) continue;
            bool claimed = l->onTouchBegan(touch, &event);
            // A listener that removed itself in its own callback gets no claim, even if it
            // returned true.
            if (claimed && l->isRegistered()) {
                l->claimedTouches.push_back(touch);
                if (l->isSwallowTouches()) {
                    swallowed = true;
                    break;
                }
            }
        } else {
            auto it = std::find(l->claimedTouches.begin(), l->claimedTouches.end(), touch);
            if (it == l->claimedTouches.end()) continue;
            // The claim is erased before the callback, while the iterator is certainly valid; the
            // callback may change the list.
            if (code != EventTouch::EventCode::MOVED) l->claimedTouches.erase(it);
            if (code == EventTouch::EventCode::MOVED && l->onTouchMoved) l->onTouchMoved(touch, &event);
            if (code == EventTouch::EventCode::ENDED && l->onTouchEnded) l->onTouchEnded(touch, &event);
            if (code == EventTouch::EventCode::CANCELLED && l->onTouchCancelled)
                l->onTouchCancelled(touch, &event);
            if (l->isSwallowTouches()) {
                swallowed = true;
                break;
            }
        }
        if (event.isStopped()) {
            swallowed = true;
            break;
        }
    }
    // Listeners that lost their node keep no claims.
    for (EventListener* l : m_listeners)
        if (l && l->getType() == EventListener::Type::TOUCH_ONE_BY_ONE &&
            code != EventTouch::EventCode::BEGAN && code != EventTouch::EventCode::MOVED) {
            // Claims are raw pointers and dispatchTouch drops the table's reference to a finished
            // touch, so no registered listener may keep one. This also reaches claimants that were
            // skipped as inactive or came after the loop ended early.
            auto& claims = static_cast<EventListenerTouchOneByOne*>(l)->claimedTouches;
            claims.erase(std::remove(claims.begin(), claims.end(), touch), claims.end());
        }
    if (!swallowed) unclaimed.push_back(touch);
}

// Goes to all active keyboard listeners in order until one stops the event; there is no claiming
// as with touches.
void EventDispatcher::dispatchKeyboard(KeyCode code, bool pressed) {
    if (!m_enabled) return;
    ++m_dispatching;
    EventKeyboard event(code, pressed);
    std::vector<RefPtr<EventListener>> listeners;
    for (EventListener* l : sortedListeners(EventListener::Type::KEYBOARD))
        listeners.emplace_back(l);
    for (auto& lp : listeners) {
        auto* l = static_cast<EventListenerKeyboard*>(lp.get());
        if (!isActive(l)) continue;
        RefPtr<Node> keepNode(l->getSceneGraphNode());
        event.setCurrentTarget(l->getSceneGraphNode());
        if (pressed && l->onKeyPressed) l->onKeyPressed(code, &event);
        if (!pressed && l->onKeyReleased) l->onKeyReleased(code, &event);
        if (event.isStopped()) break;
    }
    --m_dispatching;
    if (!m_dispatching)
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
}

void EventDispatcher::dispatchAcceleration(const Acceleration& acc) {
    if (!m_enabled) return;
    ++m_dispatching;
    EventAcceleration event(acc);
    std::vector<RefPtr<EventListener>> listeners;
    for (EventListener* l : sortedListeners(EventListener::Type::ACCELERATION))
        listeners.emplace_back(l);
    for (auto& lp : listeners) {
        auto* l = static_cast<EventListenerAcceleration*>(lp.get());
        if (!isActive(l) || !l->onAccelerationEvent) continue;
        RefPtr<Node> keepNode(l->getSceneGraphNode());
        event.setCurrentTarget(l->getSceneGraphNode());
        // The pointer refers to the local event and is valid during the callback alone.
        l->onAccelerationEvent(&event.acc, &event);
        if (event.isStopped()) break;
    }
    --m_dispatching;
    if (!m_dispatching)
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
}

// Unlike the input dispatches, this does not look at m_enabled, so custom events still arrive
// while input is off. The userData pointer is passed through, and the caller must keep it valid
// for the duration of the call.
void EventDispatcher::dispatchCustomEvent(const std::string& name, void* userData) {
    ++m_dispatching;
    EventCustom event(name);
    event.setUserData(userData);
    std::vector<RefPtr<EventListener>> listeners;
    for (EventListener* l : sortedListeners(EventListener::Type::CUSTOM))
        listeners.emplace_back(l);
    for (auto& lp : listeners) {
        auto* l = static_cast<EventListenerCustom*>(lp.get());
        // The snapshot holds custom listeners of all names, so the name is matched here, next to
        // the renewed activity check.
        if (!isActive(l) || l->eventName != name || !l->onCustomEvent) continue;
        l->onCustomEvent(&event);
        if (event.isStopped()) break;
    }
    --m_dispatching;
    if (!m_dispatching)
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
}

}  // namespace engine
