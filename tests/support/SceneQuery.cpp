/*
 * Finds nodes by walking the scene tree and feeds touches straight into the event dispatcher, with
 * nothing passing through a real window.
 */
#include "SceneQuery.h"

#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Node.h"

namespace test {

engine::Node* findNamed(engine::Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    for (engine::Node* c : root->getChildren())
        if (engine::Node* hit = findNamed(c, name)) return hit;
    return nullptr;
}

// Appends to `out` without clearing it, and goes on below a match, so nested nodes of the same
// name are found too.
void findAllNamed(engine::Node* root, const std::string& name, std::vector<engine::Node*>& out) {
    if (!root) return;
    if (root->getName() == name) out.push_back(root);
    for (engine::Node* c : root->getChildren())
        findAllNamed(c, name, out);
}

void tapAt(const engine::Vec2& point) {
    auto* d = engine::Director::getInstance()->getEventDispatcher();
    // Both events go out in one call with no frame between them.
    d->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 0, point);
    d->dispatchTouch(engine::EventTouch::EventCode::ENDED, 0, point);
}

void tapCentre(engine::Node* node) {
    const engine::Size size = node->getContentSize();
    tapAt(node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
}

// Unlike pumpFor this does not sleep: 60 frames advance the engine by one second of its own time.
void runFrames(int n) {
    for (int i = 0; i < n; ++i)
        engine::Director::getInstance()->mainLoop(1.0f / 60);
}

}  // namespace test
