/*
 * Owns a layout's animations and looks them up by tag or in reading order, beside two name tables
 * for callbacks and instant actions. One list holds the references; the plain list and the tag
 * index point to the same objects and rely on it to keep them alive.
 */
#include "framework/animation/KelAnimationManager.h"

namespace kel {

KelAnimationManager* KelAnimationManager::create() {
    auto* m = new KelAnimationManager();
    m->autorelease();
    return m;
}

// An animation referenced elsewhere can outlive the manager, and its back pointer is a plain one,
// so it is cleared here.
KelAnimationManager::~KelAnimationManager() {
    for (KelAnimation* a : m_animationList)
        a->setManager(nullptr);
}

void KelAnimationManager::addAnimation(KelAnimation* animation) {
    if (!animation) return;
    if (animation->getActionTag() > 0) m_tagIndex[animation->getActionTag()] = animation;
    animation->setManager(this);
    m_animations.emplace_back(animation);
    m_animationList.push_back(animation);
}

KelAnimation* KelAnimationManager::getAnimationByTag(int tag) const {
    auto it = m_tagIndex.find(tag);
    return it == m_tagIndex.end() ? nullptr : it->second;
}

void KelAnimationManager::stop(int tag) {
    KelAnimation* a = getAnimationByTag(tag);
    if (a && a->isPlaying()) a->stopAction();
}

void KelAnimationManager::playAutoAnimations() {
    // Iterates over a copy because a "Start" listener may add an animation, which could reallocate
    // the member list.
    const std::vector<KelAnimation*> all = m_animationList;
    for (KelAnimation* a : all)
        if (a->isAuto()) a->playAction();
}

void KelAnimationManager::setCallback(const std::string& name, Callback callback) {
    m_callbacks[name] = std::move(callback);
}

const KelAnimationManager::Callback* KelAnimationManager::getCallback(const std::string& name) const {
    auto it = m_callbacks.find(name);
    // A callback stored empty counts as missing, so the caller can invoke whatever non-null result
    // it gets.
    return it == m_callbacks.end() || !it->second ? nullptr : &it->second;
}

void KelAnimationManager::setInstantAction(const std::string& name, engine::CallFunc* action) {
    if (action)
        m_instantActions[name] = action;
    else
        m_instantActions.erase(name);
}

engine::CallFunc* KelAnimationManager::getInstantAction(const std::string& name) const {
    auto it = m_instantActions.find(name);
    return it == m_instantActions.end() ? nullptr : it->second.get();
}

}  // namespace kel
