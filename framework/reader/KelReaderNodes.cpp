// Scenes, plain nodes, layers, inclusion, controller attachment, properties and lists.
#include <cstring>

#include <tinyxml2.h>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "framework/reader/KelReader.h"

namespace kel {

namespace {

// An absent attribute and a word outside this list both give UNKNOWN, which parseScene passes on
// to the view as it is.
engine::ResolutionPolicy policyNamed(const char* name) {
    if (!name) return engine::ResolutionPolicy::UNKNOWN;
    if (is(name, "EXACT_FIT")) return engine::ResolutionPolicy::EXACT_FIT;
    if (is(name, "NO_BORDER")) return engine::ResolutionPolicy::NO_BORDER;
    if (is(name, "SHOW_ALL")) return engine::ResolutionPolicy::SHOW_ALL;
    if (is(name, "FIXED_HEIGHT")) return engine::ResolutionPolicy::FIXED_HEIGHT;
    if (is(name, "FIXED_WIDTH")) return engine::ResolutionPolicy::FIXED_WIDTH;
    return engine::ResolutionPolicy::UNKNOWN;
}

}  // namespace

// With `attach` false the node still gets its attributes but is not added to `parent`, so adding
// it is left to the caller.
engine::Ref* KelReader::parsePlainNode(engine::Ref* parent, const XMLElement* element, bool attach) {
    engine::Node* node = engine::Node::create();
    applyNodeAttributes(parent, node, element);
    if (attach) addChildNode(parent, node, element);
    return node;
}

// The scene is not added to `parent`; it is just returned, and `parent` serves the attribute
// calls.
engine::Ref* KelReader::parseScene(engine::Ref* parent, const XMLElement* element) {
    // The design resolution is set before the scene is made, so that the scene takes the new window size.
    if (element->BoolAttribute("resolutionPolicyEnable")) {
        // Without a view the design size is skipped and the scene is made all the same.
        if (engine::View* view = engine::Director::getInstance()->getView()) {
            view->setDesignResolutionSize(float(intAttribute(element, "designWidth")),
                                          float(intAttribute(element, "designHeight")),
                                          policyNamed(element->Attribute("resolutionPolicy")));
        }
    }
    // The choice is made at creation because later steps look for the scene's physics world:
    // applyPhysicsDebug does nothing without one, and parsePhysicsBody passes over such a scene.
    engine::Scene* scene =
        element->BoolAttribute("physicsWorld") ? engine::Scene::createWithPhysics() : engine::Scene::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (is(a->Name(), "physicsDebug")) {
            applyPhysicsDebug(scene, a->Value());
        } else {
            parseNodeAttribute(parent, scene, element, a);
        }
    }
    return scene;
}

engine::Ref* KelReader::parseNode(engine::Ref* parent, const XMLElement* element) {
    return parsePlainNode(parent, element);
}

// The three input switches are matched when the node is a Layer; on any other node the same names
// go to parseNodeAttribute. The colour layers and the menu read their attributes through here too.
void KelReader::parseLayerAttribute(engine::Ref* parent, engine::Node* node, const XMLElement* element,
                                    const XMLAttribute* attribute) {
    const char* name = attribute->Name();
    if (auto* layer = dynamic_cast<engine::Layer*>(node)) {
        if (is(name, "touchEnabled")) return layer->setTouchEnabled(boolValue(attribute));
        if (is(name, "keyboardEnabled")) return layer->setKeyboardEnabled(boolValue(attribute));
        if (is(name, "accelerometerEnabled")) return layer->setAccelerometerEnabled(boolValue(attribute));
    }
    parseNodeAttribute(parent, node, element, attribute);
}

engine::Ref* KelReader::parseLayer(engine::Ref* parent, const XMLElement* element) {
    engine::Layer* layer = engine::Layer::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        parseLayerAttribute(parent, layer, element, a);
    // Added directly and not through addChildNode, so the element has no say in how a plain layer
    // is attached.
    if (engine::Node* p = asNode(parent)) p->addChild(layer);
    return layer;
}

// The content is loaded straight under `parent`, without a node of its own; parseIncludeNode is
// the variant that wraps it.
engine::Ref* KelReader::parseInclude(engine::Ref* parent, const XMLElement* element) {
    const char* src = element->Attribute("src");
    if (!src) return nullptr;
    return load(parent, src);
}

engine::Ref* KelReader::parseIncludeNode(engine::Ref* parent, const XMLElement* element) {
    engine::Node* node = engine::Node::create();
    applyNodeAttributes(parent, node, element, "src");
    const char* src = element->Attribute("src");
    if (engine::Node* p = asNode(parent); src && p) {
        // The wrapper takes the parent's size before the load, so that included content sees that
        // size on its own parent. This replaces a size set by the attributes above.
        node->setContentSize(p->getContentSize());
        load(node, src);
    }
    addChildNode(parent, node, element);
    return node;
}

engine::Ref* KelReader::parseKelReader(engine::Ref* parent, const XMLElement* element) {
    const char* src = element->Attribute("src");
    if (!src) return nullptr;
    KelReader* nested = KelReader::create();
    // Stored before the read, so the nested reader stays in m_readers even when its file gives no
    // root.
    m_readers.emplace_back(nested);
    // The file is read with no parent; its root is placed and attached below with this element's
    // attributes.
    engine::Ref* root = nested->read(nullptr, src);
    if (!root) return nullptr;
    int tag = intAttribute(element, "tag");
    // Just the root enters this reader's tag table here. A root that is not a node is tagged and
    // returned but attached to nothing.
    if (tag > 0) m_tags[tag] = root;
    if (engine::Node* node = asNode(root)) {
        applyNodeAttributes(parent, node, element);
        addChildNode(parent, node, element);
    }
    return root;
}

engine::Ref* KelReader::parseComponent(engine::Ref* parent, const XMLElement* element) {
    const char* name = element->Attribute("name");
    if (!name) {
        engine::log("KelReader: Component element without a name, skipped");
        return nullptr;
    }
    if (engine::Node* node = asNode(parent)) {
        // One name can collect several nodes, in document order. The result is null because the
        // element makes no object of its own.
        m_components[name].push_back(node);
        m_componentNodes.emplace_back(node);
    }
    return nullptr;
}

engine::Ref* KelReader::parseProperty(engine::Ref* parent, const XMLElement* element) {
    const char* key = element->Attribute("key");
    const char* value = element->Attribute("value");
    // A repeated key keeps the last value. A missing key is stored under the empty string, a
    // missing value as an empty one.
    m_properties[key ? key : ""] = value ? value : "";
    return parent;
}

engine::Ref* KelReader::parseList(engine::Ref* parent, const XMLElement* element) {
    const char* name = element->Attribute("name");
    if (!name) {
        engine::log("KelReader: List element without a name, skipped");
        return parent;
    }
    std::vector<std::string> items;
    // The children's element names are not checked, and a child without text still adds an empty
    // item, so an item's index equals its position in the XML.
    for (const XMLElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* text = c->GetText();
        items.emplace_back(text ? text : "");
    }
    // A second List with the same name replaces the first one whole; items are not merged.
    m_lists[name] = std::move(items);
    return parent;
}

}  // namespace kel
