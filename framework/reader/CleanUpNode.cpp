#include "framework/reader/CleanUpNode.h"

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

void CleanUpNode::onEnter() {
    engine::Node::onEnter();
    runHandlers("onEnter");
}

void CleanUpNode::onExit() {
    engine::Node::onExit();
    runHandlers("onExit");
}

void CleanUpNode::runHandlers(const char* eventName) {
    if (!m_reader) return;
    engine::RefPtr<KelReader> keep = m_reader;
    // A handler's actions may change the list (e.g. by loading another layout); walk a snapshot.
    std::vector<engine::RefPtr<KelEventHandler>> handlers = m_reader->m_eventHandlers;
    for (auto& h : handlers)
        if (h->getEventName() == eventName) h->handleActions();
}

}  // namespace kel
