#pragma once

#include <functional>
#include <string>

#include <rapidjson/document.h>

namespace engine {
class Node;
class Ref;
}  // namespace engine

namespace kel {

class KelReader;

// Writes a read layout as one JSON document: the node tree with each node's state, and the reader's
// name, tag, component, property and list tables. Node ids number the nodes in pre-order from 0.
//
// Each node carries an "extra" object for what its type adds; display and widget classes contribute
// their keys through registerExtra, keyed by Node::getTypeName().
class LayoutDump {
  public:
    using Allocator = rapidjson::Document::AllocatorType;
    // Adds members to `extra` (an object) for `node`.
    using ExtraWriter =
        std::function<void(const engine::Node* node, rapidjson::Value& extra, Allocator& alloc)>;

    // Several writers may be registered for one type; they run in registration order. Writers under "*"
    // run for every node, after those of its type.
    static void registerExtra(const std::string& typeName, ExtraWriter writer);
    // Whether a writer of its own (not only the "*" ones) describes nodes of `typeName`.
    static bool describes(const std::string& typeName);

    // The document for `root` (what the reader returned; may be null) and `reader`'s tables.
    static std::string dump(engine::Ref* root, KelReader* reader, bool pretty = true);
    static void build(engine::Ref* root, KelReader* reader, rapidjson::Document& out);

    // A float as the shortest decimal text that reads back as the same float.
    static rapidjson::Value number(float value);

    // The joints of the physics worlds in the tree (LayoutDumpPhysics.cpp); bodies as node ids by `idOf`.
    static rapidjson::Value physicsJoints(engine::Ref* root,
                                          const std::function<rapidjson::Value(const engine::Ref*)>& idOf,
                                          Allocator& alloc);
};

// Registers the writers of the display objects and widgets (LayoutDumpExtras.cpp) and of physics bodies
// and worlds (LayoutDumpPhysics.cpp); build() calls them once.
void registerLayoutDumpExtras();
void registerPhysicsDumpExtras();

}  // namespace kel
