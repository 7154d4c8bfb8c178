#pragma once

#include "engine/action/Action.h"

namespace engine {

class ProgressTarget;

// Changes the percentage of a target that implements ProgressTarget (progress timers) from its value at
// the start to `percent`. Other targets are left alone.
class ProgressTo : public ActionInterval {
  public:
    static ProgressTo* create(float d, float percent);
    ProgressTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    ProgressTarget* m_progress = nullptr;
    float m_from = 0;
    float m_to = 0;
};

// Changes the percentage from `from` to `to`. Reverse swaps them.
class ProgressFromTo : public ProgressTo {
  public:
    static ProgressFromTo* create(float d, float from, float to);
    ProgressFromTo* clone() const override;
    ProgressFromTo* reverse() const override;
    void startWithTarget(Node* target) override;

  protected:
    float m_given = 0;
};

}  // namespace engine
