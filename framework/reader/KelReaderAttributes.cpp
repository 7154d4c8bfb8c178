// Common node attributes, reference sizes and attachment.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "engine/core/Director.h"
#include "engine/scene/ParallaxNode.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "framework/reader/KelReader.h"

namespace kel {

namespace {

// Applies the common attributes of a layout element to a scene node and attaches finished nodes to
// their parents. Attributes go by name to setters, in document order; the value parsers turn bad
// text into 0 or a default instead of failing. Positions and sizes may be relative, and are then
// resolved against the parent's content size or the window. The reader remembers the position type
// and unit of the element it saw last, so both coordinates share one scan. Names and tags also
// enter the reader's lookup tables. Attachment comes after the attributes, because a parallax
// parent takes the child's position as its offset.
bool is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// The reference size of relative positions and sizes: the parent node's content size, or the window.
engine::Size referenceSize(engine::Ref* parent) {
    if (engine::Node* p = asNode(parent)) return p->getContentSize();
    return engine::Director::getInstance()->getWinSize();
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

// Which edge of the reference a position type counts from along one axis.
Edge edgeX(const char* t) {
    // A missing type counts as "LeftBottom", which is Low here and in edgeY.
    if (!t || is(t, "LeftTop") || is(t, "LeftCenter") || is(t, "LeftBottom")) return Edge::Low;
    if (is(t, "CenterTop") || is(t, "Center") || is(t, "CenterBottom")) return Edge::Middle;
    if (is(t, "RightTop") || is(t, "RightCenter") || is(t, "RightBottom")) return Edge::High;
    if (is(t, "VisibleOrigin")) return Edge::Visible;
    return Edge::Other;
}

// The same names as in edgeX, judged by their vertical half: "LeftTop" is Low along x but High
// along y.
Edge edgeY(const char* t) {
    if (!t || is(t, "LeftBottom") || is(t, "CenterBottom") || is(t, "RightBottom")) return Edge::Low;
    if (is(t, "LeftCenter") || is(t, "Center") || is(t, "RightCenter")) return Edge::Middle;
    if (is(t, "LeftTop") || is(t, "CenterTop") || is(t, "RightTop")) return Edge::High;
    if (is(t, "VisibleOrigin")) return Edge::Visible;
    return Edge::Other;
}

// The "positionType" and "positionUnit" attributes of an element (null when absent), found in one pass.
struct PositionAttributes {
    // Both pointers refer to text held by the XML document and are good only as long as it is.
    const char* type = nullptr;
    const char* unit = nullptr;
};

PositionAttributes positionAttributes(const XMLElement* element) {
    PositionAttributes found;
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        // "position" has 8 characters, so name + 8 is the rest of the name. "positionX" passes
        // this test too, but its rest "X" matches neither comparison below.
        if (name[0] != 'p' || std::strncmp(name, "position", 8) != 0) continue;
        // The first of duplicates counts, as with XMLElement::Attribute.
        if (!found.type && is(name + 8, "Type")) found.type = a->Value();
        if (!found.unit && is(name + 8, "Unit")) found.unit = a->Value();
    }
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

// Percent types take the value as a fraction, and the result loses its decimals: 0.5 of 333 is
// 166.5 and gives 166. Without a known "sizeType" the value itself is truncated.
int size(const XMLElement* element, float value, float reference, float visible) {
    const char* type = element->Attribute("sizeType");
    float v = value;
    if (type && is(type, "Percent")) v = value * reference;
    if (type && is(type, "VisiblePercent")) v = value * visible;
    return clampedInt(v);
}

}  // namespace

// Reads as far as the text makes sense: " 0x1F" gives 31, "12abc" gives 12 and "abc" gives 0. A
// sign before "0x" takes the decimal path, so "-0x10" stops after the zero and gives 0.
int intValue(const XMLAttribute* attribute) {
    // As XMLUtil::ToInt: "%x" after a "0x" prefix (leading spaces skipped), else "%d"; the conversions
    // of sscanf are strtoul and strtol, the value kept as an int.
    const char* text = attribute->Value();
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    char* end = nullptr;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        unsigned long v = std::strtoul(p, &end, 16);
        // Passing through unsigned keeps the low 32 bits, so a full mask such as "0xFFFFFFFF"
        // arrives as -1 with every bit set.
        return end == p ? 0 : static_cast<int>(static_cast<unsigned>(v));
    }
    long v = std::strtol(p, &end, 10);
    return end == p ? 0 : static_cast<int>(v);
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

// Null for a null parent and for objects that are no nodes, such as event handlers and physics
// bodies; callers use this to decide whether there is anything to attach to.
engine::Node* asNode(engine::Ref* parent) {
    return dynamic_cast<engine::Node*>(parent);
}

namespace {

float positionX(engine::Ref* parent, const PositionAttributes& p, float value) {
    // A plain value is final and needs no reference. One of the two attributes is enough to go on:
    // a unit alone counts from the low edge.
    if (!p.type && !p.unit) return value;
    int w = clampedInt(referenceSize(parent).width);
    return position(p.unit, value, w, engine::Director::getInstance()->getVisibleOrigin().x, edgeX(p.type));
}

float positionY(engine::Ref* parent, const PositionAttributes& p, float value) {
    if (!p.type && !p.unit) return value;
    int h = clampedInt(referenceSize(parent).height);
    return position(p.unit, value, h, engine::Director::getInstance()->getVisibleOrigin().y, edgeY(p.type));
}

}  // namespace

// Scans the attributes on each call, unlike parseNodeAttribute, which uses the remembered ones.
// The node argument is not used.
float getPositionXValue(engine::Ref* parent, engine::Node*, const XMLElement* element, float value) {
    return positionX(parent, positionAttributes(element), value);
}

float getPositionYValue(engine::Ref* parent, engine::Node*, const XMLElement* element, float value) {
    return positionY(parent, positionAttributes(element), value);
}

// The key is the element's address, so the remembered type and unit mean something only while that
// element's document is alive. Another element simply replaces them.
void KelReader::findPositionAttributes(const XMLElement* element) {
    if (element == m_positionElement) return;
    PositionAttributes p = positionAttributes(element);
    m_positionElement = element;
    m_positionType = p.type;
    m_positionUnit = p.unit;
}

int getSizeWidth(engine::Ref* parent, const XMLElement* element, float value) {
    return size(element, value, referenceSize(parent).width,
                engine::Director::getInstance()->getVisibleSize().width);
}

int getSizeHeight(engine::Ref* parent, const XMLElement* element, float value) {
    return size(element, value, referenceSize(parent).height,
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
    if (!node) return;
    const char* name = attribute->Name();
    // The first letter narrows the comparisons to a few, so a new attribute must go under the case
    // of its own first letter. Unknown names are ignored.
    switch (name[0]) {
        case 'a':
            if (is(name, "anchorPointX")) {
                // The two coordinates come as separate attributes, so the other one is read back
                // and kept, whichever comes first.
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
                float v = floatValue(attribute);
                // Zero, negative and NaN heights leave the content size alone; the width is kept
                // in any case.
                if (v > 0)
                    node->setContentSize(
                        engine::Size(node->getContentSize().width, float(getSizeHeight(parent, element, v))));
            }
            return;
        case 'n':
            if (is(name, "name")) {
                node->setName(attribute->Value());
                // A later node with the same name takes over the table entry.
                m_names[attribute->Value()] = node;
            }
            return;
        case 'o':
            // Keeps the low eight bits and does not clamp: 300 becomes 44 and -1 becomes 255.
            if (is(name, "opacity")) node->setOpacity(uint8_t(truncate(floatValue(attribute)) & 0xff));
            return;
        case 'p':
            if (is(name, "positionX")) {
                // The type and unit may stand after the coordinate in the element, so they are
                // looked up ahead of their turn in the loop.
                findPositionAttributes(element);
                node->setPositionX(
                    positionX(parent, {m_positionType, m_positionUnit}, floatValue(attribute)));
            } else if (is(name, "positionY")) {
                findPositionAttributes(element);
                node->setPositionY(
                    positionY(parent, {m_positionType, m_positionUnit}, floatValue(attribute)));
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
                // Zero and negative tags are recorded here as well, whereas shapes and joints
                // record positive ones only.
                m_tags[tag] = node;
            }
            return;
        case 'v':
            if (is(name, "visible")) node->setVisible(attribute->BoolValue());
            return;
        case 'w':
            if (is(name, "width")) {
                float v = floatValue(attribute);
                if (v > 0)
                    node->setContentSize(
                        engine::Size(float(getSizeWidth(parent, element, v)), node->getContentSize().height));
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

// `skip` names one attribute the caller has dealt with itself, and may be null.
void KelReader::applyNodeAttributes(engine::Ref* parent, engine::Node* node, const XMLElement* element,
                                    const char* skip) {
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (skip && is(a->Name(), skip)) continue;
        parseNodeAttribute(parent, node, element, a);
    }
}

// Does the casts once, so that addChildNode can reuse the result for further children of the same
// parent.
KelReader::ParentContext KelReader::classify(engine::Ref* parent) {
    ParentContext c;
    c.ref = parent;
    c.node = asNode(parent);
    if (c.node) {
        c.parallax = dynamic_cast<engine::ParallaxNode*>(c.node);
        if (!c.parallax) c.timer = dynamic_cast<engine::ProgressTimer*>(c.node);
    }
    return c;
}

void KelReader::addChildNode(engine::Ref* parent, engine::Node* child, const XMLElement* element) {
    if (!parent || !child) return;
    // The remembered context serves only if it describes this very parent; otherwise the parent is
    // classified afresh and m_childParent stays as it is.
    const ParentContext context = parent == m_childParent.ref ? m_childParent : classify(parent);
    engine::Node* p = context.node;
    if (!p) return;
    if (auto* parallax = context.parallax) {
        // Children of a parallax node stack in reading order; the position read so far is the offset.
        int z = int(parallax->getChildrenCount()) + 1;
        engine::Vec2 ratio(element->FloatAttribute("xRatio"), element->FloatAttribute("yRatio"));
        parallax->addChild(child, z, ratio, child->getPosition());
        return;
    }
    if (auto* timer = context.timer) {
        // A progress timer takes a sprite as its picture; other children fall through to the
        // ordinary addChild.
        if (auto* sprite = dynamic_cast<engine::Sprite*>(child)) {
            timer->setSprite(sprite);
            return;
        }
    }
    p->addChild(child);
}

}  // namespace kel
