/*
 * Keeps a progress percentage together with the sprite it applies to, and works out the visible
 * rectangle for a bar. The sprite gets nothing through the node tree, so stage entry and exit,
 * colour and opacity are passed on by hand. onEnter and onExit check the sprite's own running
 * state, so one already in that state is not told again.
 */
#include "engine/scene/ProgressTimer.h"

#include <algorithm>

namespace engine {

ProgressTimer* ProgressTimer::create() {
    auto* p = new ProgressTimer();
    p->autorelease();
    return p;
}

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    ProgressTimer* p = create();
    p->setSprite(sprite);
    return p;
}

ProgressTimer::ProgressTimer() {
    m_anchorPoint = Vec2(0.5f, 0.5f);
}

ProgressTimer::~ProgressTimer() {
    if (m_sprite && m_sprite->isRunning()) m_sprite->onExit();
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (m_sprite == sprite) return;
    // The old sprite leaves the stage before the assignment below, which may drop the last
    // reference to it.
    if (m_sprite && m_sprite->isRunning()) m_sprite->onExit();
    m_sprite = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size());
    if (sprite && m_running) sprite->onEnter();
}

void ProgressTimer::setPercentage(float percentage) {
    m_percentage = std::clamp(percentage, 0.f, 100.f);
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    m_midpoint = Vec2(std::clamp(midpoint.x, 0.f, 1.f), std::clamp(midpoint.y, 0.f, 1.f));
}

Rect ProgressTimer::getBarRect() const {
    float alpha = m_percentage / 100.f;
    // Rate 1 leaves just alpha and rate 0 leaves 1, so an axis with rate 0 is shown in full at any
    // percentage.
    Vec2 shown(1 - m_barChangeRate.x + alpha * m_barChangeRate.x,
               1 - m_barChangeRate.y + alpha * m_barChangeRate.y);
    shown.x = std::clamp(shown.x, 0.f, 1.f);
    shown.y = std::clamp(shown.y, 0.f, 1.f);
    // The shown fraction grows out of the midpoint, keeping it at the same relative place.
    float minX = m_midpoint.x * (1 - shown.x), minY = m_midpoint.y * (1 - shown.y);
    // At 25 percent, rate 1 and midpoint 0.5, shown.x is 0.25 and minX 0.375, so a width of 200
    // gives x 75 and width 50.
    Size s = m_contentSize;
    return Rect(minX * s.width, minY * s.height, shown.x * s.width, shown.y * s.height);
}

void ProgressTimer::setColor(const Color3B& color) {
    Node::setColor(color);
    if (m_sprite) m_sprite->setColor(color);
}

void ProgressTimer::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    if (m_sprite) m_sprite->setOpacity(opacity);
}

void ProgressTimer::onEnter() {
    Node::onEnter();
    if (m_sprite && !m_sprite->isRunning()) m_sprite->onEnter();
}

void ProgressTimer::onExit() {
    if (m_sprite && m_sprite->isRunning()) m_sprite->onExit();
    Node::onExit();
}

}  // namespace engine
