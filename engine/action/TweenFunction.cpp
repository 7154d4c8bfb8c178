/*
 * Provides easing curves that map progress 0..1 to an eased value that starts at 0 and ends at 1,
 * though the elastic and back curves leave that range on the way. The functions keep no state, and
 * tweenTo picks one by its TweenType. The in-out forms double t, or shift it as well, to run an in
 * curve at half height and then an out curve that meets it at 0.5. Several curves test for the
 * exact end values, because their formulas would miss them slightly.
 */
#include "engine/action/TweenFunction.h"

#include <cmath>

namespace engine {
namespace tweenfunc {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = kPi / 2;
constexpr float kTwoPi = kPi * 2;
}  // namespace

float linear(float t) {
    return t;
}

float sineEaseIn(float t) {
    // The cosine of a float half pi is not exactly 0, so the end is returned directly.
    if (t == 1.0f) return 1.0f;
    return 1.0f - std::cos(t * kHalfPi);
}
float sineEaseOut(float t) {
    if (t == 1.0f) return 1.0f;
    return std::sin(t * kHalfPi);
}
float sineEaseInOut(float t) {
    if (t == 1.0f) return 1.0f;
    return -0.5f * (std::cos(kPi * t) - 1.0f);
}

float quadEaseIn(float t) {
    return t * t;
}
// Equals 1 - (1 - t)^2, the in curve turned around: t = 0.25 gives 0.4375.
float quadEaseOut(float t) {
    return -t * (t - 2.0f);
}
// For t = 0.75 the doubled value 1.5 becomes 0.5 after the shift, and the result is 0.875.
float quadEaseInOut(float t) {
    t *= 2.0f;
    if (t < 1.0f) return 0.5f * t * t;
    t -= 1.0f;
    return -0.5f * (t * (t - 2.0f) - 1.0f);
}

float cubicEaseIn(float t) {
    return t * t * t;
}
float cubicEaseOut(float t) {
    // The shift makes t run from -1 to 0. An odd power keeps the negative sign, so adding 1 gives
    // a rise from 0 to 1; t = 0.5 gives 0.875.
    t -= 1.0f;
    return t * t * t + 1.0f;
}
float cubicEaseInOut(float t) {
    t *= 2.0f;
    if (t < 1.0f) return 0.5f * t * t * t;
    // Shifts the second half to -1..0: t = 0.75 becomes -0.5, giving 0.9375.
    t -= 2.0f;
    return 0.5f * (t * t * t + 2.0f);
}

float quintEaseIn(float t) {
    return t * t * t * t * t;
}
float quintEaseOut(float t) {
    // Works like the cubic form but settles sooner: t = 0.5 already gives 0.96875.
    t -= 1.0f;
    return t * t * t * t * t + 1.0f;
}
float quintEaseInOut(float t) {
    t *= 2.0f;
    if (t < 1.0f) return 0.5f * t * t * t * t * t;
    t -= 2.0f;
    return 0.5f * (t * t * t * t * t + 2.0f);
}

float expoEaseIn(float t) {
    // The power is still 2^-10, about 0.001, at t = 0, so zero is returned explicitly.
    return t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f));
}
float expoEaseOut(float t) {
    // Without the test the end would fall short of 1 by 2^-10.
    return t == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
}
float expoEaseInOut(float t) {
    if (t == 0.0f || t == 1.0f) return t;
    t *= 2.0f;
    if (t < 1.0f) return 0.5f * std::pow(2.0f, 10.0f * (t - 1.0f));
    // At the midpoint the doubled t is 1, the power is 1 and the result is 0.5, where the first
    // half arrives.
    return 0.5f * (2.0f - std::pow(2.0f, -10.0f * (t - 1.0f)));
}

float circEaseIn(float t) {
    // The fmax keeps the root's argument from going negative when t lies outside 0..1, which would
    // give NaN. For t = 0.6 the result is 0.2.
    return 1.0f - std::sqrt(std::fmax(0.0f, 1.0f - t * t));
}
float circEaseOut(float t) {
    t -= 1.0f;
    return std::sqrt(std::fmax(0.0f, 1.0f - t * t));
}
float circEaseInOut(float t) {
    t *= 2.0f;
    if (t < 1.0f) return -0.5f * (std::sqrt(std::fmax(0.0f, 1.0f - t * t)) - 1.0f);
    t -= 2.0f;
    return 0.5f * (std::sqrt(std::fmax(0.0f, 1.0f - t * t)) + 1.0f);
}

// A sine wave whose amplitude grows by powers of two. The quarter-period shift s puts the sine at
// -1 when the shifted t is 0, so the negated product reaches 1 there. The period must not be zero,
// as it is a divisor.
float elasticEaseIn(float t, float period) {
    if (t == 0.0f || t == 1.0f) return t;
    const float s = period / 4.0f;
    t -= 1.0f;
    return -std::pow(2.0f, 10.0f * t) * std::sin((t - s) * kTwoPi / period);
}
// The amplitude decays instead of growing. At t = 0 the shifted sine is -1, which cancels the
// added 1.
float elasticEaseOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) return t;
    const float s = period / 4.0f;
    return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * kTwoPi / period) + 1.0f;
}
float elasticEaseInOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) return t;
    const float s = period / 4.0f;
    // Maps progress to -1..1, so the sign selects the half; at 0 both formulas give 0.5.
    t = t * 2.0f - 1.0f;
    if (t < 0.0f) return -0.5f * std::pow(2.0f, 10.0f * t) * std::sin((t - s) * kTwoPi / period);
    return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * kTwoPi / period) * 0.5f + 1.0f;
}

float backEaseIn(float t) {
    if (t == 1.0f) return 1.0f;
    const float s = kBackOvershoot;
    // With a positive s the result is negative while t is below s / (s + 1), which is the pull
    // back before the move.
    return t * t * ((s + 1.0f) * t - s);
}
float backEaseOut(float t) {
    if (t == 1.0f) return 1.0f;
    const float s = kBackOvershoot;
    // With t running from -1 to 0, the cubic term turns positive near the end, so the curve passes
    // above 1 and then returns.
    t -= 1.0f;
    return t * t * ((s + 1.0f) * t + s) + 1.0f;
}
float backEaseInOut(float t) {
    if (t == 1.0f) return 1.0f;
    // The larger s makes up for the 0.5 factors below, which would otherwise halve the overshoot.
    const float s = kBackOvershoot * 1.525f;
    t *= 2.0f;
    if (t < 1.0f) return 0.5f * (t * t * ((s + 1.0f) * t - s));
    t -= 2.0f;
    return 0.5f * (t * t * ((s + 1.0f) * t + s) + 2.0f);
}

// Four parabolas with the same curvature. As 7.5625 is 2.75 squared, the first reaches 1 at t = 1
// / 2.75. Each later arc is centred on its own low point (0.75, 0.9375, 0.984375) and touches 1 at
// both ends of its range. For t = 0.5 the second arc gives 0.015625 + 0.75 = 0.765625.
float bounceEaseOut(float t) {
    if (t < 1.0f / 2.75f) return 7.5625f * t * t;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    if (t == 1.0f) return 1.0f;
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
float bounceEaseIn(float t) {
    // Flips the out curve in both time and value: t = 0.5 gives 1 - 0.765625 = 0.234375.
    return t == 0.0f ? 0.0f : 1.0f - bounceEaseOut(1.0f - t);
}
float bounceEaseInOut(float t) {
    if (t == 0.0f || t == 1.0f) return t;
    // Each half is passed a full 0..1 range and scaled to half height: t = 0.25 gives 0.234375 *
    // 0.5 = 0.1171875.
    if (t < 0.5f) return bounceEaseIn(t * 2.0f) * 0.5f;
    return bounceEaseOut(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}

float tweenTo(float t, TweenType type) {
    // Having no default label lets compilers warn when a new enumerator is not handled here.
    switch (type) {
        case TweenType::Linear:
            return linear(t);
        case TweenType::SineEaseIn:
            return sineEaseIn(t);
        case TweenType::SineEaseOut:
            return sineEaseOut(t);
        case TweenType::SineEaseInOut:
            return sineEaseInOut(t);
        case TweenType::QuadEaseIn:
            return quadEaseIn(t);
        case TweenType::QuadEaseOut:
            return quadEaseOut(t);
        case TweenType::QuadEaseInOut:
            return quadEaseInOut(t);
        case TweenType::CubicEaseIn:
            return cubicEaseIn(t);
        case TweenType::CubicEaseOut:
            return cubicEaseOut(t);
        case TweenType::CubicEaseInOut:
            return cubicEaseInOut(t);
        case TweenType::QuintEaseIn:
            return quintEaseIn(t);
        case TweenType::QuintEaseOut:
            return quintEaseOut(t);
        case TweenType::QuintEaseInOut:
            return quintEaseInOut(t);
        case TweenType::ExpoEaseIn:
            return expoEaseIn(t);
        case TweenType::ExpoEaseOut:
            return expoEaseOut(t);
        case TweenType::ExpoEaseInOut:
            return expoEaseInOut(t);
        case TweenType::CircEaseIn:
            return circEaseIn(t);
        case TweenType::CircEaseOut:
            return circEaseOut(t);
        case TweenType::CircEaseInOut:
            return circEaseInOut(t);
        case TweenType::ElasticEaseIn:
            return elasticEaseIn(t);
        case TweenType::ElasticEaseOut:
            return elasticEaseOut(t);
        case TweenType::ElasticEaseInOut:
            return elasticEaseInOut(t);
        case TweenType::BackEaseIn:
            return backEaseIn(t);
        case TweenType::BackEaseOut:
            return backEaseOut(t);
        case TweenType::BackEaseInOut:
            return backEaseInOut(t);
        case TweenType::BounceEaseIn:
            return bounceEaseIn(t);
        case TweenType::BounceEaseOut:
            return bounceEaseOut(t);
        case TweenType::BounceEaseInOut:
            return bounceEaseInOut(t);
    }
    // Reached only for a value that matches no case, which then behaves as linear.
    return t;
}

}  // namespace tweenfunc
}  // namespace engine
