#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WeakPtr.h"
#include "engine/scene/Node.h"
#include "framework/animation/KelAnimationManager.h"
#include "framework/event/KelEventHandler.h"
#include "framework/reader/NameTable.h"

namespace tinyxml2 {
class XMLAttribute;
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace engine {
class Label;
class ParallaxNode;
class PhysicsBody;
class ProgressTimer;
class Scene;
class Sprite;
namespace ui {
class Widget;
}
}  // namespace engine

namespace kel {

using XMLElement = tinyxml2::XMLElement;
using XMLAttribute = tinyxml2::XMLAttribute;

// Sees every element the reader dispatches, with the layout file it comes from, before it is read; every
// layout file the reader opens; and the result of every read() of a file. Used by tools that check
// layouts ("kelview lint") and by the live reload of the running screen.
class KelReaderObserver {
  public:
    virtual ~KelReaderObserver() = default;
    virtual void onElement(const std::string& file, const XMLElement* element) = 0;
    // `found` is false when the file is missing or empty (or not XML: then `error` says why).
    virtual void onFile(const std::string& path, bool found, const std::string& error) = 0;
    // After read(path): the root it produced (null when nothing), and whether it was read from inside
    // another layout (a nested <KelReader> element).
    virtual void onRead(const std::string& /*path*/, engine::Ref* /*root*/, bool /*nested*/) {}
};

// Reads one layout file (XML, ".kel") into a tree of engine objects, recording the named and tagged
// objects, the controller classes, properties and lists that the layout names. Lives as long as the tree
// it built: the tree's clean-up node holds it.
//
// The parse operations are grouped by element family, one source file each: KelReaderNodes.cpp (scene,
// node, layer, inclusion, component, property, list), KelReaderSprites.cpp (display objects),
// KelReaderWidgets.cpp (UI widgets), KelReaderPhysics.cpp, KelReaderAnimation.cpp, KelReaderEvents.cpp.
// KelReader.cpp holds the dispatcher and its element table; KelReaderAttributes.cpp the common node
// attributes and attachment.
class KelReader : public engine::Ref {
  public:
    // A parse operation: parent context in, produced object (or null) out.
    using ParseFunc = engine::Ref* (KelReader::*)(engine::Ref* parent, const XMLElement* element);
    // Which parent context the dispatcher hands to an element's child elements.
    enum class Children {
        Produced,  // the produced object (null when nothing was produced)
        Parent,    // the element's own parent context
        Own,       // none: the element reads its child elements itself
    };
    struct ElementEntry {
        ParseFunc parse;
        Children children;
    };

    static KelReader* create();
    ~KelReader() override;

    // Reads a layout; when the result is a node, a clean-up node holding this reader is its last child.
    engine::Ref* read(engine::Ref* parent, const std::string& path);
    // As read, without the clean-up node (inclusion into this reader).
    engine::Ref* load(engine::Ref* parent, const std::string& path);
    // The same two from layout text in memory.
    engine::Ref* readFromString(engine::Ref* parent, const std::string& text);
    engine::Ref* loadFromString(engine::Ref* parent, const std::string& text);
    // The dispatcher: reads one element and its child elements.
    engine::Ref* parse(engine::Ref* parent, const XMLElement* element);

    // Lookups. Names and tags that were never recorded give null (and get an empty entry); so does the name
    // or tag of an object that has been destroyed since (the tables do not own their objects).
    engine::Node* getNode(const std::string& name);
    engine::ui::Widget* getWidget(const std::string& name);
    engine::Label* getLabel(const std::string& name);
    engine::Sprite* getSprite(const std::string& name);
    engine::Ref* getRef(const std::string& name);
    engine::Ref* getRefByTag(int tag);
    bool getPropertyBoolean(const std::string& key);
    std::string getProperty(const std::string& key);
    std::vector<std::string> getList(const std::string& name);
    KelAnimationManager* getAnimationManager() const { return m_animationManager.get(); }

    // Attribute handling shared by the element families.
    void parseNodeAttribute(engine::Ref* parent, engine::Node* node, const XMLElement* element,
                            const XMLAttribute* attribute);
    void parseLayerAttribute(engine::Ref* parent, engine::Node* node, const XMLElement* element,
                             const XMLAttribute* attribute);
    void parseWidgetAttribute(engine::Ref* parent, engine::Node* node, const XMLElement* element,
                              const XMLAttribute* attribute);
    // Every attribute of the element as a common node attribute, except the one named `skip`.
    void applyNodeAttributes(engine::Ref* parent, engine::Node* node, const XMLElement* element,
                             const char* skip = nullptr);
    void addChildNode(engine::Ref* parent, engine::Node* child, const XMLElement* element);
    // Records an object in the name / tag table (a later entry replaces an earlier one).
    void recordName(const std::string& name, engine::Ref* object) { m_names[name] = object; }
    void recordTag(int tag, engine::Ref* object) { m_tags[tag] = object; }

    // Relative placements ("positionType", "positionUnit", "sizeType") are remembered as they are read, so
    // that a tree can follow a new window size: relayout() works each one out again against its reference
    // (the parent node's content size, or the window's) in reading order, parents before children. A
    // position moves by the change of its worked-out value, so a node that code moved since keeps that
    // move; a size is set again.
    void relayout();
    // After the window's design size changed from `before`: every scene and layer under `root` that had
    // the window's size takes the new one, then every layout read into the tree (its clean-up node names
    // its reader; outer layouts first) lays itself out again.
    static void relayoutTree(engine::Node* root, const engine::Size& before);

    // Element names nearly always differ in their length or their first, middle or last letter: hashing
    // those is cheaper than hashing every byte (equal hashes still compare the names in full).
    struct ElementNameHash {
        size_t operator()(std::string_view name) const noexcept {
            if (name.empty()) return 0;
            return name.size() * 0x9E3779B1u ^ size_t(uint8_t(name[0])) << 8 ^
                   size_t(uint8_t(name[name.size() / 2])) << 16 ^ size_t(uint8_t(name.back()));
        }
    };
    using ElementTable = std::unordered_map<std::string_view, ElementEntry, ElementNameHash>;
    // The element table: the 78 element names and their parse operations.
    static const ElementTable& elementTable();

    // Observers of every reader of the process (nested readers included), in the order added. Not owned.
    static void addObserver(KelReaderObserver* observer);
    static void removeObserver(KelReaderObserver* observer);

    // ---- nodes (KelReaderNodes.cpp) ----
    engine::Ref* parseScene(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseNode(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseLayer(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseInclude(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseIncludeNode(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseKelReader(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseComponent(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseProperty(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseList(engine::Ref* parent, const XMLElement* element);

    // ---- display objects (KelReaderSprites.cpp) ----
    engine::Ref* parseLayerColor(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseLayerGradient(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseSprite(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseScale9Sprite(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseGifSprite(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseLabel(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseLabelAtlas(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseMenu(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseMenuItemImage(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseMenuItemFont(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseMenuItemAtlasFont(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseMenuItemLabel(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseMenuItemToggle(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseMenuItemSprite(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseParticles(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseProgressTimer(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseParallaxNode(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseClippingNode(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseClippingStencil(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseDrawNode(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseDrawLine(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseDrawRect(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseDrawCircle(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseDrawSegment(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseDrawDot(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseDrawPoint(engine::Ref* parent, const XMLElement* element);

    // ---- UI widgets (KelReaderWidgets.cpp) ----
    engine::Ref* parseLayout(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseButton(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseScrollView(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseListView(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parsePageView(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseTextField(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseTextBMFont(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseTextAtlas(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseLoadingBar(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseSlider(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseCheckBox(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseImageView(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseRichText(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseRichTextElement(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseWebView(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseUI(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseArmature(engine::Ref* parent, const XMLElement* element);

    // ---- physics (KelReaderPhysics.cpp) ----
    engine::Ref* parsePhysicsBody(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseCircleShape(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseBoxShape(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parsePolygonShape(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseEdgeSegmentShape(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseEdgeBoxShape(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseEdgePolygonShape(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseEdgeChainShape(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseJointDistance(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseJointFixed(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseJointGear(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseJointGroove(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseJointLimit(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseJointMotor(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseJointPin(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseJointRatchet(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseJointRotaryLimit(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseJointRotarySpring(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseJointSpring(engine::Ref* parent, const XMLElement* element);
    // The bodies a joint joins: what the tag table has under the tag, a body or a node's body; for body A,
    // the parent context's when the tag names neither a body nor a node.
    engine::PhysicsBody* getBodyA(engine::Ref* parent, int tag);
    engine::PhysicsBody* getBodyB(int tag);
    // The "physicsDebug" attribute of "Scene": None, Shape, Joint, Contact or All.
    void applyPhysicsDebug(engine::Scene* scene, const char* mode);

    // ---- animation (KelReaderAnimation.cpp) ----
    engine::Ref* parseAnimation(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseChannel(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseKeyFrame(engine::Ref* parent, const XMLElement* element);

    // ---- events (KelReaderEvents.cpp) ----
    engine::Ref* parseEventHandler(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseKeyboardEvent(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseAction(engine::Ref* parent, const XMLElement* element);
    engine::Ref* parseActionScene(engine::Ref* parent, const XMLElement* element);

    // Tables, read directly by the loader and by controllers.
    // Component table: per class name, the nodes that named it, in reading order. The nodes are kept
    // alive by m_componentNodes, except the root that read() returned: that root holds this reader
    // through its clean-up node, and a reference back would keep both alive for ever.
    std::unordered_map<std::string, std::vector<engine::Node*>> m_components;
    std::unordered_map<std::string, std::string> m_properties;
    std::unordered_map<std::string, std::vector<std::string>> m_lists;
    std::vector<engine::RefPtr<KelReader>> m_readers;
    std::vector<engine::RefPtr<KelEventHandler>> m_eventHandlers;
    // Weak: a node removed and freed (or an animation, a rich-text run) reads null from here on.
    // Names in the order first written (dumps sort them themselves).
    std::map<int, engine::WeakPtr<engine::Ref>> m_tags;
    NameTable m_names;
    engine::RefPtr<KelAnimationManager> m_animationManager;

  protected:
    KelReader();
    engine::Ref* loadDocument(engine::Ref* parent, const char* text, size_t length);
    engine::Ref* withCleanUpNode(engine::Ref* result);
    // A node-producing stub: a plain node with the common attributes; attached with addChildNode when
    // `attach` is set.
    engine::Ref* parsePlainNode(engine::Ref* parent, const XMLElement* element, bool attach = true);

    std::vector<engine::RefPtr<engine::Node>> m_componentNodes;

  private:
    // A parent context sorted out for attachment: whether it is a node, and the kinds of node that take
    // children their own way.
    struct ParentContext {
        engine::Ref* ref = nullptr;
        engine::Node* node = nullptr;
        engine::ParallaxNode* parallax = nullptr;
        engine::ProgressTimer* timer = nullptr;
    };
    static ParentContext classify(engine::Ref* parent);
    // The parent context of the child elements the dispatcher is reading, classified once for all of them
    // rather than once per child (the casts showed in the reading time).
    ParentContext m_childParent;
    // "positionType", "positionUnit" and "sizeType" of the element whose position or size is being read
    // (positionX, positionY, width and height all need them), found once per element; forgotten when a
    // document is done.
    struct Placement {
        enum Kind : uint8_t { X, Y, Width, Height };
        engine::WeakPtr<engine::Node> node;
        engine::WeakPtr<engine::Node> reference;  // null: the window
        bool toWindow = false;
        Kind kind = X;
        // positionType / positionUnit, or sizeType, as static texts that read the same (notePlacement).
        const char* type = nullptr;
        const char* unit = nullptr;
        float value = 0;
        float last = 0;  // the value worked out last time
    };
    std::vector<Placement> m_placements;
    // A placement of the node with its reference (the parent's node, or none: the window) filled in.
    Placement placementOf(engine::Ref* parent, engine::Node* node) const;
    void notePlacement(engine::Ref* parent, engine::Node* node, Placement::Kind kind, const char* type,
                       const char* unit, float value, float worked);
    // An element's positionX and positionY held until the end of its attribute loop, with the
    // positionType and positionUnit seen in that loop, and then set as applyNodeAttributes sets them:
    // loops of their own (sprites, buttons, images) need no second pass over the attributes to find the
    // type and unit. Nothing else an element sets depends on its position.
    struct HeldPosition {
        const XMLAttribute* x = nullptr;
        const XMLAttribute* y = nullptr;
        const char* type = nullptr;
        const char* unit = nullptr;
        // True when the attribute is positionX or positionY (then held); positionType and positionUnit
        // are noted (the first of each counts) and go on to the caller's other handling.
        bool hold(const char* name, const XMLAttribute* attribute);
    };
    void place(engine::Ref* parent, engine::Node* node, const HeldPosition& held);
    const XMLElement* m_layoutElement = nullptr;
    const char* m_positionType = nullptr;
    const char* m_positionUnit = nullptr;
    const char* m_sizeType = nullptr;
    void findLayoutAttributes(const XMLElement* element);
    // "width" / "height": a positive value, relative as sizeType says, replaces that dimension.
    enum class Dimension { Width, Height };
    void setDimension(engine::Ref* parent, engine::Node* node, const char* sizeType,
                      const XMLAttribute* attribute, Dimension dimension);
    // The size relative positions and sizes are read against: the parent node's content size, or the
    // window's. The parent of the children being read is classified already, which spares a cast.
    engine::Size referenceSize(engine::Ref* parent) const;
    // The same with the attribute's name already asked for (a loop over attributes has it).
    void parseNodeAttribute(engine::Ref* parent, engine::Node* node, const XMLElement* element,
                            const XMLAttribute* attribute, const char* name);
    void parseWidgetAttribute(engine::Ref* parent, engine::Node* node, const XMLElement* element,
                              const XMLAttribute* attribute, const char* name);
};

// Whether two names are the same. The first character is compared inline: the reader compares every
// attribute name with a few candidates, most of which differ there, and a strcmp call for each showed in
// the reading time (names that share a long start, "positionX" and "positionY", are left to strcmp).
inline bool is(const char* a, const char* b) {
    return a[0] == b[0] && (a[0] == 0 || std::strcmp(a + 1, b + 1) == 0);
}

// The parent context as a node, or null when it is none or not a node.
engine::Node* asNode(engine::Ref* parent);

// Position and size conversion of the common node attributes.
float getPositionXValue(engine::Ref* parent, engine::Node* node, const XMLElement* element, float value);
float getPositionYValue(engine::Ref* parent, engine::Node* node, const XMLElement* element, float value);
int getSizeWidth(engine::Ref* parent, const XMLElement* element, float value);
int getSizeHeight(engine::Ref* parent, const XMLElement* element, float value);
// Applies #RRGGBB (colour) or #AARRGGBB (opacity and colour); any other length gives white.
void parseColor3B(engine::Node* node, const char* text);
// An attribute's number as XMLAttribute::IntValue / FloatValue read it (0 when the text is not a number;
// "0x" hexadecimal for integers), without going through sscanf, which showed in the reading time.
int intValue(const XMLAttribute* attribute);
float floatValue(const XMLAttribute* attribute);
// As XMLAttribute::BoolValue: a number is true when not 0; "true"/"True"/"TRUE" and "false"/"False"/
// "FALSE"; anything else is false. Its integer try went through sscanf, which showed in the reading time.
bool boolValue(const XMLAttribute* attribute);
// As XMLElement::IntAttribute / FloatAttribute with a default of 0 (absent, or not a number).
int intAttribute(const XMLElement* element, const char* name);
float floatAttribute(const XMLElement* element, const char* name);

}  // namespace kel
