/*
 * Holds the data that passes between input delivery and user code: events describe one occurrence,
 * and listeners carry the callbacks together with their registration state. Both bases keep a type
 * tag fixed at construction, from which delivery code can tell the concrete class before a static
 * cast. Nothing here sends anything; the dispatcher reads and writes these fields through the
 * setters. Nodes, touches and user data are held as plain pointers, so whoever supplies them must
 * keep them alive while they are in use.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

// A forward declaration is enough, since nodes are only held and passed by pointer here.
class Node;

// One finger (or the mouse). Locations are in design (world) coordinates.
class Touch : public Ref {
  public:
    // All three locations start equal, so the delta is zero until the first moveTo().
    Touch(int id, const Vec2& location)
        : m_id(id), m_location(location), m_previous(location), m_start(location) {}
    int getId() const { return m_id; }
    Vec2 getLocation() const { return m_location; }
    Vec2 getPreviousLocation() const { return m_previous; }
    Vec2 getStartLocation() const { return m_start; }
    // Movement since the last moveTo(), not since the start: began at x 10, moved to 15 and then
    // to 18, the delta in x is 3 while the start stays 10.
    Vec2 getDelta() const { return m_location - m_previous; }
    // The old location must be saved before it is overwritten, or the delta would be zero after
    // each move.
    void moveTo(const Vec2& location) {
        m_previous = m_location;
        m_location = location;
    }

  private:
    int m_id;
    Vec2 m_location, m_previous, m_start;
};

class Event {
  public:
    enum class Type { TOUCH, KEYBOARD, ACCELERATION, CUSTOM };
    explicit Event(Type type) : m_type(type) {}
    virtual ~Event() = default;
    Type getType() const { return m_type; }
    // One way: there is no call that clears the flag, so a stopped event can't be used for a
    // second delivery.
    void stopPropagation() { m_stopped = true; }
    bool isStopped() const { return m_stopped; }
    // The node of the listener being called (scene-graph listeners), else null.
    Node* getCurrentTarget() const { return m_currentTarget; }
    void setCurrentTarget(Node* n) { m_currentTarget = n; }

  private:
    Type m_type;
    bool m_stopped = false;
    Node* m_currentTarget = nullptr;
};

// One event can carry several touches, all with the same code. The list holds plain pointers and
// does not retain them.
class EventTouch : public Event {
  public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };
    EventTouch(EventCode code) : Event(Type::TOUCH), m_code(code) {}
    EventCode getEventCode() const { return m_code; }
    std::vector<Touch*> touches;

  private:
    EventCode m_code;
};

// Key codes are the platform's numbers: 0 none, 6 escape and the device back key, ... 165 play.
using KeyCode = int;

class EventKeyboard : public Event {
  public:
    EventKeyboard(KeyCode code, bool pressed) : Event(Type::KEYBOARD), m_code(code), m_pressed(pressed) {}
    KeyCode getKeyCode() const { return m_code; }
    bool isPressed() const { return m_pressed; }

  private:
    KeyCode m_code;
    bool m_pressed;
};

struct Acceleration {
    double x = 0, y = 0, z = 0, timestamp = 0;
};

// Keeps its own copy of the reading, so a change made through acc doesn't reach the caller's
// value.
class EventAcceleration : public Event {
  public:
    explicit EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), acc(acc) {}
    Acceleration acc;
};

// Custom events share one type tag and are told apart by name. The user data is untyped and not
// owned: sender and listener must agree on what it points to, and it must outlive the delivery.
class EventCustom : public Event {
  public:
    explicit EventCustom(const std::string& name) : Event(Type::CUSTOM), m_name(name) {}
    const std::string& getEventName() const { return m_name; }
    void* getUserData() const { return m_userData; }
    void setUserData(void* d) { m_userData = d; }

  private:
    std::string m_name;
    void* m_userData = nullptr;
};

// Listener base. Scene-graph listeners belong to a node (not retained) and are active only while it runs.
class EventListener : public Ref {
  public:
    // Finer than Event::Type: a TOUCH event concerns two listener types, one by one and all at
    // once.
    enum class Type { TOUCH_ONE_BY_ONE, TOUCH_ALL_AT_ONCE, KEYBOARD, ACCELERATION, CUSTOM };
    ~EventListener() override;
    Type getType() const { return m_type; }
    // Enabled and paused are separate flags, so clearing the pause doesn't switch on a listener
    // that was disabled on its own.
    void setEnabled(bool e) { m_enabled = e; }
    bool isEnabled() const { return m_enabled; }
    bool isPaused() const { return m_paused; }
    void setPaused(bool p) { m_paused = p; }
    bool isRegistered() const { return m_registered; }
    void setRegistered(bool r) { m_registered = r; }
    Node* getSceneGraphNode() const { return m_node; }
    // Only stores the pointer. It must be reset, or the listener dropped, before the node is
    // destroyed.
    void setSceneGraphNode(Node* n) { m_node = n; }
    int getFixedPriority() const { return m_fixedPriority; }
    void setFixedPriority(int p) { m_fixedPriority = p; }

  protected:
    // Each subclass passes its own tag, and no setter exists, so the tag stays true to the class.
    explicit EventListener(Type type) : m_type(type) {}

  private:
    Type m_type;
    bool m_enabled = true;
    bool m_paused = false;
    bool m_registered = false;
    Node* m_node = nullptr;
    int m_fixedPriority = 0;
};

// Touches one at a time: began claims (returns true); moved/ended/cancelled come only for claimed touches.
// With swallowing, a claimed touch goes to no later listener.
class EventListenerTouchOneByOne : public EventListener {
  public:
    static EventListenerTouchOneByOne* create();
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}
    void setSwallowTouches(bool s) { m_swallow = s; }
    bool isSwallowTouches() const { return m_swallow; }

    // These stay empty until assigned. Calling an empty std::function throws, so test each one
    // before the call.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    // Touches whose began callback returned true. The pointers aren't retained and nothing in this
    // class removes them, so an entry has to be taken out before its Touch is freed.
    std::vector<Touch*> claimedTouches;

  private:
    bool m_swallow = false;
};

// Gets the touches of an event as one list. The callbacks return nothing, so unlike the one-by-one
// kind this one can't claim a touch.
class EventListenerTouchAllAtOnce : public EventListener {
  public:
    static EventListenerTouchAllAtOnce* create();
    EventListenerTouchAllAtOnce() : EventListener(Type::TOUCH_ALL_AT_ONCE) {}
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;
};

class EventListenerKeyboard : public EventListener {
  public:
    static EventListenerKeyboard* create();
    EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
};

class EventListenerAcceleration : public EventListener {
  public:
    static EventListenerAcceleration* create(std::function<void(Acceleration*, Event*)> callback);
    EventListenerAcceleration() : EventListener(Type::ACCELERATION) {}
    std::function<void(Acceleration*, Event*)> onAccelerationEvent;
};

class EventListenerCustom : public EventListener {
  public:
    static EventListenerCustom* create(const std::string& name, std::function<void(EventCustom*)> callback);
    EventListenerCustom() : EventListener(Type::CUSTOM) {}
    // Compared with the event's name to decide on delivery, as the type tag alone can't tell
    // custom events apart.
    std::string eventName;
    std::function<void(EventCustom*)> onCustomEvent;
};

}  // namespace engine
