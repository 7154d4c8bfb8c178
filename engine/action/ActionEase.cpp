/*
 * Plays an interval action along a curve by changing only the progress it receives. An ease copies
 * the inner action's duration when it is built, forwards start and stop to it, and on each
 * update() hands it the curve's value for t instead of t itself. Nothing here calls the inner
 * action's step(), so update() is its only source of progress and startWithTarget() has to come
 * first. One macro generates the create, clone, reverse and update methods of the concrete
 * classes, and createEase() picks among those classes by enum value.
 */
#include "engine/action/ActionEase.h"

namespace engine {

// The null test comes before any member is touched, so after false the object has no inner action
// and its other methods must not be called. The create() functions release it at once in that
// case. The duration is read once, here.
bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) return false;
    m_inner = action;
    initWithDuration(action->getDuration());
    return true;
}

// The base class goes first, so the ease is set up before the inner action starts and possibly
// runs code of its own.
void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

// The inner action is stopped only while m_target is set, so stopping an ease without a target
// leaves it alone. The test and the inner stop() come before the base stop(), while the ease still
// has its running state.
void ActionEase::stop() {
    if (m_target) m_inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    m_inner->update(t);
}

// Reverse must name the mirrored curve g(t) = 1 - f(1 - t), because the reversed inner action at
// progress p stands where the original stood at 1 - p. With f(t) = t * t and t = 0.25, the
// original has to be at f(0.75) = 0.5625, so the reversed one needs 0.4375, which is g(0.25). An
// InOut curve is symmetric and mirrors itself. The clone gets its own copy of the inner action, so
// both can run at once. update() does not clamp, so values outside [0, 1] reach the inner action.
#define ENGINE_DEFINE_EASE(Name, Reverse, Curve) \
    Name* Name::create(ActionInterval* action) { \
        auto* e = new Name();                    \
        if (!e->initWithAction(action)) {        \
            e->release();                        \
            return nullptr;                      \
        }                                        \
        e->autorelease();                        \
        return e;                                \
    }                                            \
    Name* Name::clone() const {                  \
        return create(m_inner->clone());         \
    }                                            \
    ActionEase* Name::reverse() const {          \
        ActionInterval* r = m_inner->reverse();  \
        return r ? Reverse::create(r) : nullptr; \
    }                                            \
    void Name::update(float t) {                 \
        m_inner->update(tweenfunc::Curve(t));    \
    }

// The arguments are the class, the class its reverse() builds, and the function in tweenfunc. A
// wrong second argument still compiles, since reverse() returns the base type, so check the pairs
// by hand. A class may name one defined further down because the header declares them all.
ENGINE_DEFINE_EASE(EaseSineIn, EaseSineOut, sineEaseIn)
ENGINE_DEFINE_EASE(EaseSineOut, EaseSineIn, sineEaseOut)
ENGINE_DEFINE_EASE(EaseSineInOut, EaseSineInOut, sineEaseInOut)
ENGINE_DEFINE_EASE(EaseQuadIn, EaseQuadOut, quadEaseIn)
ENGINE_DEFINE_EASE(EaseQuadOut, EaseQuadIn, quadEaseOut)
ENGINE_DEFINE_EASE(EaseQuadInOut, EaseQuadInOut, quadEaseInOut)
ENGINE_DEFINE_EASE(EaseCubicIn, EaseCubicOut, cubicEaseIn)
ENGINE_DEFINE_EASE(EaseCubicOut, EaseCubicIn, cubicEaseOut)
ENGINE_DEFINE_EASE(EaseCubicInOut, EaseCubicInOut, cubicEaseInOut)
ENGINE_DEFINE_EASE(EaseQuintIn, EaseQuintOut, quintEaseIn)
ENGINE_DEFINE_EASE(EaseQuintOut, EaseQuintIn, quintEaseOut)
ENGINE_DEFINE_EASE(EaseQuintInOut, EaseQuintInOut, quintEaseInOut)
ENGINE_DEFINE_EASE(EaseExpoIn, EaseExpoOut, expoEaseIn)
ENGINE_DEFINE_EASE(EaseExpoOut, EaseExpoIn, expoEaseOut)
ENGINE_DEFINE_EASE(EaseExpoInOut, EaseExpoInOut, expoEaseInOut)
ENGINE_DEFINE_EASE(EaseCircIn, EaseCircOut, circEaseIn)
ENGINE_DEFINE_EASE(EaseCircOut, EaseCircIn, circEaseOut)
ENGINE_DEFINE_EASE(EaseCircInOut, EaseCircInOut, circEaseInOut)
ENGINE_DEFINE_EASE(EaseElasticIn, EaseElasticOut, elasticEaseIn)
ENGINE_DEFINE_EASE(EaseElasticOut, EaseElasticIn, elasticEaseOut)
ENGINE_DEFINE_EASE(EaseElasticInOut, EaseElasticInOut, elasticEaseInOut)
ENGINE_DEFINE_EASE(EaseBackIn, EaseBackOut, backEaseIn)
ENGINE_DEFINE_EASE(EaseBackOut, EaseBackIn, backEaseOut)
ENGINE_DEFINE_EASE(EaseBackInOut, EaseBackInOut, backEaseInOut)
ENGINE_DEFINE_EASE(EaseBounceIn, EaseBounceOut, bounceEaseIn)
ENGINE_DEFINE_EASE(EaseBounceOut, EaseBounceIn, bounceEaseOut)
ENGINE_DEFINE_EASE(EaseBounceInOut, EaseBounceInOut, bounceEaseInOut)

#undef ENGINE_DEFINE_EASE

ActionEase* createEase(tweenfunc::TweenType type, ActionInterval* action) {
    using tweenfunc::TweenType;
    // The action is not checked here: each create() turns a null one into a null result. Null
    // therefore means either no curve or no action, and a caller that passes Linear goes on with
    // its own action unwrapped.
    switch (type) {
        case TweenType::Linear:
            return nullptr;
        case TweenType::SineEaseIn:
            return EaseSineIn::create(action);
        case TweenType::SineEaseOut:
            return EaseSineOut::create(action);
        case TweenType::SineEaseInOut:
            return EaseSineInOut::create(action);
        case TweenType::QuadEaseIn:
            return EaseQuadIn::create(action);
        case TweenType::QuadEaseOut:
            return EaseQuadOut::create(action);
        case TweenType::QuadEaseInOut:
            return EaseQuadInOut::create(action);
        case TweenType::CubicEaseIn:
            return EaseCubicIn::create(action);
        case TweenType::CubicEaseOut:
            return EaseCubicOut::create(action);
        case TweenType::CubicEaseInOut:
            return EaseCubicInOut::create(action);
        case TweenType::QuintEaseIn:
            return EaseQuintIn::create(action);
        case TweenType::QuintEaseOut:
            return EaseQuintOut::create(action);
        case TweenType::QuintEaseInOut:
            return EaseQuintInOut::create(action);
        case TweenType::ExpoEaseIn:
            return EaseExpoIn::create(action);
        case TweenType::ExpoEaseOut:
            return EaseExpoOut::create(action);
        case TweenType::ExpoEaseInOut:
            return EaseExpoInOut::create(action);
        case TweenType::CircEaseIn:
            return EaseCircIn::create(action);
        case TweenType::CircEaseOut:
            return EaseCircOut::create(action);
        case TweenType::CircEaseInOut:
            return EaseCircInOut::create(action);
        case TweenType::ElasticEaseIn:
            return EaseElasticIn::create(action);
        case TweenType::ElasticEaseOut:
            return EaseElasticOut::create(action);
        case TweenType::ElasticEaseInOut:
            return EaseElasticInOut::create(action);
        case TweenType::BackEaseIn:
            return EaseBackIn::create(action);
        case TweenType::BackEaseOut:
            return EaseBackOut::create(action);
        case TweenType::BackEaseInOut:
            return EaseBackInOut::create(action);
        case TweenType::BounceEaseIn:
            return EaseBounceIn::create(action);
        case TweenType::BounceEaseOut:
            return EaseBounceOut::create(action);
        case TweenType::BounceEaseInOut:
            return EaseBounceInOut::create(action);
    }
    // Reached only by a value that matches no case. Without a default label, compilers can warn
    // when a new enumerator is not handled above.
    return nullptr;
}

}  // namespace engine
