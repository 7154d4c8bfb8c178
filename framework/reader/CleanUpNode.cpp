/*
 * Ties a layout's "onEnter" and "onExit" handlers and its delayed actions to its root's time on
 * the stage. attachTo installs two parts that each hold the reader: the node runs the enter
 * handlers and holds or releases pending runs, the hook runs the exit handlers.
 */
#include "framework/reader/CleanUpNode.h"

#include <climits>
#include <vector>

#include "framework/reader/KelReader.h"

namespace kel {

CleanUpNode* CleanUpNode::create(KelReader* reader) {
    auto* n = new CleanUpNode(reader);
    n->init();
    n->autorelease();
    return n;
}

CleanUpNode::CleanUpNode(KelReader* reader) : m_reader(reader) {
    setVisible(false);
}

CleanUpNode::~CleanUpNode() = default;

void CleanUpNode::attachTo(engine::Node* root) {
    root->addChild(this, INT_MAX);
    root->addComponent(LayoutExitHook::create(m_reader.get()));
}

void CleanUpNode::onEnter() {
    engine::Node::onEnter();
    // Clocks resume before the handlers run, because a handler's action may remove this node;
    // nothing here touches m_reader afterwards.
    holdPendingRuns(false);
    runLayoutHandlers(m_reader.get(), "onEnter");
}

void CleanUpNode::onExit() {
    engine::Node::onExit();
    // The "onExit" handlers ran from the exit hook, before the tree started to leave.
    holdPendingRuns(true);
}

void runLayoutHandlers(KelReader* reader, const char* eventName) {
    if (!reader) return;
    // The actions may free the node or hook that holds the reader, so it is kept until the loop
    // ends.
    engine::RefPtr<KelReader> keep(reader);
    // A handler's actions may change the list (e.g. by loading another layout); walk a snapshot.
    std::vector<engine::RefPtr<KelEventHandler>> handlers = reader->m_eventHandlers;
    for (auto& h : handlers)
        if (h->getEventName() == eventName) h->handleActions();
}

void CleanUpNode::holdPendingRuns(bool held) {
    if (!m_reader) return;
    for (const auto& h : m_reader->m_eventHandlers)
        for (const auto& a : h->getActions())
            a->setHeld(held);
}

LayoutExitHook* LayoutExitHook::create(KelReader* reader) {
    auto* hook = new LayoutExitHook();
    hook->m_reader = reader;
    hook->setName("LayoutExitHook");
    hook->autorelease();
    return hook;
}

void LayoutExitHook::onExit() {
    runLayoutHandlers(m_reader.get(), "onExit");
}

}  // namespace kel
