#pragma once

#include <initializer_list>
#include <vector>

#include "engine/action/Action.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Waits for its duration. Reverse gives a clone.
class DelayTime : public ActionInterval {
  public:
    static DelayTime* create(float d);
    DelayTime* clone() const override;
    DelayTime* reverse() const override { return clone(); }
};

// Composites hold (retain) their children and drive them by update(progress): a child is started with
// startWithTarget when its time begins, receives update(p) with its own progress while it runs, gets
// update(1) exactly once when its time is over and is then stopped. Instant children and children of zero
// length get no in-between updates, only update(1) at the end of their time. Starting the composite again
// resets all of this, so a finished or stopped composite replays from the beginning. A callback inside a
// child may stop or restart the composite; it then does nothing further in that step.
//
// Driven by an ease curve that leaves [0, 1] (back, elastic), time runs forward only: children whose
// time has passed stay finished, and the child at the end extrapolates (update(p) with p > 1) until the
// final update(1).

// Runs its children one after another. Each child gets a time slice in proportion to its duration (a
// negative duration counts as zero).
class Sequence : public ActionInterval {
  public:
    // Takes the entries up to the first null one; the later ones are dropped. Gives null when no entry
    // is left.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions) {
        return create(std::vector<FiniteTimeAction*>(actions));
    }
    // Argument-list form, e.g. create(a, b, c) or the null-terminated create(a, b, nullptr).
    template <typename... Rest>
    static Sequence* create(FiniteTimeAction* first, Rest... rest) {
        return create(std::vector<FiniteTimeAction*>{first, static_cast<FiniteTimeAction*>(rest)...});
    }
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
        return create(std::vector<FiniteTimeAction*>{one, two});
    }

    Sequence* clone() const override;
    // The reversed children in reverse order; null when a child has no reverse.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

    size_t getActionCount() const { return m_children.size(); }
    FiniteTimeAction* getActionAt(size_t i) const { return m_children[i].action.get(); }

  protected:
    struct Child {
        RefPtr<FiniteTimeAction> action;
        double start = 0, end = 0;  // slice in seconds from the start of the sequence
        bool instant = false;
    };
    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);
    void advance(double time, bool final, double eps);

    std::vector<Child> m_children;
    size_t m_index = 0;           // child currently in its slice
    bool m_childStarted = false;  // m_children[m_index] has been started
    unsigned m_generation = 0;    // bumped by every start; detects a restart from inside a child
};

// Runs its children side by side. It lasts as long as its longest child; a shorter child finishes early
// and then waits (as if padded with a delay).
class Spawn : public ActionInterval {
  public:
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions) {
        return create(std::vector<FiniteTimeAction*>(actions));
    }
    template <typename... Rest>
    static Spawn* create(FiniteTimeAction* first, Rest... rest) {
        return create(std::vector<FiniteTimeAction*>{first, static_cast<FiniteTimeAction*>(rest)...});
    }
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
        return create(std::vector<FiniteTimeAction*>{one, two});
    }

    Spawn* clone() const override;
    // Each child reversed; a shorter child is delayed so that it ends with the group. Null when a child
    // has no reverse.
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

    size_t getActionCount() const { return m_children.size(); }
    FiniteTimeAction* getActionAt(size_t i) const { return m_children[i].action.get(); }

  protected:
    struct Child {
        RefPtr<FiniteTimeAction> action;
        double duration = 0;
        bool instant = false;
        bool done = false;
    };
    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);
    void advance(double time, bool final, double eps);

    std::vector<Child> m_children;
    bool m_running = false;
    unsigned m_generation = 0;
};

// Runs its inner action `times` times (at least once). The inner action is started again at the start of
// each loop (so relative actions continue from where the last loop ended) and gets update(1) at the end
// of each loop.
class Repeat : public ActionInterval {
  public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

    FiniteTimeAction* getInnerAction() const { return m_inner.get(); }
    unsigned getTimes() const { return m_times; }
    // Loops completed since the start.
    unsigned getCompletedLoops() const { return m_loop; }

  protected:
    void advance(double time, bool final, double eps);

    RefPtr<FiniteTimeAction> m_inner;
    double m_innerDuration = 0;
    unsigned m_times = 1;
    unsigned m_loop = 0;
    bool m_innerStarted = false;
    bool m_instant = false;
    unsigned m_generation = 0;
};

// Repeats its inner action until stopped; time left over at the end of a loop carries into the next one.
// Never done, so it cannot be a child of a sequence, spawn or repeat. An inner action of zero length runs
// once per frame.
class RepeatForever : public ActionInterval {
  public:
    static RepeatForever* create(ActionInterval* action);
    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }

    ActionInterval* getInnerAction() const { return m_inner.get(); }

  protected:
    RefPtr<ActionInterval> m_inner;
    unsigned m_generation = 0;
};

// Runs its inner action at a different speed (2 = twice as fast). Done when the inner action is done.
class Speed : public Action {
  public:
    static Speed* create(ActionInterval* action, float speed);
    Speed* clone() const override;
    Speed* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;

    float getSpeed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    ActionInterval* getInnerAction() const { return m_inner.get(); }

  protected:
    RefPtr<ActionInterval> m_inner;
    float m_speed = 1;
};

}  // namespace engine
