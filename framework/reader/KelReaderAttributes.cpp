// Common node attributes, reference sizes and attachment.
#include <algorithm>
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

bool is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// The reference size of relative positions and sizes: the parent node's content size, or the window.
engine::Size referenceSize(engine::Ref* parent) {
    if (engine::Node* p = asNode(parent)) return p->getContentSize();
    return engine::Director::getInstance()->getWinSize();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// An attribute's float as XMLAttribute::FloatValue reads it (0 when the text is not a number), without
// going through sscanf, which dominated the time of reading common attributes.
float floatValue(const XMLAttribute* attribute) {
    return std::strtof(attribute->Value(), nullptr);
}

// Truncation toward zero that stays defined for values outside the integer range (and NaN).
int64_t truncate(float v) {
    if (!(v == v)) return 0;
    if (v >= 9.2e18f) return INT64_MAX;
    if (v <= -9.2e18f) return INT64_MIN;
    return int64_t(v);
}

uint8_t hexPair(const char* p) {
    return uint8_t(hexDigit(p[0]) * 16 + hexDigit(p[1]));
}

enum class Edge { Low, Middle, High, Visible, Other };

// Which edge of the reference a position type counts from along one axis.
Edge edgeX(const char* t) {
    if (!t || is(t, "LeftTop") || is(t, "LeftCenter") || is(t, "LeftBottom")) return Edge::Low;
    if (is(t, "CenterTop") || is(t, "Center") || is(t, "CenterBottom")) return Edge::Middle;
    if (is(t, "RightTop") || is(t, "RightCenter") || is(t, "RightBottom")) return Edge::High;
    if (is(t, "VisibleOrigin")) return Edge::Visible;
    return Edge::Other;
}

Edge edgeY(const char* t) {
    if (!t || is(t, "LeftBottom") || is(t, "CenterBottom") || is(t, "RightBottom")) return Edge::Low;
    if (is(t, "LeftCenter") || is(t, "Center") || is(t, "RightCenter")) return Edge::Middle;
    if (is(t, "LeftTop") || is(t, "CenterTop") || is(t, "RightTop")) return Edge::High;
    if (is(t, "VisibleOrigin")) return Edge::Visible;
    return Edge::Other;
}

float position(const XMLElement* element, float value, int reference, float visibleOrigin, Edge edge) {
    const char* unit = element->Attribute("positionUnit");
    float p = unit && is(unit, "Percent") ? value * float(reference) : value;
    switch (edge) {
        case Edge::Low:
            return p;
        case Edge::Middle:
            return p + float(reference / 2);
        case Edge::High:
            return float(reference) - p;
        case Edge::Visible:
            return value + visibleOrigin;
        case Edge::Other:
            break;
    }
    return value;
}

int size(const XMLElement* element, float value, float reference, float visible) {
    const char* type = element->Attribute("sizeType");
    float v = value;
    if (type && is(type, "Percent")) v = value * reference;
    if (type && is(type, "VisiblePercent")) v = value * visible;
    int64_t t = truncate(v);
    return int(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, t)));
}

}  // namespace

engine::Node* asNode(engine::Ref* parent) {
    return dynamic_cast<engine::Node*>(parent);
}

float getPositionXValue(engine::Ref* parent, engine::Node*, const XMLElement* element, float value) {
    const char* type = element->Attribute("positionType");
    if (!type && !element->Attribute("positionUnit")) return value;
    int w = int(referenceSize(parent).width);
    return position(element, value, w, engine::Director::getInstance()->getVisibleOrigin().x, edgeX(type));
}

float getPositionYValue(engine::Ref* parent, engine::Node*, const XMLElement* element, float value) {
    const char* type = element->Attribute("positionType");
    if (!type && !element->Attribute("positionUnit")) return value;
    int h = int(referenceSize(parent).height);
    return position(element, value, h, engine::Director::getInstance()->getVisibleOrigin().y, edgeY(type));
}

int getSizeWidth(engine::Ref* parent, const XMLElement* element, float value) {
    return size(element, value, referenceSize(parent).width,
                engine::Director::getInstance()->getVisibleSize().width);
}

int getSizeHeight(engine::Ref* parent, const XMLElement* element, float value) {
    return size(element, value, referenceSize(parent).height,
                engine::Director::getInstance()->getVisibleSize().height);
}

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
                float v = floatValue(attribute);
                if (v > 0)
                    node->setContentSize(
                        engine::Size(node->getContentSize().width, float(getSizeHeight(parent, element, v))));
            }
            return;
        case 'n':
            if (is(name, "name")) {
                node->setName(attribute->Value());
                m_names[attribute->Value()] = node;
            }
            return;
        case 'o':
            if (is(name, "opacity")) node->setOpacity(uint8_t(truncate(floatValue(attribute)) & 0xff));
            return;
        case 'p':
            if (is(name, "positionX")) {
                node->setPositionX(getPositionXValue(parent, node, element, floatValue(attribute)));
            } else if (is(name, "positionY")) {
                node->setPositionY(getPositionYValue(parent, node, element, floatValue(attribute)));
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
                int tag = attribute->IntValue();
                node->setTag(tag);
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
            if (is(name, "zorder")) node->setLocalZOrder(attribute->IntValue());
            return;
        default:
            return;
    }
}

void KelReader::parseWidgetAttribute(engine::Ref* parent, engine::Node* node, const XMLElement* element,
                                     const XMLAttribute* attribute) {
    parseNodeAttribute(parent, node, element, attribute);
}

void KelReader::applyNodeAttributes(engine::Ref* parent, engine::Node* node, const XMLElement* element,
                                    const char* skip) {
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (skip && is(a->Name(), skip)) continue;
        parseNodeAttribute(parent, node, element, a);
    }
}

void KelReader::addChildNode(engine::Ref* parent, engine::Node* child, const XMLElement* element) {
    engine::Node* p = asNode(parent);
    if (!p || !child) return;
    if (auto* parallax = dynamic_cast<engine::ParallaxNode*>(p)) {
        // Children of a parallax node stack in reading order; the position read so far is the offset.
        int z = int(parallax->getChildrenCount()) + 1;
        engine::Vec2 ratio(element->FloatAttribute("xRatio"), element->FloatAttribute("yRatio"));
        parallax->addChild(child, z, ratio, child->getPosition());
        return;
    }
    if (auto* timer = dynamic_cast<engine::ProgressTimer*>(p)) {
        if (auto* sprite = dynamic_cast<engine::Sprite*>(child)) {
            timer->setSprite(sprite);
            return;
        }
    }
    p->addChild(child);
}

}  // namespace kel
