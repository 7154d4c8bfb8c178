/*
 * Turns XML layout text into engine objects. read and readFromString fetch the text through load
 * or loadFromString, loadDocument parses it, and parse walks the elements, calling for each known
 * one the operation elementTable lists and handing its result down as the parent of its children.
 * When the outcome is a node, a clean-up node is then hung under it that keeps this reader alive.
 * Names, tags, properties and lists belong to one reader and are looked up here afterwards, while
 * the observers, the stack of open files and the nesting depth are shared by the whole process, so
 * reading must stay on one thread.
 */
#include "framework/reader/KelReader.h"

#include <tinyxml2.h>

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "framework/reader/CleanUpNode.h"
#include "framework/reader/KelReaderSprites.h"

namespace kel {

namespace {
// Guards against layouts that include themselves, directly or through others.
constexpr int kMaxLoadDepth = 32;
// Counts open documents across all readers, so a chain of inclusions that creates a new reader at
// each step still reaches the limit.
int g_loadDepth = 0;
std::vector<KelReaderObserver*>& observers() {
    // Allocated once and never deleted, so the list can still be used while other static objects
    // are being destroyed at exit.
    static auto* list = new std::vector<KelReaderObserver*>();
    return *list;
}
// The layout files being read, innermost last (for the observer).
std::vector<std::string>& fileStack() {
    static auto* files = new std::vector<std::string>();
    return *files;
}

// The texts of layout files by the name asked for: screens read the same few small layouts again and
// again (a card, a chip stack for each one shown), and reading a file is half a dozen system calls.
// Reading happens on one thread.
std::string layoutText(const std::string& path) {
    static auto* texts = new engine::FileUtils::Memo();
    return texts->get(path, [](const std::string& name) {
        return engine::FileUtils::getInstance()->getStringFromFile(name);
    });
}
}  // namespace

// The result is autoreleased: a caller that wants it beyond the current pool must retain it, or
// let read attach it to a node, whose clean-up node then holds it.
KelReader* KelReader::create() {
    auto* r = new KelReader();
    r->autorelease();
    return r;
}

KelReader::KelReader() : m_animationManager(KelAnimationManager::create()) {}

// The order is explicit instead of following the member declarations. Handlers go while the names,
// tags and properties still exist; an action freed with its handler cancels its pending run, and
// actions keep only a plain pointer to this reader.
KelReader::~KelReader() {
    m_readers.clear();
    m_eventHandlers.clear();
    m_components.clear();
    m_componentNodes.clear();
    m_animationManager = nullptr;
    m_properties.clear();
    m_lists.clear();
    m_tags.clear();
    m_names.clear();
}

// Null is ignored. There is no check for duplicates, so an observer added twice is told everything
// twice.
void KelReader::addObserver(KelReaderObserver* observer) {
    if (observer) observers().push_back(observer);
}

// Drops every registration of this observer, and does nothing if it has none. The notification
// loops run over copies of the list, so an observer removed during a round may still be called in
// that round and must outlive it.
void KelReader::removeObserver(KelReaderObserver* observer) {
    auto& list = observers();
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

// Returns what the root element produced, without a clean-up node; read adds that. An empty file
// counts as one that could not be read.
engine::Ref* KelReader::load(engine::Ref* parent, const std::string& path) {
    std::string text = layoutText(path);
    if (!observers().empty()) {
        // Iterates over a copy so that a callback may add or remove observers without invalidating
        // the loop.
        for (KelReaderObserver* o : std::vector<KelReaderObserver*>(observers()))
            o->onFile(path, !text.empty(), "");
        if (text.empty()) return nullptr;
        // The path is on the stack only while its document is parsed, so errors and elements are
        // reported against the innermost file. With no observers the stack is not touched at all.
        fileStack().push_back(path);
        engine::Ref* result = loadDocument(parent, text.data(), text.size());
        fileStack().pop_back();
        return result;
    }
    if (text.empty()) return nullptr;
    return loadDocument(parent, text.data(), text.size());
}

// Pushes no path: observers see an empty file name for this text, or the enclosing file's name
// when it is read in the middle of an observed load.
engine::Ref* KelReader::loadFromString(engine::Ref* parent, const std::string& text) {
    if (text.empty()) return nullptr;
    return loadDocument(parent, text.data(), text.size());
}

engine::Ref* KelReader::loadDocument(engine::Ref* parent, const char* text, size_t length) {
    // With a limit of 32, documents run at depths 0 to 31 and the 33rd nested one is skipped with
    // a null result; the layouts around it carry on.
    if (g_loadDepth >= kMaxLoadDepth) {
        engine::log("KelReader: layouts nested deeper than %d, inclusion skipped", kMaxLoadDepth);
        return nullptr;
    }
    // Entities are decoded and whitespace in text is kept as written. The document is local, so
    // element pointers are valid only until this method returns.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    doc.Parse(text, length);
    const XMLElement* root = doc.FirstChildElement();
    // load has already reported the file as found, so a malformed one gets a second onFile call,
    // now with false and the parser's message.
    if (doc.Error())
        for (KelReaderObserver* o : std::vector<KelReaderObserver*>(observers()))
            o->onFile(fileStack().empty() ? std::string() : fileStack().back(), false,
                      doc.ErrorStr() ? doc.ErrorStr() : "not XML");
    // Only the first top-level element is read; a document without one, such as a lone comment,
    // yields null.
    if (!root) return nullptr;
    // Both scope objects live until the return, so they span the whole parse, including any
    // layouts it loads on the way.
    engine::FileUtils::LookupScope lookups;
    SheetLoadScope sheets;
    // Must be matched by the decrement below on every path; an early return between them would use
    // up the limit for good.
    ++g_loadDepth;
    engine::Ref* result = parse(parent, root);
    // The document's elements go with it: none may be taken for a later one at the same address.
    m_layoutElement = nullptr;
    --g_loadDepth;
    return result;
}

// Observers hear onRead last, once the clean-up node is attached, and also when the result is
// null.
engine::Ref* KelReader::read(engine::Ref* parent, const std::string& path) {
    // Taken before load pushes this path, so it is true only when another observed file is still
    // being read.
    bool nested = !fileStack().empty();
    engine::Ref* result = withCleanUpNode(load(parent, path));
    for (KelReaderObserver* o : std::vector<KelReaderObserver*>(observers()))
        o->onRead(path, result, nested);
    return result;
}

engine::Ref* KelReader::readFromString(engine::Ref* parent, const std::string& text) {
    return withCleanUpNode(loadFromString(parent, text));
}

// A result that is not a node, null included, passes through unchanged, and nothing here then
// keeps the reader alive.
engine::Ref* KelReader::withCleanUpNode(engine::Ref* result) {
    if (auto* node = dynamic_cast<engine::Node*>(result)) {
        CleanUpNode::create(this)->attachTo(node);
        m_componentNodes.erase(std::remove(m_componentNodes.begin(), m_componentNodes.end(), node),
                               m_componentNodes.end());
    }
    return result;
}

engine::Ref* KelReader::parse(engine::Ref* parent, const XMLElement* element) {
    if (!observers().empty()) {
        const std::string& file = fileStack().empty() ? std::string() : fileStack().back();
        for (KelReaderObserver* o : std::vector<KelReaderObserver*>(observers()))
            o->onElement(file, element);
    }
    const auto& table = elementTable();
    auto it = table.find(std::string_view(element->Name()));
    // These defaults serve an unknown element: it produces nothing itself, and its children are
    // read as if they stood directly in its parent.
    engine::Ref* produced = parent;
    Children children = Children::Parent;
    if (it != table.end()) {
        produced = (this->*(it->second.parse))(parent, element);
        children = it->second.children;
    }
    // The operation has dealt with the children itself; walking them here would read them twice.
    if (children == Children::Own) return produced;
    const XMLElement* first = element->FirstChildElement();
    if (!first) return produced;
    // Under Produced the children get the new object, which may be null if the operation failed.
    // Under Parent they get the outer one: an element nested in a DrawLine inside a DrawNode
    // receives the DrawNode.
    engine::Ref* childParent = children == Children::Produced ? produced : parent;
    // The children are read with their parent context classified; the outer one is back afterwards.
    ParentContext outer = m_childParent;
    // Classifying is skipped when the context already describes this parent, as with children
    // passed through to the same object.
    if (m_childParent.ref != childParent) m_childParent = classify(childParent);
    for (const XMLElement* c = first; c; c = c->NextSiblingElement())
        parse(childParent, c);
    m_childParent = outer;
    return produced;
}

// Maps an element name, matched exactly, to its operation and to who receives its children. It is
// built on first use, and the string_view keys are sound because they point at literals. A new
// element needs an entry here, with Own if its operation reads its children, and its attributes in
// KelAttributeTable.
const KelReader::ElementTable& KelReader::elementTable() {
    using C = Children;
    static const ElementTable table = {
        {"Scene", {&KelReader::parseScene, C::Produced}},
        {"Node", {&KelReader::parseNode, C::Produced}},
        {"Layer", {&KelReader::parseLayer, C::Produced}},
        {"LayerColor", {&KelReader::parseLayerColor, C::Produced}},
        {"LayerGradient", {&KelReader::parseLayerGradient, C::Produced}},
        {"Sprite", {&KelReader::parseSprite, C::Produced}},
        {"Scale9Sprite", {&KelReader::parseScale9Sprite, C::Produced}},
        {"GifSprite", {&KelReader::parseGifSprite, C::Produced}},
        {"Label", {&KelReader::parseLabel, C::Produced}},
        {"LabelAtlas", {&KelReader::parseLabelAtlas, C::Produced}},
        {"Menu", {&KelReader::parseMenu, C::Produced}},
        {"MenuItemImage", {&KelReader::parseMenuItemImage, C::Produced}},
        {"MenuItemFont", {&KelReader::parseMenuItemFont, C::Produced}},
        {"MenuItemAtlasFont", {&KelReader::parseMenuItemAtlasFont, C::Produced}},
        {"MenuItemLabel", {&KelReader::parseMenuItemLabel, C::Produced}},
        {"MenuItemToggle", {&KelReader::parseMenuItemToggle, C::Own}},
        {"MenuItemSprite", {&KelReader::parseMenuItemSprite, C::Produced}},
        {"Particles", {&KelReader::parseParticles, C::Produced}},
        {"ProgressTimer", {&KelReader::parseProgressTimer, C::Produced}},
        {"ParallaxNode", {&KelReader::parseParallaxNode, C::Produced}},
        {"ClippingNode", {&KelReader::parseClippingNode, C::Produced}},
        {"ClippingStencil", {&KelReader::parseClippingStencil, C::Produced}},
        {"DrawNode", {&KelReader::parseDrawNode, C::Produced}},
        {"DrawLine", {&KelReader::parseDrawLine, C::Parent}},
        {"DrawRect", {&KelReader::parseDrawRect, C::Parent}},
        {"DrawCircle", {&KelReader::parseDrawCircle, C::Parent}},
        {"DrawSegment", {&KelReader::parseDrawSegment, C::Parent}},
        {"DrawDot", {&KelReader::parseDrawDot, C::Parent}},
        {"DrawPoint", {&KelReader::parseDrawPoint, C::Parent}},
        {"Layout", {&KelReader::parseLayout, C::Produced}},
        {"Button", {&KelReader::parseButton, C::Produced}},
        {"ScrollView", {&KelReader::parseScrollView, C::Produced}},
        {"ListView", {&KelReader::parseListView, C::Produced}},
        {"PageView", {&KelReader::parsePageView, C::Produced}},
        {"TextField", {&KelReader::parseTextField, C::Produced}},
        {"TextBMFont", {&KelReader::parseTextBMFont, C::Produced}},
        {"TextAtlas", {&KelReader::parseTextAtlas, C::Produced}},
        {"LoadingBar", {&KelReader::parseLoadingBar, C::Produced}},
        {"Slider", {&KelReader::parseSlider, C::Produced}},
        {"CheckBox", {&KelReader::parseCheckBox, C::Produced}},
        {"ImageView", {&KelReader::parseImageView, C::Produced}},
        {"RichText", {&KelReader::parseRichText, C::Produced}},
        {"RichTextElement", {&KelReader::parseRichTextElement, C::Produced}},
        {"WebView", {&KelReader::parseWebView, C::Produced}},
        {"UI", {&KelReader::parseUI, C::Produced}},
        {"Armature", {&KelReader::parseArmature, C::Produced}},
        {"PhysicsBody", {&KelReader::parsePhysicsBody, C::Produced}},
        {"CircleShape", {&KelReader::parseCircleShape, C::Own}},
        {"BoxShape", {&KelReader::parseBoxShape, C::Own}},
        {"PolygonShape", {&KelReader::parsePolygonShape, C::Own}},
        {"EdgeSegmentShape", {&KelReader::parseEdgeSegmentShape, C::Own}},
        {"EdgeBoxShape", {&KelReader::parseEdgeBoxShape, C::Own}},
        {"EdgePolygonShape", {&KelReader::parseEdgePolygonShape, C::Own}},
        {"EdgeChainShape", {&KelReader::parseEdgeChainShape, C::Own}},
        {"JointDistance", {&KelReader::parseJointDistance, C::Produced}},
        {"JointFixed", {&KelReader::parseJointFixed, C::Produced}},
        {"JointGear", {&KelReader::parseJointGear, C::Produced}},
        {"JointGroove", {&KelReader::parseJointGroove, C::Produced}},
        {"JointLimit", {&KelReader::parseJointLimit, C::Produced}},
        {"JointMotor", {&KelReader::parseJointMotor, C::Produced}},
        {"JointPin", {&KelReader::parseJointPin, C::Produced}},
        {"JointRatchet", {&KelReader::parseJointRatchet, C::Produced}},
        {"JointRotaryLimit", {&KelReader::parseJointRotaryLimit, C::Produced}},
        {"JointRotarySpring", {&KelReader::parseJointRotarySpring, C::Produced}},
        {"JointSpring", {&KelReader::parseJointSpring, C::Produced}},
        {"Animation", {&KelReader::parseAnimation, C::Produced}},
        {"Channel", {&KelReader::parseChannel, C::Produced}},
        {"KeyFrame", {&KelReader::parseKeyFrame, C::Produced}},
        {"EventHandler", {&KelReader::parseEventHandler, C::Produced}},
        {"KeyboardEvent", {&KelReader::parseKeyboardEvent, C::Produced}},
        {"Action", {&KelReader::parseAction, C::Own}},
        {"ActionScene", {&KelReader::parseActionScene, C::Own}},
        {"Include", {&KelReader::parseInclude, C::Produced}},
        {"IncludeNode", {&KelReader::parseIncludeNode, C::Produced}},
        {"KelReader", {&KelReader::parseKelReader, C::Produced}},
        {"Component", {&KelReader::parseComponent, C::Own}},
        {"Property", {&KelReader::parseProperty, C::Parent}},
        {"List", {&KelReader::parseList, C::Parent}},
    };
    return table;
}

// ---- lookups ----

engine::Node* KelReader::getNode(const std::string& name) {
    // Null for an unknown name and also for a name whose object is not a node; getRef returns the
    // latter.
    return dynamic_cast<engine::Node*>(m_names.get(name));
}

engine::Ref* KelReader::getRef(const std::string& name) {
    if (name.empty()) return nullptr;
    return m_names.get(name);
}

engine::Ref* KelReader::getRefByTag(int tag) {
    return m_tags[tag].get();
}

// Only the exact words "true" and "yes" count; "True", "1" and a missing key all give false.
bool KelReader::getPropertyBoolean(const std::string& key) {
    auto it = m_properties.find(key);
    if (it == m_properties.end()) return false;
    return it->second == "true" || it->second == "yes";
}

// An absent key and one with empty text look the same to the caller.
std::string KelReader::getProperty(const std::string& key) {
    auto it = m_properties.find(key);
    return it == m_properties.end() ? std::string() : it->second;
}

// Returns a copy, so changing it leaves the reader's list as it was; an unknown name gives an
// empty list.
std::vector<std::string> KelReader::getList(const std::string& name) {
    auto it = m_lists.find(name);
    return it == m_lists.end() ? std::vector<std::string>() : it->second;
}

}  // namespace kel
