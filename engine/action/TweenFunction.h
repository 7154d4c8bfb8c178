#pragma once

namespace engine {

// Easing curves (Penner's equations) over progress t in [0, 1]. Every curve gives exactly 0 at t = 0 and
// exactly 1 at t = 1, so composites driven through an ease still see their final update(1). Elastic uses
// period 0.3 (also for in-out) and amplitude 1; back uses overshoot 1.70158 (scaled by 1.525 for in-out).
namespace tweenfunc {

enum class TweenType {
    Linear,
    SineEaseIn,
    SineEaseOut,
    SineEaseInOut,
    QuadEaseIn,
    QuadEaseOut,
    QuadEaseInOut,
    CubicEaseIn,
    CubicEaseOut,
    CubicEaseInOut,
    QuintEaseIn,
    QuintEaseOut,
    QuintEaseInOut,
    ExpoEaseIn,
    ExpoEaseOut,
    ExpoEaseInOut,
    CircEaseIn,
    CircEaseOut,
    CircEaseInOut,
    ElasticEaseIn,
    ElasticEaseOut,
    ElasticEaseInOut,
    BackEaseIn,
    BackEaseOut,
    BackEaseInOut,
    BounceEaseIn,
    BounceEaseOut,
    BounceEaseInOut,
};
constexpr int kTweenTypeCount = 28;

constexpr float kElasticPeriod = 0.3f;
constexpr float kBackOvershoot = 1.70158f;

float linear(float t);

float sineEaseIn(float t);
float sineEaseOut(float t);
float sineEaseInOut(float t);

float quadEaseIn(float t);
float quadEaseOut(float t);
float quadEaseInOut(float t);

float cubicEaseIn(float t);
float cubicEaseOut(float t);
float cubicEaseInOut(float t);

float quintEaseIn(float t);
float quintEaseOut(float t);
float quintEaseInOut(float t);

float expoEaseIn(float t);
float expoEaseOut(float t);
float expoEaseInOut(float t);

float circEaseIn(float t);
float circEaseOut(float t);
float circEaseInOut(float t);

float elasticEaseIn(float t, float period = kElasticPeriod);
float elasticEaseOut(float t, float period = kElasticPeriod);
float elasticEaseInOut(float t, float period = kElasticPeriod);

float backEaseIn(float t);
float backEaseOut(float t);
float backEaseInOut(float t);

float bounceEaseIn(float t);
float bounceEaseOut(float t);
float bounceEaseInOut(float t);

// Evaluates the curve of `type` (default parameters).
float tweenTo(float t, TweenType type);

}  // namespace tweenfunc
}  // namespace engine
