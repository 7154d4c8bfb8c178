/*
 * Provides sequence steps that act at one moment instead of blending a value. All of them work
 * from update(): the z-order and channel-end steps wait for progress 1, the callback step acts on
 * whatever progress it gets. Clones go through create() with the stored settings, so they carry
 * over no running state.
 */
#include "framework/animation/KelKeyFrameActions.h"

#include "engine/action/ActionInstant.h"
#include "engine/scene/Node.h"
#include "framework/animation/KelAnimationManager.h"
#include "framework/animation/KelChannel.h"

namespace kel {

ZOrderAction* ZOrderAction::create(float duration, int zOrder) {
    auto* a = new ZOrderAction();
    a->m_duration = duration;
    a->m_zOrder = zOrder;
    a->autorelease();
    return a;
}

ZOrderAction* ZOrderAction::clone() const {
    return create(m_duration, m_zOrder);
}

void ZOrderAction::update(float t) {
    if (t >= 1.0f && m_target) m_target->setLocalZOrder(m_zOrder);
}

CallbackAction* CallbackAction::create(KelAnimationManager* manager, const std::string& name,
                                       const std::string& argument) {
    auto* a = new CallbackAction();
    a->initWithDuration(0);
    a->m_manager = manager;
    a->m_name = name;
    a->m_argument = argument;
    a->autorelease();
    return a;
}

CallbackAction* CallbackAction::clone() const {
    return create(m_manager, m_name, m_argument);
}

void CallbackAction::update(float) {
    if (!m_manager) return;
    engine::RefPtr<CallbackAction> keep(this);  // a callback may stop the animation that holds this step
    engine::Node* node = m_target;
    // Callback and instant action are looked up under the same name: one registered as both
    // triggers both, callback first, and an unknown name does nothing.
    if (auto* callback = m_manager->getCallback(m_name)) (*callback)(node, m_argument);
    if (engine::CallFunc* action = m_manager->getInstantAction(m_name)) {
        // Runs a clone, so the manager's instance stays reusable for other nodes.
        if (node) node->runAction(action->clone());
    }
}

ChannelEndAction* ChannelEndAction::create(KelChannel* channel) {
    auto* a = new ChannelEndAction();
    a->m_channel = channel;
    a->autorelease();
    return a;
}

ChannelEndAction* ChannelEndAction::clone() const {
    return create(m_channel.get());
}

void ChannelEndAction::update(float t) {
    if (t >= 1.0f && m_channel && m_channel->endListener) m_channel->endListener(m_channel.get(), "Stop");
}

}  // namespace kel
