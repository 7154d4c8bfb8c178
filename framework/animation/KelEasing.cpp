/*
 * Translates between easing names, integer codes and engine tweens through one constant table, and
 * wraps interval actions in the matching ease. A layout name goes through geteasingType() to a
 * code, which applyEasing() turns into an engine ease or, for code 1, a KelEaseInstant. Lookups by
 * name and by code scan the same rows, so a new row serves both directions.
 */
#include "framework/animation/KelEasing.h"

#include <cstring>

namespace kel {

namespace {

using engine::tweenfunc::TweenType;

struct EasingEntry {
    const char* name;
    int code;
    TweenType tween;  // Linear for the two codes without a curve (none, instant)
};

// Codes 11 to 13 have no name.
constexpr EasingEntry kEasings[] = {
    {"LINERAR", 0, TweenType::Linear},
    {"INSTANT", 1, TweenType::Linear},
    {"SINE_EASEIN", 2, TweenType::SineEaseIn},
    {"SINE_EASEOUT", 3, TweenType::SineEaseOut},
    {"SINE_EASEINOUT", 4, TweenType::SineEaseInOut},
    {"QUAD_EASEIN", 5, TweenType::QuadEaseIn},
    {"QUAD_EASEOUT", 6, TweenType::QuadEaseOut},
    {"QUAD_EASEINOUT", 7, TweenType::QuadEaseInOut},
    {"CUBIC_EASEIN", 8, TweenType::CubicEaseIn},
    {"CUBIC_EASEOUT", 9, TweenType::CubicEaseOut},
    {"CUBIC_EASEINOUT", 10, TweenType::CubicEaseInOut},
    {"QUINT_EASEIN", 14, TweenType::QuintEaseIn},
    {"QUINT_EASEOUT", 15, TweenType::QuintEaseOut},
    {"QUINT_EASEINOUT", 16, TweenType::QuintEaseInOut},
    {"EXPO_EASEIN", 17, TweenType::ExpoEaseIn},
    {"EXPO_EASEOUT", 18, TweenType::ExpoEaseOut},
    {"EXPO_EASEINOUT", 19, TweenType::ExpoEaseInOut},
    {"CIRC_EASEIN", 20, TweenType::CircEaseIn},
    {"CIRC_EASEOUT", 21, TweenType::CircEaseOut},
    {"CIRC_EASEINOUT", 22, TweenType::CircEaseInOut},
    {"ELASTIC_EASEIN", 23, TweenType::ElasticEaseIn},
    {"ELASTIC_EASEOUT", 24, TweenType::ElasticEaseOut},
    {"ELASTIC_EASEINOUT", 25, TweenType::ElasticEaseInOut},
    {"BACK_EASEIN", 26, TweenType::BackEaseIn},
    {"BACK_EASEOUT", 27, TweenType::BackEaseOut},
    {"BACK_EASEINOUT", 28, TweenType::BackEaseInOut},
    {"BOUNCE_EASEIN", 29, TweenType::BounceEaseIn},
    {"BOUNCE_EASEOUT", 30, TweenType::BounceEaseOut},
    {"BOUNCE_EASEINOUT", 31, TweenType::BounceEaseInOut},
};

// Scans instead of indexing because the codes have a gap: code 14 sits at index 11. Null for 11 to
// 13, negative codes and codes above 31.
const EasingEntry* findCode(int code) {
    for (const EasingEntry& e : kEasings)
        if (e.code == code) return &e;
    return nullptr;
}

}  // namespace

int geteasingType(const char* name) {
    if (!name) return 0;
    for (const EasingEntry& e : kEasings)
        if (std::strcmp(e.name, name) == 0) return e.code;
    return 0;
}

int geteasingType(const std::string& name) {
    return geteasingType(name.c_str());
}

const char* getEasingName(int code) {
    const EasingEntry* e = findCode(code);
    return e && code != 0 ? e->name : "";
}

engine::FiniteTimeAction* applyEasing(int code, engine::FiniteTimeAction* action) {
    if (!action || code == 0) return action;
    auto* interval = dynamic_cast<engine::ActionInterval*>(action);
    const EasingEntry* e = findCode(code);
    if (!interval || !e) return action;
    engine::FiniteTimeAction* eased = nullptr;
    // The table row of code 1 says Linear, so it must be caught before the tween is used;
    // otherwise the step would glide to its value instead of jumping.
    if (code == 1)
        eased = KelEaseInstant::create(interval);
    else
        eased = engine::createEase(e->tween, interval);
    // If no wrapper could be made, the step still plays, just without its easing.
    return eased ? eased : action;
}

KelEaseInstant* KelEaseInstant::create(engine::ActionInterval* action) {
    auto* a = new KelEaseInstant();
    if (!a->initWithAction(action)) {
        a->release();
        return nullptr;
    }
    a->autorelease();
    return a;
}

KelEaseInstant* KelEaseInstant::clone() const {
    auto* inner = m_inner ? m_inner->clone() : nullptr;
    return create(inner);
}

engine::ActionEase* KelEaseInstant::reverse() const {
    engine::ActionInterval* inner = m_inner ? m_inner->reverse() : nullptr;
    return inner ? create(inner) : nullptr;
}

void KelEaseInstant::update(float t) {
    // The inner action sees only progress 0 or 1: t = 0.99 still gives the start value, and an
    // overshoot such as 1.02 is held at 1.
    if (m_inner) m_inner->update(t >= 1.0f ? 1.0f : 0.0f);
}

}  // namespace kel
