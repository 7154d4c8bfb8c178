#include "engine/action/ActionManager.h"

#include <algorithm>

#include "engine/action/Action.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() {
    removeAllActions();
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    auto it = m_targets.find(target);
    return it == m_targets.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Element* e = find(target);
    if (!e) {
        e = new Element{target, {}, paused, false};
        target->retain();
        m_targets[target] = e;
        m_order.push_back(e);
    }
    if (std::find(e->actions.begin(), e->actions.end(), action) != e->actions.end()) return;
    action->retain();
    e->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAt(Element* e, size_t index) {
    Action* a = e->actions[index];
    if (!a) return;
    e->actions[index] = nullptr;
    // A removed action that is still running is stopped, so a composite stopped from inside one of its
    // children's callbacks sees it and does no more work in that step. (A finished action was stopped
    // already and has no target.)
    if (a->getTarget()) a->stop();
    a->release();
    m_needsSweep = true;
    if (!m_updating) compact(e);
}

void ActionManager::compact(Element* e) {
    if (!m_updating)
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
    bool empty = std::all_of(e->actions.begin(), e->actions.end(), [](Action* a) { return a == nullptr; });
    if (empty && !e->dead) {
        e->dead = true;
        m_targets.erase(e->target);
    }
    if (!m_updating) purge();
}

void ActionManager::purge() {
    // One pass keeps the live elements in order; the dead ones are released only after m_order is
    // consistent again, since releasing may destroy a node, which calls back into this manager.
    m_dying.clear();
    size_t kept = 0;
    for (Element* e : m_order) {
        if (e->dead)
            m_dying.push_back(e);
        else
            m_order[kept++] = e;
    }
    if (m_dying.empty()) return;
    m_order.resize(kept);
    std::vector<Element*> dying;
    dying.swap(m_dying);
    for (Element* e : dying) {
        Node* t = e->target;
        delete e;
        t->release();
    }
    dying.clear();
    if (m_dying.empty()) m_dying.swap(dying);  // keep the buffer for the next purge
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Element* e = find(action->getOriginalTarget());
    if (!e) return;
    for (size_t i = 0; i < e->actions.size(); ++i)
        if (e->actions[i] == action) {
            removeAt(e, i);
            return;
        }
}

void ActionManager::removeAllActions() {
    std::vector<const Node*> targets;
    for (Element* e : m_order)
        if (!e->dead) targets.push_back(e->target);
    // Deferred like an update, so that the targets are purged in one pass rather than one pass each.
    ++m_updating;
    for (const Node* t : targets)
        removeAllActionsFromTarget(t);
    --m_updating;
    if (!m_updating) sweep();
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    Element* e = find(target);
    if (!e) return;
    ++m_updating;  // defer compaction until every slot is cleared
    for (size_t i = 0; i < e->actions.size(); ++i)
        removeAt(e, i);
    --m_updating;
    compact(e);
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    Element* e = find(target);
    if (!e) return;
    for (size_t i = 0; i < e->actions.size(); ++i)
        if (e->actions[i] && e->actions[i]->getTag() == tag) {
            removeAt(e, i);
            return;
        }
}

void ActionManager::removeAllActionsByTag(int tag, const Node* target) {
    Element* e = find(target);
    if (!e) return;
    ++m_updating;
    for (size_t i = 0; i < e->actions.size(); ++i)
        if (e->actions[i] && e->actions[i]->getTag() == tag) removeAt(e, i);
    --m_updating;
    compact(e);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Element* e = find(target);
    if (!e) return nullptr;
    for (Action* a : e->actions)
        if (a && a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Element* e = find(target);
    if (!e) return 0;
    return size_t(
        std::count_if(e->actions.begin(), e->actions.end(), [](Action* a) { return a != nullptr; }));
}

size_t ActionManager::getNumberOfRunningActions() const {
    size_t n = 0;
    for (auto& kv : m_targets)
        n += getNumberOfRunningActionsInTarget(kv.first);
    return n;
}

bool ActionManager::isRunning(const Action* action) const {
    if (!action) return false;
    Element* e = find(action->getOriginalTarget());
    return e && std::find(e->actions.begin(), e->actions.end(), action) != e->actions.end();
}

void ActionManager::pauseTarget(const Node* target) {
    if (Element* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(const Node* target) {
    if (Element* e = find(target)) e->paused = false;
}

std::vector<Node*> ActionManager::pauseAllRunningActions() {
    std::vector<Node*> result;
    for (Element* e : m_order)
        if (!e->dead && !e->paused) {
            e->paused = true;
            result.push_back(e->target);
        }
    return result;
}

void ActionManager::resumeTargets(const std::vector<Node*>& targets) {
    for (Node* t : targets)
        resumeTarget(t);
}

void ActionManager::update(float dt) {
    ++m_updating;
    const size_t count = m_order.size();
    for (size_t i = 0; i < count; ++i) {
        Element* e = m_order[i];
        if (e->dead || e->paused) continue;
        // Indexing (not iterators): steps may append actions to this same list.
        for (size_t k = 0; k < e->actions.size(); ++k) {
            Action* a = e->actions[k];
            if (!a) continue;
            a->retain();
            a->step(dt);
            if (e->actions.size() > k && e->actions[k] == a && a->isDone()) {
                a->stop();
                if (e->actions.size() > k && e->actions[k] == a) removeAt(e, k);
            }
            a->release();
            if (e->dead || e->paused) break;
        }
    }
    --m_updating;
    if (!m_updating) sweep();
}

void ActionManager::sweep() {
    // Skipped on frames in which no action was removed (the common case).
    if (!m_needsSweep) return;
    m_needsSweep = false;
    for (Element* e : m_order) {
        if (e->dead) continue;
        if (std::find(e->actions.begin(), e->actions.end(), nullptr) == e->actions.end()) continue;
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
        if (e->actions.empty()) {
            e->dead = true;
            m_targets.erase(e->target);
        }
    }
    purge();
}

}  // namespace engine
