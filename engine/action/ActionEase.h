#pragma once

#include "engine/action/Action.h"
#include "engine/action/TweenFunction.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Wraps an interval action and maps its progress through a curve. It lasts as long as the inner action,
// starts and stops it with itself, and passes update(curve(t)) on. The base class passes t unchanged;
// subclasses override update() with their own mapping (see the Ease* classes below).
class ActionEase : public ActionInterval {
  public:
    ActionInterval* getInnerAction() const { return m_inner.get(); }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionEase* clone() const override = 0;
    ActionEase* reverse() const override { return nullptr; }

  protected:
    // False (and nothing wrapped) for a null action.
    bool initWithAction(ActionInterval* action);
    RefPtr<ActionInterval> m_inner;
};

// The 27 standard curves. Reverse wraps the reversed inner action in the mirrored curve (In <-> Out,
// InOut stays InOut), or gives null when the inner action has no reverse. create(null) gives null.
#define ENGINE_DECLARE_EASE(Name)                    \
    class Name : public ActionEase {                 \
      public:                                        \
        static Name* create(ActionInterval* action); \
        Name* clone() const override;                \
        ActionEase* reverse() const override;        \
        void update(float t) override;               \
    };

ENGINE_DECLARE_EASE(EaseSineIn)
ENGINE_DECLARE_EASE(EaseSineOut)
ENGINE_DECLARE_EASE(EaseSineInOut)
ENGINE_DECLARE_EASE(EaseQuadIn)
ENGINE_DECLARE_EASE(EaseQuadOut)
ENGINE_DECLARE_EASE(EaseQuadInOut)
ENGINE_DECLARE_EASE(EaseCubicIn)
ENGINE_DECLARE_EASE(EaseCubicOut)
ENGINE_DECLARE_EASE(EaseCubicInOut)
ENGINE_DECLARE_EASE(EaseQuintIn)
ENGINE_DECLARE_EASE(EaseQuintOut)
ENGINE_DECLARE_EASE(EaseQuintInOut)
ENGINE_DECLARE_EASE(EaseExpoIn)
ENGINE_DECLARE_EASE(EaseExpoOut)
ENGINE_DECLARE_EASE(EaseExpoInOut)
ENGINE_DECLARE_EASE(EaseCircIn)
ENGINE_DECLARE_EASE(EaseCircOut)
ENGINE_DECLARE_EASE(EaseCircInOut)
ENGINE_DECLARE_EASE(EaseElasticIn)
ENGINE_DECLARE_EASE(EaseElasticOut)
ENGINE_DECLARE_EASE(EaseElasticInOut)
ENGINE_DECLARE_EASE(EaseBackIn)
ENGINE_DECLARE_EASE(EaseBackOut)
ENGINE_DECLARE_EASE(EaseBackInOut)
ENGINE_DECLARE_EASE(EaseBounceIn)
ENGINE_DECLARE_EASE(EaseBounceOut)
ENGINE_DECLARE_EASE(EaseBounceInOut)

#undef ENGINE_DECLARE_EASE

// Wraps `action` in the ease class of `type`. Gives null for TweenType::Linear (nothing to wrap) and for
// a null action.
ActionEase* createEase(tweenfunc::TweenType type, ActionInterval* action);

}  // namespace engine
