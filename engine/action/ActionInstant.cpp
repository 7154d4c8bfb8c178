/*
 * Actions that do their whole work in one update() call and ignore the progress value, so a second
 * call simply acts again. Settings are stored by create(), and clone() passes them through
 * create() once more, so a copy takes over no target. The node actions do nothing without a
 * target, while the callbacks run regardless.
 */
#include "engine/action/ActionInstant.h"

#include "engine/action/ActionTargets.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

CallFunc* CallFunc::create(std::function<void()> func) {
    auto* a = new CallFunc();
    a->m_func = std::move(func);
    return autoreleased(a);
}
// Copies the function object: values it captured are duplicated, but captured pointers and
// references still lead to the same data.
CallFunc* CallFunc::clone() const {
    return create(m_func);
}
void CallFunc::update(float) {
    // The callback may stop this action or remove its node; keep the object (and the function) alive.
    RefPtr<CallFunc> keep(this);
    // Calling an empty std::function would throw, so an action made without a function does
    // nothing.
    if (m_func) m_func();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> func) {
    auto* a = new CallFuncN();
    a->m_func = std::move(func);
    return autoreleased(a);
}
CallFuncN* CallFuncN::clone() const {
    return create(m_func);
}
// Both the action and the node are held until the callback returns, since it may drop the last
// other reference to either. Without a target the callback receives null.
void CallFuncN::update(float) {
    RefPtr<CallFuncN> keep(this);
    RefPtr<Node> node(m_target);
    if (m_func) m_func(m_target);
}

Show* Show::create() {
    return autoreleased(new Show());
}
Show* Show::clone() const {
    return create();
}
// The opposite is fixed and does not restore an earlier state: a node that was visible before Show
// still ends up hidden by the reverse.
ActionInstant* Show::reverse() const {
    return Hide::create();
}
void Show::update(float) {
    if (m_target) m_target->setVisible(true);
}

Hide* Hide::create() {
    return autoreleased(new Hide());
}
Hide* Hide::clone() const {
    return create();
}
ActionInstant* Hide::reverse() const {
    return Show::create();
}
void Hide::update(float) {
    if (m_target) m_target->setVisible(false);
}

ToggleVisibility* ToggleVisibility::create() {
    return autoreleased(new ToggleVisibility());
}
ToggleVisibility* ToggleVisibility::clone() const {
    return create();
}
// Depends on the node's state at the time of the call, so two runs cancel out.
void ToggleVisibility::update(float) {
    if (m_target) m_target->setVisible(!m_target->isVisible());
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new RemoveSelf();
    a->m_cleanup = cleanup;
    return autoreleased(a);
}
RemoveSelf* RemoveSelf::clone() const {
    return create(m_cleanup);
}
void RemoveSelf::update(float) {
    if (!m_target) return;
    // The parent may hold the last reference to the node, so this one keeps it alive until the
    // removal has returned. No member is used after that call, as clean-up can stop this action
    // too.
    RefPtr<Node> node(m_target);
    node->removeFromParentAndCleanup(m_cleanup);
}

Place* Place::create(const Vec2& position) {
    auto* a = new Place();
    a->m_position = position;
    return autoreleased(a);
}
Place* Place::clone() const {
    return create(m_position);
}
void Place::update(float) {
    if (m_target) m_target->setPosition(m_position);
}

FlipX* FlipX::create(bool flipped) {
    auto* a = new FlipX();
    a->m_flipped = flipped;
    return autoreleased(a);
}
FlipX* FlipX::clone() const {
    return create(m_flipped);
}
// Negates the stored flag, not the target's present state: the reverse of create(true) sets false
// whatever the target shows.
FlipX* FlipX::reverse() const {
    return create(!m_flipped);
}
void FlipX::update(float) {
    // The cast gives null both for a missing target and for a node that is not Flippable, so one
    // test covers both and the action is silently skipped.
    if (auto* f = dynamic_cast<Flippable*>(m_target)) f->setFlippedX(m_flipped);
}

FlipY* FlipY::create(bool flipped) {
    auto* a = new FlipY();
    a->m_flipped = flipped;
    return autoreleased(a);
}
FlipY* FlipY::clone() const {
    return create(m_flipped);
}
FlipY* FlipY::reverse() const {
    return create(!m_flipped);
}
void FlipY::update(float) {
    // Touches the vertical flag only, under the same single test as FlipX.
    if (auto* f = dynamic_cast<Flippable*>(m_target)) f->setFlippedY(m_flipped);
}

}  // namespace engine
