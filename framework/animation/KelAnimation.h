#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/action/Action.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WeakPtr.h"
#include "engine/scene/Node.h"
#include "framework/animation/KelChannel.h"

namespace kel {

class KelAnimationManager;

// A timeline animation of one node: channels played side by side after a delay, built into one engine
// action on the first play and reused afterwards. Reports "Start", "End" and "Stop" to its listeners.
//
// The node is held weakly: once it has been freed the animation does nothing (no run, no event). Each
// event is reported once per run: a play asked for by a "Start" listener of the same animation is no
// second start, and a stopped animation is no longer playing, so a "Stop" listener that stops it again
// does nothing.
class KelAnimation : public engine::Ref {
  public:
    using Listener = std::function<void(KelAnimation*, const std::string&)>;

    static KelAnimation* create();
    ~KelAnimation() override;

    // Starts the animation, or restarts it from the beginning when it runs; "Start" is reported at once.
    // Nothing while its own start is being reported, or when its node is gone.
    virtual void playAction();
    // Stops the built action on the node and reports "Stop"; nothing when no run is active.
    virtual void stopAction();
    // True until built, and once the built action has run to its end.
    virtual bool isActionDoneOnce();
    // The parallel group of the channels and the end watch; null when there is nothing to play.
    virtual engine::FiniteTimeAction* createActions();
    // The object as a node, or null.
    virtual engine::Node* getActionNode();
    virtual void runAction();

    // A run is active (neither stopped nor ended), its action has not run out and its node lives.
    bool isPlaying() { return m_runActive && getActionNode() && !isActionDoneOnce(); }
    void fireAnimationEvent(const std::string& name);
    void onAnimationStart() {}
    void onAnimationEnd();

    void setUnitTime(float t) { unitTime = t; }
    float getUnitTime() const { return unitTime; }
    void setActionTag(int tag) { m_actionTag = tag; }
    int getActionTag() const { return m_actionTag; }
    // The animated node; weak (its tree owns the layout that owns this animation, and it may be removed
    // and freed while the layout lives).
    void setObject(engine::Ref* object) { m_object = object; }
    engine::Ref* getObject() const { return m_object.get(); }
    void setManager(KelAnimationManager* manager) { m_manager = manager; }
    KelAnimationManager* getManager() const { return m_manager; }

    void setAuto(bool on) { m_auto = on; }
    bool isAuto() const { return m_auto; }
    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }
    void setNext(const std::string& next) { m_next = next; }
    const std::string& getNext() const { return m_next; }
    void setLoop(int loop) { m_loop = loop; }
    int getLoop() const { return m_loop; }
    void setDelay(float delay) { m_delay = delay; }
    float getDelay() const { return m_delay; }
    void setDuration(float duration) { m_duration = duration; }
    float getDuration() const { return m_duration; }

    void addChannel(KelChannel* channel);
    // The channel of that type, created with this animation's loop and unit time when there is none.
    KelChannel* getOrCreateChannel(const std::string& type);
    const std::vector<engine::RefPtr<KelChannel>>& getChannels() const { return m_channels; }
    engine::FiniteTimeAction* getBuiltAction() const { return m_action.get(); }

    std::vector<Listener> listeners;

  protected:
    KelAnimation() = default;
    // The sequence's own last step: the natural end of the current run.
    void onRunFinished();

    KelAnimationManager* m_manager = nullptr;
    bool m_auto = false;
    float unitTime = 0.1f;
    std::string m_name;
    std::string m_next;
    int m_actionTag = 0;
    int m_loop = 1;
    float m_delay = 0;
    float m_duration = 0;
    engine::RefPtr<engine::FiniteTimeAction> m_action;
    engine::WeakPtr<engine::Ref> m_object;
    std::vector<engine::RefPtr<KelChannel>> m_channels;

    // The run in progress has neither been stopped nor reached its end; its end steps only act then.
    bool m_runActive = false;
    // Set while the sequence's last step reports the end (the action has run to its end).
    bool m_reachedEnd = false;
    unsigned m_runId = 0;
    // Set while "Start" is being reported.
    bool m_starting = false;
};

}  // namespace kel
