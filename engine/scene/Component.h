#pragma once

#include <string>

#include "engine/base/Ref.h"

namespace engine {

class Node;

// A named behaviour attached to a node. The owner calls onEnter/onExit when it enters or leaves the stage.
// One component may be attached to several nodes; its owner is the node it was attached to last.
class Component : public Ref {
  public:
    Component();
    ~Component() override;

    virtual bool init() { return true; }
    virtual void onEnter() {}
    virtual void onExit() {}
    virtual void onAdd() {}
    virtual void onRemove() {}

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    Node* getOwner() const { return m_owner; }
    void setOwner(Node* owner) { m_owner = owner; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

  private:
    std::string m_name;
    Node* m_owner = nullptr;
    bool m_enabled = true;
};

}  // namespace engine
