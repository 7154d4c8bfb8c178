#pragma once

#include <functional>

#include "engine/action/Action.h"
#include "engine/base/Types.h"

namespace engine {

// Instant actions. Like every action in this folder, create(), clone() and reverse() return autoreleased
// objects (or null). Each one acts in update(1): when run on a node that is its first step; inside a
// sequence it is the end of its time slice; execute() runs it at once without a node's action list.

// Calls any function. Reverse gives a clone (a callback has no opposite).
class CallFunc : public ActionInstant {
  public:
    static CallFunc* create(std::function<void()> func);
    CallFunc* clone() const override;
    CallFunc* reverse() const override { return clone(); }
    void update(float t) override;

  protected:
    std::function<void()> m_func;
};

// Calls a function with the action's target node.
class CallFuncN : public ActionInstant {
  public:
    static CallFuncN* create(std::function<void(Node*)> func);
    CallFuncN* clone() const override;
    CallFuncN* reverse() const override { return clone(); }
    void update(float t) override;

  protected:
    std::function<void(Node*)> m_func;
};

class Show : public ActionInstant {
  public:
    static Show* create();
    Show* clone() const override;
    ActionInstant* reverse() const override;  // Hide
    void update(float t) override;
};

class Hide : public ActionInstant {
  public:
    static Hide* create();
    Hide* clone() const override;
    ActionInstant* reverse() const override;  // Show
    void update(float t) override;
};

class ToggleVisibility : public ActionInstant {
  public:
    static ToggleVisibility* create();
    ToggleVisibility* clone() const override;
    ToggleVisibility* reverse() const override { return clone(); }
    void update(float t) override;
};

// Removes the target from its parent, by default with clean-up (its actions and timers stop, this one
// included). The node stays alive until the frame's action step is over.
class RemoveSelf : public ActionInstant {
  public:
    static RemoveSelf* create(bool cleanup = true);
    RemoveSelf* clone() const override;
    void update(float t) override;

  protected:
    bool m_cleanup = true;
};

// Sets the target's position.
class Place : public ActionInstant {
  public:
    static Place* create(const Vec2& position);
    Place* clone() const override;
    void update(float t) override;

  protected:
    Vec2 m_position;
};

// Sets horizontal mirroring on a target that implements Flippable (sprites). Reverse flips the other way.
class FlipX : public ActionInstant {
  public:
    static FlipX* create(bool flipped);
    FlipX* clone() const override;
    FlipX* reverse() const override;
    void update(float t) override;

  protected:
    bool m_flipped = false;
};

class FlipY : public ActionInstant {
  public:
    static FlipY* create(bool flipped);
    FlipY* clone() const override;
    FlipY* reverse() const override;
    void update(float t) override;

  protected:
    bool m_flipped = false;
};

}  // namespace engine
