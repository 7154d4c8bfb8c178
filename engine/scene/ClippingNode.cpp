/*
 * Keeps a stencil node entering and leaving the stage together with the node it clips. The stencil
 * is not a child, so the events are passed to it by hand, each after an isRunning() check that
 * prevents entering or leaving twice.
 */
#include "engine/scene/ClippingNode.h"

#include <algorithm>

namespace engine {

ClippingNode* ClippingNode::create() {
    return create(nullptr);
}

ClippingNode* ClippingNode::create(Node* stencil) {
    auto* c = new ClippingNode();
    c->setStencil(stencil);
    c->autorelease();
    return c;
}

ClippingNode::~ClippingNode() {
    if (m_stencil && m_stencil->isRunning()) m_stencil->onExit();
}

void ClippingNode::setStencil(Node* stencil) {
    if (m_stencil == stencil) return;
    // The old stencil must leave before the assignment, which may drop its last reference.
    if (m_stencil && m_stencil->isRunning()) m_stencil->onExit();
    m_stencil = stencil;
    if (stencil && m_running && !stencil->isRunning()) stencil->onEnter();
}

void ClippingNode::setAlphaThreshold(float threshold) {
    m_alphaThreshold = std::clamp(threshold, 0.f, 1.f);
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (m_stencil && !m_stencil->isRunning()) m_stencil->onEnter();
}

void ClippingNode::onExit() {
    if (m_stencil && m_stencil->isRunning()) m_stencil->onExit();
    Node::onExit();
}

}  // namespace engine
