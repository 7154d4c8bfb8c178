#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/base/WeakPtr.h"
#include "engine/event/EventListener.h"
#include "framework/event/KelEventAction.h"

namespace kel {

// Binds an event of a layout object (a tap or a key on a node, a widget click, an animation's "Start",
// "End" or "Stop", the layout root entering or leaving the stage) to a list of scripted actions.
//
// The target is held weakly: it belongs to the tree that owns the layout that owns this handler, and code
// or a scripted verb may remove and free it while the layout lives; a handler whose target is gone does
// nothing. The bindings reach the handler through a token that dies with it, so a node or widget that
// outlives the layout no longer runs its actions.
class KelEventHandler : public engine::Ref {
  public:
    static KelEventHandler* create(const std::string& eventName = "");
    ~KelEventHandler() override;

    const std::string& getEventName() const { return m_eventName; }
    void setEventName(const std::string& name) { m_eventName = name; }
    const std::string& getKeyName() const { return m_keyName; }
    void setKeyName(const std::string& name) { m_keyName = name; }
    engine::Ref* getTarget() const { return m_target.get(); }

    // Stores target and event and binds the handler to the target for that event (an empty event, or a
    // target of the wrong kind, binds nothing). Binding again replaces the previous touch or key binding.
    void handleNodeEvent(engine::Ref* target, const std::string& event);
    // Whether handleNodeEvent (or the layout's clean-up node) acts on this event name.
    static bool isEventName(const std::string& event);
    void addAction(KelEventAction* action);
    const std::vector<engine::RefPtr<KelEventAction>>& getActions() const { return m_actions; }

    // Runs every action in order with the target as source; nothing when the target is gone.
    virtual void handleActions();
    // Runs the actions when `code` is the code of the handler's key name.
    void doKeyEvent(int code);
    void clickEvent(engine::Ref* sender);

  protected:
    KelEventHandler();
    void bindTouch(engine::Node* node);
    void bindKeyboard(engine::Node* node, bool pressed);
    void unbindListener();

    std::string m_eventName;
    std::string m_keyName;
    engine::WeakPtr<engine::Ref> m_target;
    std::vector<engine::RefPtr<KelEventAction>> m_actions;
    engine::RefPtr<engine::EventListener> m_listener;
    // Bindings hold weak references to this token; it dies with the handler.
    std::shared_ptr<KelEventHandler*> m_token;
};

}  // namespace kel
