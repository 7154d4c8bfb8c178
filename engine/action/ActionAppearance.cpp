/*
 * Changes a node's opacity, colour or visibility as progress runs from 0 to 1. Fades and tints
 * save the node's value at the start and compute each update from it, not from the last frame's
 * value, so rounding does not build up. Starting needs a non-null target; update does nothing once
 * stop has cleared it.
 */
#include "engine/action/ActionAppearance.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

namespace {
uint8_t lerpByte(int from, int to, float t) {
    // Gives the end value exactly, with no float rounding.
    if (t == 1.0f) return uint8_t(to);
    float v = std::round(float(from) + float(to - from) * t);
    // Clamped because t may lie outside 0..1: from 200 to 250 at t = 1.2 gives 260, stored as 255.
    return uint8_t(std::min(255.0f, std::max(0.0f, v)));
}
}  // namespace

// ---- FadeTo / FadeIn / FadeOut ----

FadeTo* FadeTo::create(float d, uint8_t opacity) {
    auto* a = new FadeTo();
    a->initWithDuration(d);
    a->m_to = opacity;
    return autoreleased(a);
}
FadeTo* FadeTo::clone() const {
    return create(m_duration, m_to);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_from = target->getOpacity();
}

void FadeTo::update(float t) {
    if (m_target) m_target->setOpacity(lerpByte(m_from, m_to, t));
}

FadeIn* FadeIn::create(float d) {
    auto* a = new FadeIn();
    a->initWithDuration(d);
    a->m_to = 255;
    return autoreleased(a);
}
FadeIn* FadeIn::clone() const {
    return create(m_duration);
}
FadeTo* FadeIn::reverse() const {
    return FadeOut::create(m_duration);
}

FadeOut* FadeOut::create(float d) {
    auto* a = new FadeOut();
    a->initWithDuration(d);
    a->m_to = 0;
    return autoreleased(a);
}
FadeOut* FadeOut::clone() const {
    return create(m_duration);
}
FadeTo* FadeOut::reverse() const {
    return FadeIn::create(m_duration);
}

// ---- TintTo / TintBy ----

TintTo* TintTo::create(float d, const Color3B& color) {
    auto* a = new TintTo();
    a->initWithDuration(d);
    a->m_to = color;
    return autoreleased(a);
}
TintTo* TintTo::clone() const {
    return create(m_duration, m_to);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_from = target->getColor();
}

void TintTo::update(float t) {
    if (!m_target) return;
    m_target->setColor(
        Color3B(lerpByte(m_from.r, m_to.r, t), lerpByte(m_from.g, m_to.g, t), lerpByte(m_from.b, m_to.b, t)));
}

TintBy* TintBy::create(float d, int16_t dr, int16_t dg, int16_t db) {
    auto* a = new TintBy();
    a->initWithDuration(d);
    a->m_dr = dr;
    a->m_dg = dg;
    a->m_db = db;
    return autoreleased(a);
}
TintBy* TintBy::clone() const {
    return create(m_duration, m_dr, m_dg, m_db);
}
TintBy* TintBy::reverse() const {
    // The reverse starts from the colour the node has when it runs, not from one saved here.
    return create(m_duration, int16_t(-m_dr), int16_t(-m_dg), int16_t(-m_db));
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_from = target->getColor();
}

void TintBy::update(float t) {
    if (!m_target) return;
    auto channel = [t](uint8_t from, int delta) {
        // The end value is clamped before interpolating, so 200 with a delta of 100 moves evenly
        // to 255 over the whole duration instead of reaching it early.
        return lerpByte(from, std::min(255, std::max(0, int(from) + delta)), t);
    };
    m_target->setColor(Color3B(channel(m_from.r, m_dr), channel(m_from.g, m_dg), channel(m_from.b, m_db)));
}

// ---- Blink ----

Blink* Blink::create(float d, unsigned times) {
    auto* a = new Blink();
    a->initWithDuration(d);
    a->m_times = times;
    return autoreleased(a);
}
Blink* Blink::clone() const {
    return create(m_duration, m_times);
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_originalVisible = target->isVisible();
}

void Blink::stop() {
    // Must come before the base stop, which clears m_target.
    if (m_target) m_target->setVisible(m_originalVisible);
    ActionInterval::stop();
}

void Blink::update(float t) {
    if (!m_target) return;
    // Progress below 0 or from 1 on restores the starting visibility; the test for zero times also
    // prevents a division by zero below.
    if (t >= 1.0f || t < 0.0f || m_times == 0) {
        m_target->setVisible(m_originalVisible);
        return;
    }
    const float slice = 1.0f / float(m_times);
    // With 2 blinks a slice is 0.5: t = 0.6 leaves 0.1, under 0.25, so hidden; t = 0.8 leaves 0.3,
    // so shown.
    const float m = std::fmod(t, slice);
    m_target->setVisible(m > slice / 2);
}

}  // namespace engine
