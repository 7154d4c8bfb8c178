/*
 * Turns the XML text of a property list into a tree of PlistValue nodes and converts those nodes
 * to plain C++ types. parse() finds the root value and hands it to readValue(), which calls itself
 * for nested dictionaries and arrays. The as...() readers convert one node according to its kind;
 * the get...() readers look up a dictionary member first and give the fallback when it is absent.
 * Points, sizes and rectangles stay text in the tree until a caller passes them to a
 * parsePlist...() function.
 */
#include "engine/assets/PlistValue.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace engine {

// Null for a value that is no dictionary, so the get...() readers may be called on any node. The
// pointer refers into this node's own map and must not outlive it.
const PlistValue* PlistValue::find(const std::string& key) const {
    if (kind != Kind::DICT) return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &it->second;
}

double PlistValue::asDouble(double fallback) const {
    switch (kind) {
        case Kind::INTEGER:
        case Kind::REAL:
            return number;
        case Kind::BOOL:
            return boolean ? 1 : 0;
        case Kind::STRING: {
            char* end = nullptr;
            double v = std::strtod(text.c_str(), &end);
            // strtod leaves `end` at the start only when it read no number: "abc" gives the
            // fallback, "12px" gives 12.
            return end != text.c_str() ? v : fallback;
        }
        default:
            return fallback;
    }
}

namespace {
// A plain int() of a value outside the int range is undefined; files from the outside may hold any number.
int saturatedInt(double v, int fallback) {
    // NaN compares false with both limits below and would reach the cast, so it has to be caught
    // first.
    if (std::isnan(v)) return fallback;
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(v);
}
}  // namespace

int PlistValue::asInt(int fallback) const {
    return saturatedInt(asDouble(fallback), fallback);
}

bool PlistValue::asBool(bool fallback) const {
    switch (kind) {
        case Kind::BOOL:
            return boolean;
        case Kind::INTEGER:
        case Kind::REAL:
            return number != 0;
        case Kind::STRING:
            if (text == "true" || text == "YES" || text == "yes") return true;
            if (text == "false" || text == "NO" || text == "no") return false;
            return std::atof(text.c_str()) != 0;
        default:
            return fallback;
    }
}

std::string PlistValue::asString() const {
    switch (kind) {
        case Kind::STRING:
        case Kind::DATA:
        case Kind::INTEGER:
        case Kind::REAL:
            // Numbers come back as the file wrote them: "1.50" stays "1.50".
            return text;
        case Kind::BOOL:
            return boolean ? "true" : "false";
        default:
            return "";
    }
}

double PlistValue::getDouble(const std::string& key, double fallback) const {
    const PlistValue* v = find(key);
    return v ? v->asDouble(fallback) : fallback;
}
int PlistValue::getInt(const std::string& key, int fallback) const {
    // Goes through the double reader, so reals and numeric strings work too; the fraction is cut
    // towards zero, 2.9 giving 2.
    return saturatedInt(getDouble(key, double(fallback)), fallback);
}
bool PlistValue::getBool(const std::string& key, bool fallback) const {
    const PlistValue* v = find(key);
    return v ? v->asBool(fallback) : fallback;
}
std::string PlistValue::getString(const std::string& key, const std::string& fallback) const {
    const PlistValue* v = find(key);
    return v ? v->asString() : fallback;
}

namespace {

// readValue() recurses once per nesting level, so this bounds the stack a deeply nested file can
// use. The root has depth 0.
const int kMaxDepth = 64;

// Fills `out` from one element, chosen by its tag name. False passes up through every level, so
// one bad value deep in the tree fails the whole parse.
bool readValue(const tinyxml2::XMLElement* e, PlistValue& out, int depth) {
    if (depth > kMaxDepth) return false;
    std::string name = e->Name();
    const char* t = e->GetText();
    std::string text = t ? t : "";
    if (name == "dict") {
        out.kind = PlistValue::Kind::DICT;
        const tinyxml2::XMLElement* c = e->FirstChildElement();
        while (c) {
            // Children of a dictionary alternate between key and value: `c` stands on the key, `v`
            // on the element after it, and the loop goes on behind `v`.
            if (std::string(c->Name()) != "key") return false;
            const char* k = c->GetText();
            const tinyxml2::XMLElement* v = c->NextSiblingElement();
            if (!v) return false;
            PlistValue value;
            if (!readValue(v, value, depth + 1)) return false;
            // An empty key element has null text and is stored under "". When a key repeats, the
            // last value wins.
            out.dict[k ? k : ""] = std::move(value);
            c = v->NextSiblingElement();
        }
        return true;
    }
    if (name == "array") {
        out.kind = PlistValue::Kind::ARRAY;
        for (auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            PlistValue value;
            if (!readValue(c, value, depth + 1)) return false;
            out.array.push_back(std::move(value));
        }
        return true;
    }
    out.text = text;
    if (name == "string") {
        out.kind = PlistValue::Kind::STRING;
    } else if (name == "integer" || name == "real") {
        out.kind = name == "integer" ? PlistValue::Kind::INTEGER : PlistValue::Kind::REAL;
        // Integers are held as double as well, exact up to 2^53; the literal stays in `text`.
        out.number = std::strtod(text.c_str(), nullptr);
    } else if (name == "true" || name == "false") {
        out.kind = PlistValue::Kind::BOOL;
        out.boolean = name == "true";
    } else if (name == "data" || name == "date") {
        // The content is kept as the raw text, not decoded; dates share this kind.
        out.kind = PlistValue::Kind::DATA;
    } else {
        return false;
    }
    return true;
}

// Numbers of a geometry text in order: "{{1,2},{3,4}}" gives 1 2 3 4.
std::vector<float> numbersOf(const std::string& text) {
    std::vector<float> out;
    const char* p = text.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            float v = std::strtof(p, &end);
            // A lone sign or dot starts no number. Without this step `p` would stay where it is
            // and the loop would never end.
            if (end == p) {
                ++p;
                continue;
            }
            out.push_back(v);
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

}  // namespace

bool PlistValue::parse(const std::string& xml, PlistValue& out, std::string* error) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
        if (error) *error = doc.ErrorStr() ? doc.ErrorStr() : "malformed XML";
        return false;
    }
    const tinyxml2::XMLElement* root = doc.FirstChildElement("plist");
    // The "plist" wrapper is optional: without it the document's first element is taken as the
    // value.
    const tinyxml2::XMLElement* first = root ? root->FirstChildElement() : doc.FirstChildElement();
    if (!first) {
        if (error) *error = "no value";
        return false;
    }
    // readValue() only adds to the dictionary and array, so members left from an earlier use of
    // `out` must go first.
    out = PlistValue();
    if (!readValue(first, out, 0)) {
        if (error) *error = "malformed property list";
        return false;
    }
    return true;
}

Vec2 parsePlistPoint(const std::string& text) {
    auto n = numbersOf(text);
    return n.size() >= 2 ? Vec2(n[0], n[1]) : Vec2();
}

Size parsePlistSize(const std::string& text) {
    auto n = numbersOf(text);
    return n.size() >= 2 ? Size(n[0], n[1]) : Size();
}

Rect parsePlistRect(const std::string& text) {
    auto n = numbersOf(text);
    // "{{1,2},{3,4}}" gives origin 1,2 and size 3,4. Only the order of the numbers counts, not the
    // braces.
    return n.size() >= 4 ? Rect(n[0], n[1], n[2], n[3]) : Rect();
}

}  // namespace engine
