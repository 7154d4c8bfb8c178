#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/event/EventListener.h"

namespace engine {

// Delivers input to listeners. Order: fixed priorities below 0 (ascending), then scene-graph listeners
// front-most first (the reverse of drawing order over the running scene), then fixed priorities above 0.
// Listeners may be added or removed during a dispatch; a removed listener gets nothing more.
class EventDispatcher {
  public:
    EventDispatcher();
    ~EventDispatcher();

    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    EventListenerCustom* addCustomEventListener(const std::string& name,
                                                std::function<void(EventCustom*)> cb);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeCustomEventListeners(const std::string& name);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* node);
    void resumeEventListenersForTarget(Node* node);
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    size_t getListenerCount() const;

    // Host input (main thread, between frames). Locations are design coordinates.
    void dispatchTouch(EventTouch::EventCode code, int id, const Vec2& location);
    void dispatchKeyboard(KeyCode code, bool pressed);
    void dispatchAcceleration(const Acceleration& acc);
    void dispatchCustomEvent(const std::string& name, void* userData = nullptr);

  private:
    std::vector<EventListener*> sortedListeners(EventListener::Type type);
    bool isActive(EventListener* l) const;
    void dispatchOneByOne(EventTouch& event, Touch* touch, std::vector<Touch*>& unclaimed);

    std::vector<EventListener*> m_listeners;  // retained
    std::unordered_map<int, Touch*> m_touches;
    bool m_enabled = true;
    int m_dispatching = 0;
};

}  // namespace engine
