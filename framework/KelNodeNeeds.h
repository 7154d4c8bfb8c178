#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
class Label;
class Node;
class Ref;
class Sprite;
namespace ui {
class Widget;
}
}  // namespace engine

namespace kel {

class KelReader;

// What a controller expects behind a name of its layout.
enum class NodeKind {
    Node,       // any node
    Sprite,     // engine::Sprite
    Label,      // engine::Label
    Widget,     // any engine::ui::Widget
    Button,     // engine::ui::Button
    ListView,   // engine::ui::ListView
    TextField,  // engine::ui::TextField
    Slider,     // engine::ui::Slider
    Property,   // a <Property key=...>
    List,       // a <List name=...>
};

struct NodeNeed {
    const char* name;
    NodeKind kind;
    // Optional names may be missing from a layout (the controller copes); the others must be there.
    bool optional = false;
};

// The names a controller looks up in a layout, declared once beside the controller (a static object in
// its .cpp) and used both by its lookups and by "kelview lint", so that the two cannot drift: a lookup
// of a name that is not declared, or as a kind it is not declared as, finds nothing and logs why.
//
//   const kel::KelNodeNeeds kNodes("MessageController", "", {{"msg", kel::NodeKind::Label}});
//   if (engine::Label* msg = kNodes.label(m_reader, "msg")) ...
//
// `owner` is the class name a layout's <Component name=...> gives; `layout` is empty for the layout that
// names the controller, or the path of a layout the controller reads itself (a list's rows).
class KelNodeNeeds {
  public:
    KelNodeNeeds(const char* owner, const char* layout, std::initializer_list<NodeNeed> needs);
    ~KelNodeNeeds();
    KelNodeNeeds(const KelNodeNeeds&) = delete;
    KelNodeNeeds& operator=(const KelNodeNeeds&) = delete;

    // Typed lookups through `reader` (null readers and missing names give null).
    engine::Node* node(KelReader* reader, const std::string& name) const;
    engine::Sprite* sprite(KelReader* reader, const std::string& name) const;
    engine::Label* label(KelReader* reader, const std::string& name) const;
    engine::ui::Widget* widget(KelReader* reader, const std::string& name) const;
    // For Button, ListView, TextField and Slider: get<engine::ui::ListView>(reader, "list",
    // NodeKind::ListView).
    template <class T>
    T* get(KelReader* reader, const std::string& name, NodeKind kind) const {
        return dynamic_cast<T*>(find(reader, name, kind));
    }
    std::string property(KelReader* reader, const std::string& key) const;
    bool propertyBoolean(KelReader* reader, const std::string& key) const;
    std::vector<std::string> list(KelReader* reader, const std::string& name) const;

    // The declaration of `name`, or null (no log line: for helpers that pick a lookup by the declared kind).
    const NodeNeed* need(const std::string& name) const;

    const std::string& owner() const { return m_owner; }
    const std::string& layout() const { return m_layout; }
    const std::vector<NodeNeed>& needs() const { return m_needs; }

    // Whether an object of the layout's name table is of the kind (Property and List are never objects).
    static bool matches(NodeKind kind, engine::Ref* object);
    static const char* kindName(NodeKind kind);
    // Every declaration of the process, in registration order.
    static const std::vector<const KelNodeNeeds*>& all();

  private:
    engine::Ref* find(KelReader* reader, const std::string& name, NodeKind kind) const;
    bool declared(const std::string& name, NodeKind kind) const;

    std::string m_owner;
    std::string m_layout;
    std::vector<NodeNeed> m_needs;
    // Lookups run on every table message (the table declares over a hundred names), so each name leads
    // straight to its first declaration, and each declaration to the next one of the same name.
    std::unordered_map<std::string_view, uint32_t> m_first;
    std::vector<uint32_t> m_nextSame;
};

}  // namespace kel
