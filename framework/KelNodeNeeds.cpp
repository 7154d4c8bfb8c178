/*
 * Checks a controller's lookups against the names and kinds it declared, before the reader is
 * asked for anything. Object lookups pass through find(), which consults declared(), fetches the
 * object and tests its runtime type with matches(); the typed accessors then only cast the result.
 * Properties and lists are not objects, so they call declared() themselves and go straight to the
 * reader. Each set also enters itself in one process-wide registry while it lives.
 */
#include "framework/KelNodeNeeds.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Widget.h"
#include "framework/reader/KelReader.h"

namespace kel {

namespace {

// Ends a chain in m_nextSame, and stands for an unknown name in declared().
constexpr uint32_t kNone = UINT32_MAX;

std::vector<const KelNodeNeeds*>& registry() {
    // Built on first use and never deleted, so static sets in other source files can register and
    // unregister whatever the order of static construction and destruction.
    static auto* list = new std::vector<const KelNodeNeeds*>();
    return *list;
}

// A lookup as `asked` is satisfied by a declaration as `declared` when the declared kind is the asked one
// or a narrower one (a node lookup of a declared label, a widget lookup of a declared button).
bool covers(NodeKind asked, NodeKind declared) {
    if (asked == declared) return true;
    switch (asked) {
        case NodeKind::Node:
            return declared != NodeKind::Property && declared != NodeKind::List;
        case NodeKind::Widget:
            return declared == NodeKind::Button || declared == NodeKind::ListView ||
                   declared == NodeKind::TextField || declared == NodeKind::Slider;
        // The remaining kinds accept only themselves: a button lookup of a name declared as Widget
        // is refused.
        default:
            return false;
    }
}

}  // namespace

// A null layout becomes empty, but owner must not be null. m_first keeps views of the name
// pointers, so those strings must outlive the set, as literals do.
KelNodeNeeds::KelNodeNeeds(const char* owner, const char* layout, std::initializer_list<NodeNeed> needs)
    : m_owner(owner), m_layout(layout ? layout : ""), m_needs(needs), m_nextSame(m_needs.size(), kNone) {
    // Walking backwards leaves each name's earliest declaration at the head of its chain. With
    // "a", "b", "a", index 2 enters "a" first; index 0 then links to 2 and takes its place, giving
    // 0, 2, kNone.
    for (uint32_t i = uint32_t(m_needs.size()); i-- > 0;) {
        auto [it, added] = m_first.emplace(m_needs[i].name, i);
        if (!added) {
            m_nextSame[i] = it->second;
            it->second = i;
        }
    }
    registry().push_back(this);
}

KelNodeNeeds::~KelNodeNeeds() {
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

// This is the live list: constructing or destroying a set while iterating over it invalidates the
// iterators.
const std::vector<const KelNodeNeeds*>& KelNodeNeeds::all() {
    return registry();
}

// Gives only the first declaration when a name is declared under several kinds.
const NodeNeed* KelNodeNeeds::need(const std::string& name) const {
    auto it = m_first.find(name);
    return it == m_first.end() ? nullptr : &m_needs[it->second];
}

bool KelNodeNeeds::declared(const std::string& name, NodeKind kind) const {
    auto it = m_first.find(name);
    // One covering declaration is enough, so a name declared as both Label and Property serves
    // either lookup.
    for (uint32_t i = it == m_first.end() ? kNone : it->second; i != kNone; i = m_nextSame[i])
        if (covers(kind, m_needs[i].kind)) return true;
    engine::log("KelNodeNeeds: %s looks up %s \"%s\"%s%s, which it does not declare", m_owner.c_str(),
                kindName(kind), name.c_str(), m_layout.empty() ? "" : " in ", m_layout.c_str());
    return false;
}

engine::Ref* KelNodeNeeds::find(KelReader* reader, const std::string& name, NodeKind kind) const {
    // declared() runs first, so an undeclared name is logged even when the reader is null.
    if (!declared(name, kind) || !reader) return nullptr;
    engine::Ref* object = reader->getRef(name);
    // Tests the asked kind, not the declared one. A mismatch gives null without a log line here.
    return matches(kind, object) ? object : nullptr;
}

engine::Node* KelNodeNeeds::node(KelReader* reader, const std::string& name) const {
    return dynamic_cast<engine::Node*>(find(reader, name, NodeKind::Node));
}

engine::Sprite* KelNodeNeeds::sprite(KelReader* reader, const std::string& name) const {
    return dynamic_cast<engine::Sprite*>(find(reader, name, NodeKind::Sprite));
}

engine::Label* KelNodeNeeds::label(KelReader* reader, const std::string& name) const {
    return dynamic_cast<engine::Label*>(find(reader, name, NodeKind::Label));
}

engine::ui::Widget* KelNodeNeeds::widget(KelReader* reader, const std::string& name) const {
    return dynamic_cast<engine::ui::Widget*>(find(reader, name, NodeKind::Widget));
}

std::string KelNodeNeeds::property(KelReader* reader, const std::string& key) const {
    // An undeclared key and a null reader both give an empty string; only the first is logged.
    if (!declared(key, NodeKind::Property) || !reader) return std::string();
    return reader->getProperty(key);
}

bool KelNodeNeeds::propertyBoolean(KelReader* reader, const std::string& key) const {
    if (!declared(key, NodeKind::Property) || !reader) return false;
    return reader->getPropertyBoolean(key);
}

std::vector<std::string> KelNodeNeeds::list(KelReader* reader, const std::string& name) const {
    if (!declared(name, NodeKind::List) || !reader) return {};
    return reader->getList(name);
}

bool KelNodeNeeds::matches(NodeKind kind, engine::Ref* object) {
    if (!object) return false;
    switch (kind) {
        case NodeKind::Node:
            return dynamic_cast<engine::Node*>(object) != nullptr;
        case NodeKind::Sprite:
            return dynamic_cast<engine::Sprite*>(object) != nullptr;
        case NodeKind::Label:
            return dynamic_cast<engine::Label*>(object) != nullptr;
        case NodeKind::Widget:
            return dynamic_cast<engine::ui::Widget*>(object) != nullptr;
        case NodeKind::Button:
            return dynamic_cast<engine::ui::Button*>(object) != nullptr;
        case NodeKind::ListView:
            return dynamic_cast<engine::ui::ListView*>(object) != nullptr;
        case NodeKind::TextField:
            return dynamic_cast<engine::ui::TextField*>(object) != nullptr;
        case NodeKind::Slider:
            return dynamic_cast<engine::ui::Slider*>(object) != nullptr;
        case NodeKind::Property:
        case NodeKind::List:
            return false;
    }
    // Reached only by a value outside the enumerators, since every kind returns above.
    return false;
}

const char* KelNodeNeeds::kindName(NodeKind kind) {
    switch (kind) {
        case NodeKind::Node:
            return "node";
        case NodeKind::Sprite:
            return "sprite";
        case NodeKind::Label:
            return "label";
        case NodeKind::Widget:
            return "widget";
        case NodeKind::Button:
            return "button";
        case NodeKind::ListView:
            return "list view";
        case NodeKind::TextField:
            return "text field";
        case NodeKind::Slider:
            return "slider";
        case NodeKind::Property:
            return "property";
        case NodeKind::List:
            return "list";
    }
    return "node";
}

}  // namespace kel
