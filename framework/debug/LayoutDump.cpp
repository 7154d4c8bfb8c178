/*
 * Turns a node tree and the tables its reader filled into one JSON document. A pre-order walk
 * writes the nodes and records the number given to each; the name, tag, component and joint
 * sections then refer to nodes by those numbers, so the walk has to come first. What a type adds
 * to its nodes comes from writers in a process-wide registry keyed by type name, which is filled
 * on first use. A last pass turns non-finite numbers into null before the document is serialized,
 * indented or compact.
 */
#include "framework/debug/LayoutDump.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <vector>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/scene/Node.h"
#include "framework/reader/KelReader.h"

namespace kel {

namespace {

// Allocated on first use and never freed, so it works from static initializers and destructors of
// other translation units, whatever their order.
std::map<std::string, std::vector<LayoutDump::ExtraWriter>>& extraWriters() {
    static auto* writers = new std::map<std::string, std::vector<LayoutDump::ExtraWriter>>();
    return *writers;
}

rapidjson::Value text(const std::string& s, LayoutDump::Allocator& a) {
    return rapidjson::Value(s.c_str(), rapidjson::SizeType(s.size()), a);
}

// State of one walk: `node` fills `ids` and `next`, and `idOf` reads them, so asking for an id
// before the walk gives null.
struct Builder {
    LayoutDump::Allocator& alloc;
    std::unordered_map<const engine::Ref*, int> ids;
    int next = 0;

    rapidjson::Value node(const engine::Node* n) {
        using rapidjson::Value;
        Value v(rapidjson::kObjectType);
        // The number is taken before the children are visited: the root gets 0, its first child 1,
        // that child's first child 2, and the root's second child follows after the whole first
        // subtree.
        int id = next++;
        ids[n] = id;
        v.AddMember("id", id, alloc);
        v.AddMember("type", text(n->getTypeName(), alloc), alloc);
        v.AddMember("name", text(n->getName(), alloc), alloc);
        v.AddMember("tag", n->getTag(), alloc);
        v.AddMember("x", LayoutDump::number(n->getPositionX()), alloc);
        v.AddMember("y", LayoutDump::number(n->getPositionY()), alloc);
        v.AddMember("width", LayoutDump::number(n->getContentSize().width), alloc);
        v.AddMember("height", LayoutDump::number(n->getContentSize().height), alloc);
        v.AddMember("anchorX", LayoutDump::number(n->getAnchorPoint().x), alloc);
        v.AddMember("anchorY", LayoutDump::number(n->getAnchorPoint().y), alloc);
        v.AddMember("scaleX", LayoutDump::number(n->getScaleX()), alloc);
        v.AddMember("scaleY", LayoutDump::number(n->getScaleY()), alloc);
        v.AddMember("rotation", LayoutDump::number(n->getRotation()), alloc);
        v.AddMember("opacity", int(n->getOpacity()), alloc);
        char color[8];
        const engine::Color3B& c = n->getColor();
        std::snprintf(color, sizeof color, "#%02X%02X%02X", c.r, c.g, c.b);
        v.AddMember("color", Value(color, alloc), alloc);
        v.AddMember("visible", n->isVisible(), alloc);
        v.AddMember("zorder", n->getLocalZOrder(), alloc);
        Value extra(rapidjson::kObjectType);
        // The lookup is by exact type name, with no fallback to a base class.
        for (const char* key : {n->getTypeName(), "*"}) {
            auto it = extraWriters().find(key);
            if (it != extraWriters().end())
                for (const auto& w : it->second)
                    w(n, extra, alloc);
        }
        v.AddMember("extra", extra, alloc);
        Value children(rapidjson::kArrayType);
        for (const engine::Node* child : n->getChildren())
            children.PushBack(node(child), alloc);
        v.AddMember("children", children, alloc);
        return v;
    }

    rapidjson::Value idOf(const engine::Ref* r) {
        auto it = ids.find(r);
        if (it == ids.end()) return rapidjson::Value();  // not a node of the tree (e.g. an animation)
        return rapidjson::Value(it->second);
    }
};

}  // namespace

// Writers that run for the same node share one `extra` object, and RapidJSON does not look for an
// existing key when adding, so their keys must differ.
void LayoutDump::registerExtra(const std::string& typeName, ExtraWriter writer) {
    extraWriters()[typeName].push_back(std::move(writer));
}

// Widening 0.1f directly would give 0.10000000149011612; printing the shortest text "0.1" and
// parsing that as a double gives 0.1. A whole result is stored as an integer, so 100 is written as
// 100 and not 100.0, and -0 becomes 0. NaN and infinities become null.
rapidjson::Value LayoutDump::number(float value) {
    if (!std::isfinite(value)) return rapidjson::Value();
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf - 1, value);
    *res.ptr = '\0';
    double d = std::strtod(buf, nullptr);
    if (d == double(int64_t(d)) && std::abs(d) < 1e15) return rapidjson::Value(int64_t(d));
    return rapidjson::Value(d);
}

namespace {

// JSON has no infinities or NaN, and the writer stops at the first one: such a value is written as null.
void nullNonFinite(rapidjson::Value& v) {
    if (v.IsDouble()) {
        if (!std::isfinite(v.GetDouble())) v.SetNull();
    } else if (v.IsArray()) {
        for (auto& item : v.GetArray())
            nullNonFinite(item);
    } else if (v.IsObject()) {
        for (auto& member : v.GetObject())
            nullNonFinite(member.value);
    }
}

}  // namespace

namespace {
void registerExtrasOnce() {
    // The comma expression runs both registrations inside the static's initializer, hence once per
    // process; a second run would append the same writers again and double their keys in the dump.
    static const bool extrasRegistered = (registerLayoutDumpExtras(), registerPhysicsDumpExtras(), true);
    (void)extrasRegistered;
}
}  // namespace

bool LayoutDump::describes(const std::string& typeName) {
    // Without this, the answer would depend on whether a dump had been built before.
    registerExtrasOnce();
    auto it = extraWriters().find(typeName);
    return typeName != "*" && it != extraWriters().end() && !it->second.empty();
}

void LayoutDump::build(engine::Ref* root, KelReader* reader, rapidjson::Document& out) {
    using rapidjson::Value;
    registerExtrasOnce();
    out.SetObject();
    auto& a = out.GetAllocator();
    // The builder uses the output document's own allocator, because its values are moved into
    // `out` and their memory must live as long as that document.
    Builder b{a, {}, 0};
    if (auto* node = dynamic_cast<engine::Node*>(root)) {
        out.AddMember("root", b.node(node), a);
    } else {
        out.AddMember("root", Value(), a);
    }
    // Without a reader these five tables are still written, as empty objects.
    Value names(rapidjson::kObjectType), tags(rapidjson::kObjectType), components(rapidjson::kObjectType),
        properties(rapidjson::kObjectType), lists(rapidjson::kObjectType);
    if (reader) {
        // The name table is a hash table: the dump lists the names sorted, so that dumps compare.
        std::vector<std::pair<const std::string*, engine::Ref*>> named;
        // Pointers to the keys are collected, not copies, so the name table must not change until
        // the loop that writes them ends.
        for (const auto& [name, ref] : reader->m_names)
            if (ref) named.emplace_back(&name, ref.get());
        std::sort(named.begin(), named.end(),
                  [](const auto& l, const auto& r) { return *l.first < *r.first; });
        for (const auto& [name, ref] : named)
            names.AddMember(text(*name, a), b.idOf(ref), a);
        for (const auto& [tag, ref] : reader->m_tags)
            if (ref) tags.AddMember(text(std::to_string(tag), a), b.idOf(ref.get()), a);
        std::vector<std::string> keys;
        for (const auto& entry : reader->m_components)
            keys.push_back(entry.first);
        std::sort(keys.begin(), keys.end());
        for (const auto& k : keys) {
            Value ids(rapidjson::kArrayType);
            // A component outside the tree keeps its place in the list as null.
            for (const auto& n : reader->m_components[k])
                ids.PushBack(b.idOf(n), a);
            components.AddMember(text(k, a), ids, a);
        }
        std::map<std::string, std::string> props(reader->m_properties.begin(), reader->m_properties.end());
        for (const auto& [k, v] : props)
            properties.AddMember(text(k, a), text(v, a), a);
        std::map<std::string, std::vector<std::string>> sorted(reader->m_lists.begin(),
                                                               reader->m_lists.end());
        for (const auto& [k, items] : sorted) {
            Value arr(rapidjson::kArrayType);
            for (const auto& s : items)
                arr.PushBack(text(s, a), a);
            lists.AddMember(text(k, a), arr, a);
        }
    }
    out.AddMember("names", names, a);
    out.AddMember("tags", tags, a);
    out.AddMember("components", components, a);
    out.AddMember("properties", properties, a);
    out.AddMember("lists", lists, a);
    out.AddMember("joints",
                  physicsJoints(
                      root, [&b](const engine::Ref* r) { return b.idOf(r); }, a),
                  a);
    // Values from `number` are finite or null already; this catches doubles that writers add
    // directly, such as a web page's height.
    nullNonFinite(out);
}

std::string LayoutDump::dump(engine::Ref* root, KelReader* reader, bool pretty) {
    rapidjson::Document doc;
    build(root, reader, doc);
    rapidjson::StringBuffer buffer;
    if (pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
        w.SetIndent(' ', 2);
        doc.Accept(w);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
        doc.Accept(w);
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace kel
