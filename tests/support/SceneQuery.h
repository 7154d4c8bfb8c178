#pragma once

#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace engine {
class Node;
}

namespace test {

// Screen tests look nodes up by their layout names and touch them as a player would.

// The first node of that name in `root`'s subtree (depth first, `root` included), or null.
engine::Node* findNamed(engine::Node* root, const std::string& name);
// Every node of that name in `root`'s subtree, in the same order.
void findAllNamed(engine::Node* root, const std::string& name, std::vector<engine::Node*>& out);
// A touch (id 0) down and up at a point of the window, and at the centre of a node.
void tapAt(const engine::Vec2& point);
void tapCentre(engine::Node* node);
// Runs n frames of 1/60 s.
void runFrames(int n);

}  // namespace test
