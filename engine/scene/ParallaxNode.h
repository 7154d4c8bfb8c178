#pragma once

#include <vector>

#include "engine/scene/Node.h"

namespace engine {

// Moves its children by a ratio of its own movement: a child added with ratio r and offset o appears at
// o + r * P in the parallax node's parent space, P being the parallax node's position. So a ratio of (1, 1)
// moves with the node, (0, 0) stays put and (0.5, 0.5) moves at half its speed. The child's own position is
// kept at o + r * P - P (it is relative to the parallax node) and is updated whenever the node moves.
class ParallaxNode : public Node {
  public:
    static ParallaxNode* create();
    const char* getTypeName() const override { return "ParallaxNode"; }

    void addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset);
    // Plain additions follow with ratio (1, 1) and their current position as offset.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void setPosition(const Vec2& position) override;
    using Node::setPosition;

    // Ratio and offset of a child; false when it was not added here.
    bool getParallaxInfo(const Node* child, Vec2& ratio, Vec2& offset) const;
    // Re-places every child (after a child's ratio or offset was changed with setParallaxInfo).
    bool setParallaxInfo(const Node* child, const Vec2& ratio, const Vec2& offset);
    void updateChildren();

  private:
    struct Entry {
        Node* child;
        Vec2 ratio;
        Vec2 offset;
    };
    void place(const Entry& e);
    std::vector<Entry> m_entries;
};

}  // namespace engine
