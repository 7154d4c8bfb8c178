// Common node attributes, reference sizes and attachment.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include <tinyxml2.h>

#include "engine/core/Director.h"
#include "engine/scene/ParallaxNode.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "framework/reader/CleanUpNode.h"
#include "framework/reader/KelReader.h"

namespace kel {

namespace {

// The reference size of relative positions and sizes: the parent node's content size, or the window.
engine::Size referenceSizeOf(engine::Node* parent) {
    return parent ? parent->getContentSize() : engine::Director::getInstance()->getWinSize();
}

// A character that is no hexadecimal digit counts as 0, so a malformed colour still gives some
// colour and never an error.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Truncation toward zero that stays defined for values outside the integer range (and NaN).
int64_t truncate(float v) {
    // NaN is the one value that differs from itself, and casting it to an integer is undefined.
    if (!(v == v)) return 0;
    // The bounds lie just inside 2^63 (about 9.223e18), so whatever reaches the cast below fits an
    // int64_t.
    if (v >= 9.2e18f) return INT64_MAX;
    if (v <= -9.2e18f) return INT64_MIN;
    return int64_t(v);
}

// A float as an int, truncated and clamped to the int range (a content size of 2^31, which the largest
// int size becomes as a float, is no int).
int clampedInt(float v) {
    // The clamp works on 64 bits and the narrowing comes last: 2147483648 becomes 2147483647 and
    // does not wrap to a negative size.
    return int(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, truncate(v))));
}

// Reads exactly two characters, which the caller must know to exist. "1f" gives 1 * 16 + 15 = 31.
uint8_t hexPair(const char* p) {
    return uint8_t(hexDigit(p[0]) * 16 + hexDigit(p[1]));
}

// Visible stands for an offset from the visible origin, not for an edge; Other is a type that is
// not recognised, whose value is used unchanged.
enum class Edge { Low, Middle, High, Visible, Other };

struct Edges {
    Edge x, y;
};

// Which edge of the reference a position type counts from along each axis ("LeftTop": the left and the
// top). Read by prefix and suffix rather than by a chain of string comparisons per axis.
Edges edgesOf(const char* t) {
    if (!t) return {Edge::Low, Edge::Low};
    if (is(t, "VisibleOrigin")) return {Edge::Visible, Edge::Visible};
    Edge x;
    const char* rest;
    if (std::strncmp(t, "Left", 4) == 0) {
        x = Edge::Low, rest = t + 4;
    } else if (std::strncmp(t, "Right", 5) == 0) {
        x = Edge::High, rest = t + 5;
    } else if (std::strncmp(t, "Center", 6) == 0) {
        x = Edge::Middle, rest = t + 6;
        if (!*rest) return {Edge::Middle, Edge::Middle};  // "Center"
    } else {
        return {Edge::Other, Edge::Other};
    }
    if (is(rest, "Top")) return {x, Edge::High};
    if (is(rest, "Bottom")) return {x, Edge::Low};
    if (x != Edge::Middle && is(rest, "Center")) return {x, Edge::Middle};
    return {Edge::Other, Edge::Other};
}

// The attributes that say how an element's position and size are read ("positionType", "positionUnit",
// "sizeType"; null when absent), found in one pass.
struct LayoutAttributes {
    const char* type = nullptr;
    const char* unit = nullptr;
    const char* sizeType = nullptr;
    LayoutAttributes() = default;
    LayoutAttributes(const char* type_, const char* unit_) : type(type_), unit(unit_) {}
    // edgesOf(type), worked out once for both axes.
    const Edges& edges() const {
        if (!m_edgesKnown) m_edges = edgesOf(type), m_edgesKnown = true;
        return m_edges;
    }
    // Takes the attribute when it is one of them; the first of duplicates counts, as with
    // XMLElement::Attribute.
    void take(const char* name, const XMLAttribute* a) {
        if (name[0] == 'p') {
            if (std::strncmp(name, "position", 8) != 0) return;
            if (!type && is(name + 8, "Type")) type = a->Value();
            if (!unit && is(name + 8, "Unit")) unit = a->Value();
        } else if (name[0] == 's' && !sizeType && is(name, "sizeType")) {
            sizeType = a->Value();
        }
    }

  private:
    mutable Edges m_edges{Edge::Low, Edge::Low};
    mutable bool m_edgesKnown = false;
};

LayoutAttributes layoutAttributes(const XMLElement* element) {
    LayoutAttributes found;
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        found.take(a->Name(), a);
    return found;
}

// Percent values are fractions of the reference, not numbers up to 100. With reference 960 and
// value 0.25, p is 240: Low gives 240, Middle 480 + 240 = 720 and High 960 - 240 = 720.
float position(const char* unit, float value, int reference, float visibleOrigin, Edge edge) {
    float p = unit && is(unit, "Percent") ? value * float(reference) : value;
    switch (edge) {
        case Edge::Low:
            return p;
        case Edge::Middle:
            // Integer division: a reference of 5 has its middle at 2, not 2.5.
            return p + float(reference / 2);
        case Edge::High:
            return float(reference) - p;
        case Edge::Visible:
            // Takes the raw value, not p, so a "Percent" unit has no effect with this type or with
            // an unrecognised one.
            return value + visibleOrigin;
        case Edge::Other:
            break;
    }
    return value;
}

int size(const char* type, float value, float reference, float visible) {
    float v = value;
    if (type && is(type, "Percent")) v = value * reference;
    if (type && is(type, "VisiblePercent")) v = value * visible;
    return clampedInt(v);
}

}  // namespace

namespace {

// As XMLUtil::ToInt: "%x" after a "0x" prefix (leading spaces skipped), else "%d"; the conversions of
// sscanf are strtoul and strtol, the value kept as an int. False when the text does not start with one.
bool toInt(const char* text, int* value) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    char* end = nullptr;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        unsigned long v = std::strtoul(p, &end, 16);
        *value = static_cast<int>(static_cast<unsigned>(v));
    } else {
        long v = std::strtol(p, &end, 10);
        *value = static_cast<int>(v);
    }
    return end != p;
}

}  // namespace

int intValue(const XMLAttribute* attribute) {
    // Layouts write short plain decimals ("20", "-3"): up to nine digits and nothing else are the value
    // strtol gives, without its locale and base handling. Everything else goes through toInt.
    const char* text = attribute->Value();
    const char* p = text + (*text == '-' || *text == '+');
    int v = 0, digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits)
        v = v * 10 + (*p - '0');
    if (*p == 0 && digits > 0) return *text == '-' ? -v : v;
    v = 0;
    return toInt(text, &v) ? v : 0;
}

int intAttribute(const XMLElement* element, const char* name) {
    const XMLAttribute* a = element->FindAttribute(name);
    return a ? intValue(a) : 0;
}

float floatAttribute(const XMLElement* element, const char* name) {
    const XMLAttribute* a = element->FindAttribute(name);
    return a ? floatValue(a) : 0.f;
}

bool boolValue(const XMLAttribute* attribute) {
    const char* text = attribute->Value();
    // The words first: they are what layouts write, and no number starts with 't' or 'f'.
    if (text[0] == 't' || text[0] == 'T') return is(text, "true") || is(text, "True") || is(text, "TRUE");
    if (text[0] == 'f' || text[0] == 'F') return false;
    int v = 0;
    return toInt(text, &v) && v != 0;
}

float floatValue(const XMLAttribute* attribute) {
    // Layouts write plain decimals ("10", "-0.5", "1.25"): those with at most 7 digits and at most 10
    // after the point are an exact integer and an exact power of ten in float, whose one division is
    // the correctly rounded value strtof gives. Everything else (exponents, long numbers, hexadecimal,
    // "inf", text after the number that strtof may still read) goes to strtof.
    const char* text = attribute->Value();
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // May wrap on long numbers, which does no harm: more than 7 digits send the text to strtof and
    // the mantissa is dropped.
    uint32_t mantissa = 0;
    // The fraction stays -1 until a point is seen and then counts the digits after it, so a second
    // point ends the loop.
    int digits = 0, fraction = -1;
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            mantissa = mantissa * 10 + uint32_t(*p - '0');
            ++digits;
            if (fraction >= 0) ++fraction;
        } else if (*p == '.' && fraction < 0) {
            fraction = 0;
        } else {
            break;
        }
    }
    static const float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    bool simple = digits > 0 && digits <= 7 && fraction <= 10 && *p != 'e' && *p != 'E' && *p != 'x' &&
                  *p != 'X' && *p != 'n' && *p != 'N' && *p != 'i' && *p != 'I';
    // Starts again from the whole text, since strtof handles spaces and sign itself. Text led by a
    // tab or newline also ends up here, with no digits counted.
    if (!simple) return std::strtof(text, nullptr);
    // "-1.25" arrives as mantissa 125 with fraction 2: 125 / 100 = 1.25, negated on return.
    float v = fraction > 0 ? float(mantissa) / kPowers[fraction] : float(mantissa);
    return negative ? -v : v;
}

namespace {

// What the reader casts a parent to depends on its class alone, and dynamic_cast walks the class
// hierarchy on every call (a list view is six classes below Ref): the offsets of the Node, ParallaxNode
// and ProgressTimer within each class seen are remembered, a few classes at a time.
struct ClassCasts {
    static constexpr std::ptrdiff_t kNone = PTRDIFF_MIN;
    const std::type_info* type = nullptr;
    std::ptrdiff_t node = kNone, parallax = kNone, timer = kNone;
};

template <typename T>
std::ptrdiff_t offsetOf(engine::Ref* object) {
    T* cast = dynamic_cast<T*>(object);
    return cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(object) : ClassCasts::kNone;
}

const ClassCasts& castsOf(engine::Ref* object) {
    constexpr size_t kClasses = 8;
    thread_local ClassCasts seen[kClasses];
    thread_local size_t next = 0;
    const std::type_info& type = typeid(*object);
    for (const ClassCasts& c : seen)
        if (c.type == &type) return c;
    ClassCasts& c = seen[next];
    next = (next + 1) % kClasses;
    c.type = &type;
    c.node = offsetOf<engine::Node>(object);
    c.parallax = offsetOf<engine::ParallaxNode>(object);
    c.timer = offsetOf<engine::ProgressTimer>(object);
    return c;
}

template <typename T>
T* at(engine::Ref* object, std::ptrdiff_t offset) {
    return offset == ClassCasts::kNone ? nullptr
                                       : reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}

}  // namespace

engine::Node* asNode(engine::Ref* parent) {
    if (!parent) return nullptr;
    return at<engine::Node>(parent, castsOf(parent).node);
}

namespace {

// The reference is asked for only when a position type or unit needs it.
template <typename Reference>
float positionX(const Reference& reference, const LayoutAttributes& p, float value) {
    if (!p.type && !p.unit) return value;
    int w = clampedInt(reference().width);
    return position(p.unit, value, w, engine::Director::getInstance()->getVisibleOrigin().x, p.edges().x);
}

template <typename Reference>
float positionY(const Reference& reference, const LayoutAttributes& p, float value) {
    if (!p.type && !p.unit) return value;
    int h = clampedInt(reference().height);
    return position(p.unit, value, h, engine::Director::getInstance()->getVisibleOrigin().y, p.edges().y);
}

}  // namespace

float getPositionXValue(engine::Ref* parent, engine::Node*, const XMLElement* element, float value) {
    return positionX([&] { return referenceSizeOf(asNode(parent)); }, layoutAttributes(element), value);
}

float getPositionYValue(engine::Ref* parent, engine::Node*, const XMLElement* element, float value) {
    return positionY([&] { return referenceSizeOf(asNode(parent)); }, layoutAttributes(element), value);
}

engine::Size KelReader::referenceSize(engine::Ref* parent) const {
    return referenceSizeOf(parent == m_childParent.ref ? m_childParent.node : asNode(parent));
}

void KelReader::findLayoutAttributes(const XMLElement* element) {
    if (element == m_layoutElement) return;
    LayoutAttributes p = layoutAttributes(element);
    m_layoutElement = element;
    m_positionType = p.type;
    m_positionUnit = p.unit;
    m_sizeType = p.sizeType;
}

int getSizeWidth(engine::Ref* parent, const XMLElement* element, float value) {
    return size(element->Attribute("sizeType"), value, referenceSizeOf(asNode(parent)).width,
                engine::Director::getInstance()->getVisibleSize().width);
}

int getSizeHeight(engine::Ref* parent, const XMLElement* element, float value) {
    return size(element->Attribute("sizeType"), value, referenceSizeOf(asNode(parent)).height,
                engine::Director::getInstance()->getVisibleSize().height);
}

// Takes "#RRGGBB" or "#AARRGGBB", told apart by length alone; the first character is skipped
// unread. "#80FF0000" sets opacity 128 and colour (255, 0, 0). Null or any other length gives
// white and leaves the opacity as it was.
void parseColor3B(engine::Node* node, const char* text) {
    if (!node) return;
    size_t n = text ? std::strlen(text) : 0;
    if (n == 7) {
        node->setColor(engine::Color3B(hexPair(text + 1), hexPair(text + 3), hexPair(text + 5)));
    } else if (n == 9) {
        node->setOpacity(hexPair(text + 1));
        node->setColor(engine::Color3B(hexPair(text + 3), hexPair(text + 5), hexPair(text + 7)));
    } else {
        node->setColor(engine::Color3B(255, 255, 255));
    }
}

void KelReader::parseNodeAttribute(engine::Ref* parent, engine::Node* node, const XMLElement* element,
                                   const XMLAttribute* attribute) {
    parseNodeAttribute(parent, node, element, attribute, attribute->Name());
}

void KelReader::parseNodeAttribute(engine::Ref* parent, engine::Node* node, const XMLElement* element,
                                   const XMLAttribute* attribute, const char* name) {
    if (!node) return;
    switch (name[0]) {
        case 'a':
            if (is(name, "anchorPointX")) {
                node->setAnchorPoint(engine::Vec2(floatValue(attribute), node->getAnchorPoint().y));
            } else if (is(name, "anchorPointY")) {
                node->setAnchorPoint(engine::Vec2(node->getAnchorPoint().x, floatValue(attribute)));
            }
            return;
        case 'c':
            if (is(name, "color")) parseColor3B(node, attribute->Value());
            return;
        case 'h':
            if (is(name, "height")) {
                findLayoutAttributes(element);
                setDimension(parent, node, m_sizeType, attribute, Dimension::Height);
            }
            return;
        case 'n':
            if (is(name, "name")) {
                node->setName(attribute->Value());
                m_names.insert_or_assign(attribute->Value(), node);
            }
            return;
        case 'o':
            if (is(name, "opacity")) node->setOpacity(uint8_t(truncate(floatValue(attribute)) & 0xff));
            return;
        case 'p':
            if (is(name, "positionX")) {
                findLayoutAttributes(element);
                const float v = floatValue(attribute);
                node->setPositionX(
                    positionX([&] { return referenceSize(parent); }, {m_positionType, m_positionUnit}, v));
                if (m_positionType || m_positionUnit)
                    notePlacement(parent, node, Placement::X, m_positionType, m_positionUnit, v,
                                  node->getPositionX());
            } else if (is(name, "positionY")) {
                findLayoutAttributes(element);
                const float v = floatValue(attribute);
                node->setPositionY(
                    positionY([&] { return referenceSize(parent); }, {m_positionType, m_positionUnit}, v));
                if (m_positionType || m_positionUnit)
                    notePlacement(parent, node, Placement::Y, m_positionType, m_positionUnit, v,
                                  node->getPositionY());
            }
            return;
        case 'r':
            if (is(name, "rotation")) node->setRotation(floatValue(attribute));
            return;
        case 's':
            if (is(name, "scaleX")) {
                node->setScaleX(floatValue(attribute));
            } else if (is(name, "scaleY")) {
                node->setScaleY(floatValue(attribute));
            }
            return;
        case 't':
            if (is(name, "tag")) {
                int tag = intValue(attribute);
                node->setTag(tag);
                m_tags[tag] = node;
            }
            return;
        case 'v':
            if (is(name, "visible")) node->setVisible(boolValue(attribute));
            return;
        case 'w':
            if (is(name, "width")) {
                findLayoutAttributes(element);
                setDimension(parent, node, m_sizeType, attribute, Dimension::Width);
            }
            return;
        case 'z':
            if (is(name, "zorder")) node->setLocalZOrder(intValue(attribute));
            return;
        default:
            return;
    }
}

void KelReader::parseWidgetAttribute(engine::Ref* parent, engine::Node* node, const XMLElement* element,
                                     const XMLAttribute* attribute) {
    parseNodeAttribute(parent, node, element, attribute);
}

void KelReader::parseWidgetAttribute(engine::Ref* parent, engine::Node* node, const XMLElement* element,
                                     const XMLAttribute* attribute, const char* name) {
    parseNodeAttribute(parent, node, element, attribute, name);
}

void KelReader::applyNodeAttributes(engine::Ref* parent, engine::Node* node, const XMLElement* element,
                                    const char* skip) {
    // One pass over the attributes: the position and the size wait for the end, since positionType,
    // positionUnit and sizeType may come after them (a second pass to find those first showed in the
    // reading time). Nothing else an element sets depends on its own position or its size attributes.
    HeldPosition held;
    const char* sizeType = nullptr;
    const XMLAttribute *width = nullptr, *height = nullptr;
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (skip && is(name, skip)) continue;
        switch (name[0]) {
            case 'p':
                held.hold(name, a);  // the common attributes that start with "p" are all positions
                continue;
            case 's':
                if (is(name, "sizeType")) {
                    if (!sizeType) sizeType = a->Value();  // the first of duplicates counts
                    continue;
                }
                break;
            case 'w':
                if (is(name, "width")) {
                    width = a;
                    continue;
                }
                break;
            case 'h':
                if (is(name, "height")) {
                    height = a;
                    continue;
                }
                break;
            default:
                break;
        }
        parseNodeAttribute(parent, node, element, a, name);
    }
    if (!node) return;
    if (width) setDimension(parent, node, sizeType, width, Dimension::Width);
    if (height) setDimension(parent, node, sizeType, height, Dimension::Height);
    place(parent, node, held);
}

bool KelReader::HeldPosition::hold(const char* name, const XMLAttribute* attribute) {
    if (name[0] != 'p' || std::strncmp(name, "position", 8) != 0) return false;
    const char* rest = name + 8;
    if (is(rest, "X")) {
        x = attribute;
        return true;
    }
    if (is(rest, "Y")) {
        y = attribute;
        return true;
    }
    if (!type && is(rest, "Type")) type = attribute->Value();
    if (!unit && is(rest, "Unit")) unit = attribute->Value();
    return false;
}

namespace {

// A placement keeps, instead of a copy of each text, a text of the program's own that reads the same way
// (an empty text reads as none): the nine edge names and "VisibleOrigin" as themselves, any other type as
// one that names no edge; a unit as "Percent" or not; a size type as "Percent", "VisiblePercent" or neither.
// Named from the edges the type was read as (edgesOf), which the placement reads back the same way.
const char* placedPositionType(const char* type, const Edges& edges) {
    if (!type || !*type) return nullptr;
    static const char* const kNamed[3][3] = {{"LeftBottom", "LeftCenter", "LeftTop"},
                                             {"CenterBottom", "Center", "CenterTop"},
                                             {"RightBottom", "RightCenter", "RightTop"}};
    if (edges.x == Edge::Visible) return "VisibleOrigin";
    if (edges.x > Edge::High || edges.y > Edge::High) return "Other";
    return kNamed[int(edges.x)][int(edges.y)];
}

const char* placedPositionType(const char* type) {
    return placedPositionType(type, edgesOf(type));
}

const char* placedUnit(const char* unit) {
    if (!unit || !*unit) return nullptr;
    return is(unit, "Percent") ? "Percent" : "Point";
}

const char* placedSizeType(const char* type) {
    if (!type || !*type) return nullptr;
    if (is(type, "Percent")) return "Percent";
    return is(type, "VisiblePercent") ? "VisiblePercent" : "Point";
}

}  // namespace

void KelReader::place(engine::Ref* parent, engine::Node* node, const HeldPosition& held) {
    if (!node || (!held.x && !held.y)) return;
    const LayoutAttributes p(held.type, held.unit);
    auto reference = [&] { return referenceSize(parent); };
    float x = 0, y = 0;
    if (held.x) {
        x = floatValue(held.x);
        node->setPositionX(positionX(reference, p, x));
    }
    if (held.y) {
        y = floatValue(held.y);
        node->setPositionY(positionY(reference, p, y));
    }
    if (!p.type && !p.unit) return;
    // Both axes share the node, the reference and the texts: worked out once.
    Placement placement = placementOf(parent, node);
    placement.type = placedPositionType(p.type, p.edges());
    placement.unit = placedUnit(p.unit);
    auto note = [&](Placement::Kind kind, float value, float worked) {
        placement.kind = kind;
        placement.value = value;
        placement.last = worked;
        m_placements.push_back(placement);
    };
    if (held.x) note(Placement::X, x, node->getPositionX());
    if (held.y) note(Placement::Y, y, node->getPositionY());
}

KelReader::Placement KelReader::placementOf(engine::Ref* parent, engine::Node* node) const {
    Placement placement;
    placement.node = node;
    engine::Node* reference = parent == m_childParent.ref ? m_childParent.node : asNode(parent);
    placement.reference = reference;
    placement.toWindow = reference == nullptr;
    return placement;
}

void KelReader::notePlacement(engine::Ref* parent, engine::Node* node, Placement::Kind kind, const char* type,
                              const char* unit, float value, float worked) {
    Placement placement = placementOf(parent, node);
    placement.kind = kind;
    if (kind == Placement::X || kind == Placement::Y) {
        placement.type = placedPositionType(type);
        placement.unit = placedUnit(unit);
    } else {
        placement.type = placedSizeType(type);
    }
    placement.value = value;
    placement.last = worked;
    m_placements.push_back(std::move(placement));
}

void KelReader::relayout() {
    for (Placement& p : m_placements) {
        engine::Node* node = p.node.get();
        engine::Node* reference = p.reference.get();
        if (!node || (!p.toWindow && !reference)) continue;
        const engine::Size ref = referenceSizeOf(reference);
        const char* type = p.type;
        const char* unit = p.unit;
        switch (p.kind) {
            case Placement::X: {
                const float v = positionX([&] { return ref; }, {type, unit}, p.value);
                node->setPositionX(node->getPositionX() + (v - p.last));
                p.last = v;
                break;
            }
            case Placement::Y: {
                const float v = positionY([&] { return ref; }, {type, unit}, p.value);
                node->setPositionY(node->getPositionY() + (v - p.last));
                p.last = v;
                break;
            }
            case Placement::Width:
            case Placement::Height: {
                const bool width = p.kind == Placement::Width;
                const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
                const float d = float(size(type, p.value, width ? ref.width : ref.height,
                                           width ? visible.width : visible.height));
                const engine::Size s = node->getContentSize();
                node->setContentSize(width ? engine::Size(d, s.height) : engine::Size(s.width, d));
                break;
            }
        }
    }
    for (const auto& nested : m_readers)
        if (nested) nested->relayout();
}

namespace {
// Scenes and layers take the window's size when they are made.
void resizeWindowSized(engine::Node* node, const engine::Size& before, const engine::Size& now) {
    if ((dynamic_cast<engine::Scene*>(node) || dynamic_cast<engine::Layer*>(node)) &&
        node->getContentSize() == before)
        node->setContentSize(now);
    for (engine::Node* child : node->getChildren())
        resizeWindowSized(child, before, now);
}

void relayoutReaders(engine::Node* node) {
    for (engine::Node* child : node->getChildren())
        if (auto* cleanUp = dynamic_cast<CleanUpNode*>(child))
            if (KelReader* reader = cleanUp->getReader()) reader->relayout();
    for (engine::Node* child : node->getChildren())
        relayoutReaders(child);
}
}  // namespace

void KelReader::relayoutTree(engine::Node* root, const engine::Size& before) {
    if (!root) return;
    const engine::Size now = engine::Director::getInstance()->getWinSize();
    resizeWindowSized(root, before, now);
    relayoutReaders(root);
}

void KelReader::setDimension(engine::Ref* parent, engine::Node* node, const char* sizeType,
                             const XMLAttribute* attribute, Dimension dimension) {
    float v = floatValue(attribute);
    if (!(v > 0)) return;  // NaN too
    const bool width = dimension == Dimension::Width;
    const engine::Size reference = referenceSize(parent);
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    float d = float(size(sizeType, v, width ? reference.width : reference.height,
                         width ? visible.width : visible.height));
    engine::Size s = node->getContentSize();
    node->setContentSize(width ? engine::Size(d, s.height) : engine::Size(s.width, d));
    if (sizeType && (is(sizeType, "Percent") || is(sizeType, "VisiblePercent")))
        notePlacement(parent, node, width ? Placement::Width : Placement::Height, sizeType, nullptr, v, d);
}

KelReader::ParentContext KelReader::classify(engine::Ref* parent) {
    ParentContext c;
    c.ref = parent;
    if (!parent) return c;
    const ClassCasts& casts = castsOf(parent);
    c.node = at<engine::Node>(parent, casts.node);
    if (c.node) {
        c.parallax = at<engine::ParallaxNode>(parent, casts.parallax);
        if (!c.parallax) c.timer = at<engine::ProgressTimer>(parent, casts.timer);
    }
    return c;
}

void KelReader::addChildNode(engine::Ref* parent, engine::Node* child, const XMLElement* element) {
    if (!parent || !child) return;
    const ParentContext context = parent == m_childParent.ref ? m_childParent : classify(parent);
    engine::Node* p = context.node;
    if (!p) return;
    if (auto* parallax = context.parallax) {
        // Children of a parallax node stack in reading order; the position read so far is the offset.
        int z = int(parallax->getChildrenCount()) + 1;
        engine::Vec2 ratio(floatAttribute(element, "xRatio"), floatAttribute(element, "yRatio"));
        parallax->addChild(child, z, ratio, child->getPosition());
        return;
    }
    if (auto* timer = context.timer) {
        if (auto* sprite = dynamic_cast<engine::Sprite*>(child)) {
            timer->setSprite(sprite);
            return;
        }
    }
    p->addChild(child);
}

}  // namespace kel
