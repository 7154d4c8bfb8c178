#pragma once

#include <cstddef>

#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

// Runs actions on their targets each frame. Holds a reference to each action and to each target with
// actions. Actions may be added, stopped or removed from inside any step.
class ActionManager {
  public:
    ActionManager();
    ~ActionManager();

    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActions();
    void removeAllActionsFromTarget(const Node* target);
    void removeActionByTag(int tag, const Node* target);
    void removeAllActionsByTag(int tag, const Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    size_t getNumberOfRunningActions() const;
    bool isRunning(const Action* action) const;

    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);
    std::vector<Node*> pauseAllRunningActions();
    void resumeTargets(const std::vector<Node*>& targets);

    void update(float dt);

  private:
    struct Element {
        Node* target;
        std::vector<Action*> actions;  // null slots are removed actions awaiting compaction
        bool paused = false;
        bool dead = false;
    };
    Element* find(const Node* target) const;
    void removeAt(Element* e, size_t index);
    void compact(Element* e);
    void purge();
    void sweep();  // drops removed slots and empty elements after an update

    std::unordered_map<const Node*, Element*> m_targets;
    std::vector<Element*> m_order;
    std::vector<Element*> m_dying;  // scratch buffer of purge()
    int m_updating = 0;
    bool m_needsSweep = false;  // an action was removed since the last sweep of empty slots
};

}  // namespace engine
