/*
 * Gives children their own scroll speed by recomputing each child's position whenever this node
 * moves. The plain addChild overloads all end in the one that takes a ratio and an offset, and
 * place does the arithmetic for additions, moves and changed settings. Entries hold bare child
 * pointers beside Node's own list, so adding and removing must update both.
 */
#include "engine/scene/ParallaxNode.h"

#include <algorithm>

namespace engine {

ParallaxNode* ParallaxNode::create() {
    auto* p = new ParallaxNode();
    p->autorelease();
    return p;
}

void ParallaxNode::addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset) {
    if (!child) return;
    Node::addChild(child, z);
    // A child that already has an entry gets the new values in it, so no child is listed twice.
    for (auto& e : m_entries)
        if (e.child == child) {
            e.ratio = ratio;
            e.offset = offset;
            place(e);
            return;
        }
    m_entries.push_back({child, ratio, offset});
    place(m_entries.back());
}

void ParallaxNode::addChild(Node* child) {
    addChild(child, child ? child->getLocalZOrder() : 0);
}
// At ratio (1, 1) the node's position cancels out in place, so the child stays where it was.
void ParallaxNode::addChild(Node* child, int localZOrder) {
    if (child) addChild(child, localZOrder, Vec2(1, 1), child->getPosition());
}
void ParallaxNode::addChild(Node* child, int localZOrder, int tag) {
    if (!child) return;
    child->setTag(tag);
    addChild(child, localZOrder);
}
void ParallaxNode::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) return;
    child->setName(name);
    addChild(child, localZOrder);
}

void ParallaxNode::removeChild(Node* child, bool cleanup) {
    // The entry goes before Node lets go of the child, so updateChildren cannot meet a stale
    // pointer.
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.child == child; }),
        m_entries.end());
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    m_entries.clear();
    Node::removeAllChildrenWithCleanup(cleanup);
}

// The base call comes first because place reads m_position.
void ParallaxNode::setPosition(const Vec2& position) {
    Node::setPosition(position);
    updateChildren();
}

// With offset 10, ratio 0.5 and this node at 100, the child goes to 10 + 50 - 100 = -40, which is
// 60 once the node's 100 is added back.
void ParallaxNode::place(const Entry& e) {
    Vec2 p = m_position;
    e.child->setPosition(Vec2(e.offset.x + p.x * e.ratio.x - p.x, e.offset.y + p.y * e.ratio.y - p.y));
}

void ParallaxNode::updateChildren() {
    for (auto& e : m_entries)
        place(e);
}

bool ParallaxNode::getParallaxInfo(const Node* child, Vec2& ratio, Vec2& offset) const {
    for (auto& e : m_entries)
        if (e.child == child) {
            ratio = e.ratio;
            offset = e.offset;
            return true;
        }
    return false;
}

bool ParallaxNode::setParallaxInfo(const Node* child, const Vec2& ratio, const Vec2& offset) {
    for (auto& e : m_entries)
        if (e.child == child) {
            e.ratio = ratio;
            e.offset = offset;
            place(e);
            return true;
        }
    return false;
}

}  // namespace engine
