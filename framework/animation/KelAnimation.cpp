#include "framework/animation/KelAnimation.h"

#include "engine/action/ActionComposite.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "framework/animation/KelAnimationManager.h"

namespace kel {

namespace {
engine::ActionManager* actionManager() {
    return engine::Director::getInstance()->getActionManager();
}
}  // namespace

KelAnimation* KelAnimation::create() {
    auto* a = new KelAnimation();
    a->autorelease();
    return a;
}

KelAnimation::~KelAnimation() {
    // The built action calls back into this animation: it must not outlive it on a node.
    if (m_action && actionManager()->isRunning(m_action.get())) actionManager()->removeAction(m_action.get());
}

void KelAnimation::addChannel(KelChannel* channel) {
    if (!channel) return;
    channel->setOwner(this);
    m_channels.emplace_back(channel);
}

KelChannel* KelAnimation::getOrCreateChannel(const std::string& type) {
    for (const auto& c : m_channels)
        if (c->type == type) return c.get();
    KelChannel* c = KelChannel::create();
    c->type = type;
    c->loop = m_loop;
    c->unitTime = unitTime;
    c->delay = 0;
    c->node = getActionNode();
    addChannel(c);
    return c;
}

engine::Node* KelAnimation::getActionNode() {
    return dynamic_cast<engine::Node*>(m_object.get());
}

engine::FiniteTimeAction* KelAnimation::createActions() {
    std::vector<engine::FiniteTimeAction*> parts;
    parts.reserve(m_channels.size() + 1);
    for (const auto& channel : m_channels) {
        engine::FiniteTimeAction* a = channel->getActions();
        if (a)
            parts.push_back(a);
        else
            engine::log("invalid action for %s", channel->type.c_str());
    }
    if (m_duration > 0) {
        parts.push_back(engine::Sequence::create(engine::DelayTime::create(m_duration),
                                                 engine::CallFunc::create([this] { onAnimationEnd(); })));
    }
    if (parts.empty()) return nullptr;
    return engine::Spawn::create(parts);
}

bool KelAnimation::isActionDoneOnce() {
    return !m_action || m_action->isDone();
}

void KelAnimation::playAction() {
    if (m_starting || m_object.expired()) return;
    engine::RefPtr<KelAnimation> keep(this);
    if (!m_action) {
        // A missing group ends the list here: such an animation reports "Start" and never "End".
        m_action = engine::Sequence::create(
            engine::DelayTime::create(m_delay), engine::CallFunc::create([this] { onAnimationStart(); }),
            createActions(), engine::CallFunc::create([this] { onRunFinished(); }));
    }
    runAction();
    m_starting = true;
    fireAnimationEvent("Start");
    m_starting = false;
}

void KelAnimation::runAction() {
    engine::Node* node = getActionNode();
    if (!node || !m_action) {
        if (!node) engine::log("invalid action node");
        return;
    }
    // A running animation restarts from its beginning. Also covers a restart from the action's own last
    // step (a "next" chain naming this animation), where the action is done but still on the node.
    if (actionManager()->isRunning(m_action.get())) actionManager()->removeAction(m_action.get());
    ++m_runId;
    m_runActive = true;
    node->runAction(m_action.get());
}

void KelAnimation::stopAction() {
    if (!m_runActive) return;
    m_runActive = false;
    engine::Node* node = getActionNode();
    if (!node) return;  // the node is gone, and its actions with it
    engine::RefPtr<KelAnimation> keep(this);
    if (m_action) node->stopAction(m_action.get());
    fireAnimationEvent("Stop");
}

void KelAnimation::fireAnimationEvent(const std::string& name) {
    // Listeners may add listeners; those hear the next event.
    const size_t count = listeners.size();
    for (size_t i = 0; i < count && i < listeners.size(); ++i) {
        Listener listener = listeners[i];
        listener(this, name);
    }
}

void KelAnimation::onRunFinished() {
    if (!m_runActive) return;
    engine::RefPtr<KelAnimation> keep(this);  // an "End" handler may free the layout
    m_reachedEnd = true;
    onAnimationEnd();
    m_reachedEnd = false;
}

void KelAnimation::onAnimationEnd() {
    // Steps of a run that was stopped (or already ended) report nothing.
    if (!m_runActive) return;
    engine::RefPtr<KelAnimation> keep(this);
    const bool natural = m_reachedEnd;
    const unsigned run = m_runId;
    fireAnimationEvent("End");
    // A listener may have stopped or restarted the animation meanwhile.
    if (run == m_runId && m_runActive) {
        if (natural)
            m_runActive = false;
        else
            stopAction();
    }
    if (m_manager && m_manager->chainNext && !m_next.empty()) {
        // A "Start" handler of the next animation may free the whole layout: keep the manager and every
        // animation until the walk is done.
        engine::RefPtr<KelAnimationManager> manager(m_manager);
        const std::vector<KelAnimation*>& list = manager->getAnimations();
        const std::vector<engine::RefPtr<KelAnimation>> all(list.begin(), list.end());
        for (const auto& a : all)
            if (a->getName() == m_next) a->playAction();
    }
}

}  // namespace kel
