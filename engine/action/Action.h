#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

// Base of every action. start-with-target resets all state, so a finished or stopped action can run again.
class Action : public Ref {
  public:
    static constexpr int INVALID_TAG = -1;
    ~Action() override;

    virtual Action* clone() const = 0;
    // A new action doing the opposite, or null where no reverse is defined.
    virtual Action* reverse() const { return nullptr; }
    virtual void startWithTarget(Node* target);
    virtual void stop();
    virtual void step(float dt) = 0;
    // progress 0..1
    virtual void update(float) {}
    virtual bool isDone() const { return true; }

    Node* getTarget() const { return m_target; }
    void setTarget(Node* target) { m_target = target; }
    Node* getOriginalTarget() const { return m_originalTarget; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

  protected:
    Action();
    Node* m_target = nullptr;
    Node* m_originalTarget = nullptr;
    int m_tag = INVALID_TAG;
};

class FiniteTimeAction : public Action {
  public:
    float getDuration() const { return m_duration; }
    void setDuration(float d) { m_duration = d; }
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override { return nullptr; }

  protected:
    float m_duration = 0;
};

// Runs over a duration; a duration of 0 or less completes at its first step with update(1). Each step adds dt
// to the elapsed time, so an action of duration d completes in the frame in which elapsed reaches d.
class ActionInterval : public FiniteTimeAction {
  public:
    bool initWithDuration(float d);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    float getElapsed() const { return float(m_elapsed); }
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override { return nullptr; }
    // Progress for an elapsed time, clamped to [0, 1].
    float progressFor(double elapsed) const;

  protected:
    double m_elapsed = 0;
    bool m_done = false;
};

// Completes at its first step with update(1).
class ActionInstant : public FiniteTimeAction {
  public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return m_done; }
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override { return nullptr; }
    // Runs the action at once without a node's action list.
    void execute() { update(1); }

  protected:
    bool m_done = false;
};

// Tolerance used when comparing accumulated frame time with durations.
constexpr double kActionTimeEpsilon = 1e-6;

}  // namespace engine
