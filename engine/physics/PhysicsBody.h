#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

class Node;

// A body attached to a node; the node keeps it alive.
class PhysicsBody : public Ref {
  public:
    static PhysicsBody* create();
    Node* getNode() const { return m_node; }
    void setNode(Node* node) { m_node = node; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

  private:
    Node* m_node = nullptr;
    int m_tag = 0;
};

}  // namespace engine
