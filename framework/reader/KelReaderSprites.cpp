// Display objects: layers, sprites, labels, menus, particles, progress timers, parallax, clipping and
// drawing, and the resource-reference and colour utilities they share with the widgets.
#include "framework/reader/KelReaderSprites.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextLayout.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/ParallaxNode.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "framework/reader/KelReader.h"

namespace kel {

namespace {

// Position of ".plist/" in a sprite-frame reference, npos otherwise.
size_t sheetEnd(std::string_view text) {
    // The search starts at 1, so something has to stand before ".plist/": a text that begins with
    // it is not a reference. An empty text gives npos.
    return text.find(".plist/", 1);
}

// The number of live scopes. Nested scopes share one record of loaded sheets, and it is emptied
// when the count returns to 0.
int g_sheetScopes = 0;

// Sheets loaded while a SheetLoadScope is alive.
std::unordered_set<std::string>& scopedSheets() {
    // Created on first use and not deleted, so it can be reached whatever the order in which
    // static objects are destroyed at exit.
    static auto* sheets = new std::unordered_set<std::string>();
    return *sheets;
}

// The sheet of the reference seen last in the current scope: references to one sheet come in runs, and
// comparing with it spares a hash and a string per reference.
std::string& lastScopedSheet() {
    // Empty means that no sheet has been seen in this scope. It cannot be mistaken for one, since
    // a sheet name has at least seven characters ("x.plist").
    static auto* sheet = new std::string();
    return *sheet;
}

// Loads the sheet of a sprite-frame reference (once per scope while its frame is in the cache) and
// returns the frame name's frame (null when the sheet lacks it).
engine::SpriteFrame* loadSheetFrame(std::string_view sheet, std::string_view frameName) {
    auto* cache = engine::SpriteFrameCache::getInstance();
    // The cache is asked with a string; this one keeps its capacity, so that long frame names (as in
    // "game_resources/images/...") are not a heap string per reference. Reading happens on one thread.
    static auto* frame = new std::string();
    // This one buffer serves both cache lookups below. A nested call between them would overwrite
    // the name, so nothing in between may come back into this function.
    frame->assign(frameName);
    const bool last = g_sheetScopes > 0 && sheet == lastScopedSheet();
    // `last` is tested first so that a run of references to one sheet skips building a string and
    // hashing it. With no scope alive, each reference goes on to load its sheet.
    if (g_sheetScopes > 0 && (last || scopedSheets().count(std::string(sheet)))) {
        // A sheet loaded earlier in the scope may have lost its frame from the cache since. The
        // lookup then fails and control falls through to load the sheet again.
        if (engine::SpriteFrame* found = cache->getSpriteFrameByName(*frame)) {
            if (!last) lastScopedSheet().assign(sheet);
            return found;
        }
    }
    std::string sheetName(sheet);
    cache->addSpriteFramesWithFile(sheetName);
    if (g_sheetScopes > 0) {
        // Recorded without asking whether the load succeeded. That does not hide a failure: the
        // next reference finds no frame above and tries the file again.
        scopedSheets().insert(sheetName);
        lastScopedSheet() = sheetName;
    }
    return cache->getSpriteFrameByName(*frame);
}

// `end` is the index of ".plist/"; 6 is the length of ".plist", and 7 also skips the slash. For
// "ui/a.plist/b.png" `end` is 4, so the sheet is the first 10 characters, "ui/a.plist", and the
// frame starts at 11, "b.png".
engine::SpriteFrame* referencedFrame(std::string_view text, size_t end) {
    return loadSheetFrame(text.substr(0, end + 6), text.substr(end + 7));
}

// A character that is not a hex digit counts as 0, so a malformed colour still yields a value
// instead of an error.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Reads two characters without a length check; the colour functions test the length first. "7F"
// gives 7 * 16 + 15 = 127, and the largest result, 255, fits the byte.
uint8_t hexPair(const char* p) {
    return uint8_t(hexDigit(p[0]) * 16 + hexDigit(p[1]));
}

// Matches at any place but the very start: "a.ttf" contains ".ttf", while ".ttf" alone does not.
bool contains(const std::string& text, const char* part) {
    return text.find(part, 1) != std::string::npos;
}

// The fallback stands in for an absent attribute only; one that is present but empty stays empty.
std::string attributeText(const XMLElement* element, const char* name, const char* fallback = "") {
    const char* v = element->Attribute(name);
    return v ? v : fallback;
}

// Absent and unlisted words give LEFT, whereas vAlignNamed below falls back to CENTER.
engine::TextHAlignment hAlignNamed(const char* v) {
    if (v && is(v, "Center")) return engine::TextHAlignment::CENTER;
    if (v && is(v, "Right")) return engine::TextHAlignment::RIGHT;
    return engine::TextHAlignment::LEFT;
}

engine::TextVAlignment vAlignNamed(const char* v) {
    if (v && is(v, "Top")) return engine::TextVAlignment::TOP;
    if (v && is(v, "Bottom")) return engine::TextVAlignment::BOTTOM;
    return engine::TextVAlignment::CENTER;
}

// The attributes a label is made from, found in one pass over the element rather than one lookup each
// (the first of duplicates counts, as with XMLElement::Attribute).
struct LabelAttributes {
    // A null slot means that the element lacks the attribute. The pointers lead into the XML
    // document, so this object must not outlive it.
    const XMLAttribute* texture = nullptr;
    const XMLAttribute* text = nullptr;
    const XMLAttribute* fontName = nullptr;
    const XMLAttribute* fontSize = nullptr;
    const XMLAttribute* hAlign = nullptr;
    const XMLAttribute* vAlign = nullptr;
    const XMLAttribute* width = nullptr;
    const XMLAttribute* height = nullptr;
    const XMLAttribute* firstChar = nullptr;
    const XMLAttribute* charWidth = nullptr;
    const XMLAttribute* charHeight = nullptr;

    explicit LabelAttributes(const XMLElement* element) {
        auto take = [](const XMLAttribute*& slot, const XMLAttribute* a) {
            // Keeping a filled slot is what makes the first of duplicate attributes count.
            if (!slot) slot = a;
        };
        for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            const char* n = a->Name();
            // The first letter rules out most comparisons. A new attribute has to be put under the
            // case of its own initial, or it is not found.
            switch (n[0]) {
                case 'c':
                    if (is(n, "charWidth"))
                        take(charWidth, a);
                    else if (is(n, "charHeight"))
                        take(charHeight, a);
                    break;
                case 'f':
                    if (is(n, "fontSize"))
                        take(fontSize, a);
                    else if (is(n, "fontName"))
                        take(fontName, a);
                    else if (is(n, "firstChar"))
                        take(firstChar, a);
                    break;
                case 'h':
                    if (is(n, "hAlign"))
                        take(hAlign, a);
                    else if (is(n, "height"))
                        take(height, a);
                    break;
                case 't':
                    if (is(n, "text"))
                        take(text, a);
                    else if (is(n, "texture"))
                        take(texture, a);
                    break;
                case 'v':
                    if (is(n, "vAlign")) take(vAlign, a);
                    break;
                case 'w':
                    if (is(n, "width")) take(width, a);
                    break;
                default:
                    break;
            }
        }
    }

    // The fallback covers absence alone: fontName="" gives an empty name, not "arial".
    static std::string textOf(const XMLAttribute* a, const char* fallback = "") {
        return a ? a->Value() : fallback;
    }
    // Null for an absent attribute, which hAlignNamed and vAlignNamed accept and turn into their
    // defaults.
    static const char* valueOf(const XMLAttribute* a) { return a ? a->Value() : nullptr; }
    // As IntAttribute / FloatAttribute with a default of 0.
    static int intOf(const XMLAttribute* a) { return a ? intValue(a) : 0; }
    static float floatOf(const XMLAttribute* a) { return a ? floatValue(a) : 0.f; }
};

// Integer of a float attribute, truncated toward zero and kept inside the int range.
int truncated(float v) {
    // NaN is the one value that differs from itself. It has to be caught first, since it fails
    // both range tests below and its conversion to int is undefined.
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31, where floats lie 128 apart. From there up the
    // result is the largest int, because converting 2^31 or more would be undefined.
    if (v >= 2147483520.f) return 2147483647;
    // The lower bound, -2^31, is exact as a float. The result is written as a subtraction because
    // 2147483648 itself does not fit an int literal.
    if (v <= -2147483648.f) return -2147483647 - 1;
    // In range by now; 12.9 becomes 12 and -12.9 becomes -12.
    return int(v);
}

}  // namespace

// ---- resource references and colours ----

bool isPlist(std::string_view text) {
    // A bare sheet path such as "a.plist" is not a reference; the slash after the extension is
    // required.
    return sheetEnd(text) != std::string::npos;
}

// Does more than cut the text: the sheet is loaded on the way, so that the returned frame name can
// be looked up in the frame cache. The name comes back even if the sheet lacks that frame. A plain
// path is returned unchanged and loads nothing.
std::string getTextureName(std::string_view text) {
    size_t end = sheetEnd(text);
    if (end == std::string::npos) return std::string(text);
    loadSheetFrame(text.substr(0, end + 6), text.substr(end + 7));
    return std::string(text.substr(end + 7));
}

// While a scope lives, a sheet that was loaded once is not loaded again as long as its frames are
// in the cache. Wrapping the reading of many references in one scope saves the repeated loads.
SheetLoadScope::SheetLoadScope() {
    ++g_sheetScopes;
}

SheetLoadScope::~SheetLoadScope() {
    // Only the outermost scope clears the record, so the end of an inner one does not make the
    // outer scope load its sheets again. After that, a new scope starts with none known.
    if (--g_sheetScopes == 0) {
        scopedSheets().clear();
        lastScopedSheet().clear();
    }
}

// Null for an empty text and for a frame that its sheet lacks, so a caller has to be ready for no
// sprite.
engine::Sprite* createSprite(const std::string& text) {
    size_t end = sheetEnd(text);
    if (end == std::string::npos) return text.empty() ? nullptr : engine::Sprite::create(text);
    engine::SpriteFrame* frame = referencedFrame(text, end);
    return frame ? engine::Sprite::createWithSpriteFrame(frame) : nullptr;
}

// Tries three sources in turn: a sheet reference, a frame already cached under this name, then an
// image file. A sheet reference whose frame is missing gives null and does not go on to the
// others.
engine::SpriteFrame* getSpriteFrame(const std::string& text) {
    size_t end = sheetEnd(text);
    if (end != std::string::npos) return referencedFrame(text, end);
    if (text.empty()) return nullptr;
    // The cache comes before the file system, so a bare frame name, as getTextureName returns it,
    // finds its frame once the sheet is loaded. A cached frame also wins over a file of the same
    // name.
    if (engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(text))
        return frame;
    return engine::SpriteFrame::create(text);
}

// The length decides the form: 7 characters are "#RRGGBB", 9 are "#AARRGGBB", whose alpha is
// skipped here. "#80FF0000" gives (255, 0, 0). Any other length, and null, gives white. The first
// character is not checked.
engine::Color3B getColor3B(const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    if (n == 7) return engine::Color3B(hexPair(text + 1), hexPair(text + 3), hexPair(text + 5));
    if (n == 9) return engine::Color3B(hexPair(text + 3), hexPair(text + 5), hexPair(text + 7));
    return engine::Color3B(255, 255, 255);
}

engine::Color3B getColor3B(const std::string& text) {
    return getColor3B(text.c_str());
}

// Alpha stands first in the text but last in Color4F. "#80FF0000" gives red 1, green 0, blue 0 and
// alpha 128 / 255, about 0.5; the 7-character form is opaque. Null or another length gives opaque
// white.
engine::Color4F getColor4F(const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    auto ch = [&](const char* p) { return float(hexPair(p)) / 255.0f; };
    if (n == 7) return engine::Color4F(ch(text + 1), ch(text + 3), ch(text + 5), 1.0f);
    if (n == 9) return engine::Color4F(ch(text + 3), ch(text + 5), ch(text + 7), ch(text + 1));
    return engine::Color4F(1, 1, 1, 1);
}

engine::Color4F getColor4F(const std::string& text) {
    return getColor4F(text.c_str());
}

// ---- layers ----

engine::Ref* KelReader::parseLayerColor(engine::Ref* parent, const XMLElement* element) {
    // The attributes go through parseLayerAttribute, so the input switches are tried before the
    // common node attributes.
    engine::LayerColor* layer = engine::LayerColor::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        parseLayerAttribute(parent, layer, element, a);
    addChildNode(parent, layer, element);
    return layer;
}

engine::Ref* KelReader::parseLayerGradient(engine::Ref* parent, const XMLElement* element) {
    engine::LayerGradient* layer = engine::LayerGradient::create();
    engine::Vec2 vector;  // components not given count as 0
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "startColor")) {
            layer->setStartColor(getColor3B(a->Value()));
        } else if (is(name, "endColor")) {
            layer->setEndColor(getColor3B(a->Value()));
        } else if (is(name, "vectorX")) {
            vector.x = floatValue(a);
            // Set anew for each component, since either may come first or be missing. X=1 and then
            // Y=2 sets (1, 0) and afterwards (1, 2), so the last call has both.
            layer->setVector(vector);
        } else if (is(name, "vectorY")) {
            vector.y = floatValue(a);
            layer->setVector(vector);
        } else {
            parseLayerAttribute(parent, layer, element, a);
        }
    }
    addChildNode(parent, layer, element);
    return layer;
}

// ---- sprites ----

engine::Ref* KelReader::parseSprite(engine::Ref* parent, const XMLElement* element) {
    engine::Sprite* sprite = engine::Sprite::create();
    // Collects the attributes that must not be applied during the loop; place() applies them once
    // the image and the others are set.
    HeldPosition held;
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        // Has to stay the first test: the `continue` keeps a held attribute from reaching
        // parseNodeAttribute as well.
        if (held.hold(name, a)) continue;
        if (is(name, "src") || is(name, "texture")) {
            // A view: only the parts of a frame reference become strings.
            std::string_view ref = a->Value();
            size_t end = sheetEnd(ref);
            if (end != std::string::npos) {
                // A frame that its sheet lacks leaves the sprite without an image and logs nothing
                // here, while a missing image file is logged below. The sprite is made and
                // attached in both cases.
                if (engine::SpriteFrame* frame = referencedFrame(ref, end)) sprite->setSpriteFrame(frame);
            } else if (engine::Texture2D* tex =
                           engine::TextureCache::getInstance()->addImage(std::string(ref))) {
                sprite->setTexture(tex);
            } else {
                engine::log("can't find sprite %s", a->Value());
            }
        } else {
            parseNodeAttribute(parent, sprite, element, a, name);
        }
    }
    // Comes after the loop, so the order of attributes in the XML does not matter to it, and
    // before the sprite joins its parent.
    place(parent, sprite, held);
    addChildNode(parent, sprite, element);
    return sprite;
}

// Each positive preferred dimension replaces that dimension of the content size after all attributes; a
// dimension that is not given keeps the frame's (or the "width"/"height" attribute's) value.
engine::Ref* KelReader::parseScale9Sprite(engine::Ref* parent, const XMLElement* element) {
    engine::Scale9Sprite* sprite = engine::Scale9Sprite::create();
    // 0 stands for "not given", which is why only values above 0 are taken below.
    float preferredWidth = 0, preferredHeight = 0;
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "src") || is(name, "texture")) {
            std::string_view ref = a->Value();
            size_t end = sheetEnd(ref);
            if (end != std::string::npos) {
                // As in parseSprite, a frame missing from its sheet is passed over without a
                // message and the sprite is still made.
                if (engine::SpriteFrame* frame = referencedFrame(ref, end))
                    sprite->setSpriteFrame(frame, engine::Rect::ZERO);
            } else if (engine::SpriteFrame* frame = engine::SpriteFrame::create(std::string(ref))) {
                sprite->setSpriteFrame(frame, engine::Rect::ZERO);
            } else {
                engine::log("can't find sprite %s", a->Value());
            }
        } else if (is(name, "preferredWidth")) {
            float v = floatValue(a);
            // The raw value is tested first; getSizeWidth then works out the size with the parent
            // and the element.
            if (v > 0) preferredWidth = float(getSizeWidth(parent, element, v));
        } else if (is(name, "preferredHeight")) {
            float v = floatValue(a);
            if (v > 0) preferredHeight = float(getSizeHeight(parent, element, v));
        } else {
            parseNodeAttribute(parent, sprite, element, a, name);
        }
    }
    // Waits for the end of the loop because "src" may follow the preferred sizes, and the missing
    // dimension is taken from the final content size. A width of 200 with content of 64 x 32 gives
    // 200 x 32.
    if (preferredWidth > 0 || preferredHeight > 0) {
        engine::Size s = sprite->getContentSize();
        sprite->setPreferredSize(engine::Size(preferredWidth > 0 ? preferredWidth : s.width,
                                              preferredHeight > 0 ? preferredHeight : s.height));
    }
    addChildNode(parent, sprite, element);
    return sprite;
}

// ---- labels ----

engine::Label* createLabel(engine::Ref*, const XMLElement* element) {
    // The "texture" text selects the kind of label: empty means a system font, otherwise ".ttf",
    // ".fnt" and ".png" are looked for in that order. Any other texture makes no label, and the
    // callers have to handle null.
    const LabelAttributes a(element);
    std::string texture = LabelAttributes::textOf(a.texture);
    std::string text = LabelAttributes::textOf(a.text);
    float fontSize = LabelAttributes::floatOf(a.fontSize);
    engine::TextHAlignment h = hAlignNamed(LabelAttributes::valueOf(a.hAlign));
    if (texture.empty()) {
        // Only the system font label takes a box and a vertical alignment; the other kinds ignore
        // both here.
        engine::Size box(float(LabelAttributes::intOf(a.width)), float(LabelAttributes::intOf(a.height)));
        return engine::Label::createWithSystemFont(text, LabelAttributes::textOf(a.fontName, "arial"),
                                                   fontSize, box, h,
                                                   vAlignNamed(LabelAttributes::valueOf(a.vAlign)));
    }
    // The test is for ".ttf" after the first character, not at the end, and it comes before the
    // other two, so a path holding several of these extensions is taken as TTF.
    if (contains(texture, ".ttf")) {
        // No stand-in font: a label whose font cannot be read is not made.
        if (!engine::Label::isTTFReadable(texture)) {
            engine::log("Label: can't read font %s", texture.c_str());
            return nullptr;
        }
        return engine::Label::createWithTTF(text, texture, fontSize, engine::Size::ZERO, h);
    }
    if (contains(texture, ".fnt"))
        return engine::Label::createWithBMFont(texture, text, h, 0, engine::Vec2::ZERO);
    if (contains(texture, ".png")) {
        // The first character, which may take several bytes in UTF-8.
        const std::vector<uint32_t> first = engine::utf8ToCodepoints(LabelAttributes::textOf(a.firstChar));
        // The character map needs a starting code point, so an absent or empty "firstChar" makes
        // no label.
        if (first.empty()) return nullptr;
        // "firstChar" is the character itself here: "0" is passed as code point 48.
        // parseLabelAtlas reads its own "firstChar" as a number instead.
        engine::Label* label = engine::Label::createWithCharMap(texture, LabelAttributes::intOf(a.charWidth),
                                                                LabelAttributes::intOf(a.charHeight),
                                                                static_cast<int>(first[0]));
        // The factory for character maps takes no text, so it is set afterwards.
        if (label) label->setString(text);
        return label;
    }
    return nullptr;
}

// Nothing is attached when createLabel gives null. Otherwise the whole element is gone through
// again for the node attributes, after the font is settled.
engine::Ref* KelReader::parseLabel(engine::Ref* parent, const XMLElement* element) {
    engine::Label* label = createLabel(parent, element);
    if (!label) return nullptr;
    applyNodeAttributes(parent, label, element);
    addChildNode(parent, label, element);
    return label;
}

engine::Ref* KelReader::parseLabelAtlas(engine::Ref* parent, const XMLElement* element) {
    const char* text = element->Attribute("text");
    const char* texture = element->Attribute("texture");
    // Both attributes have to be present, though either may be empty; without them no label is
    // tried.
    if (!text || !texture) return nullptr;
    // "firstChar" is a number in this element, so a map that begins at the digit zero is written
    // with "48", not "0".
    engine::Label* label = engine::Label::createWithCharMap(texture, intAttribute(element, "charWidth"),
                                                            intAttribute(element, "charHeight"),
                                                            intAttribute(element, "firstChar"));
    if (!label) return nullptr;
    label->setString(text);
    applyNodeAttributes(parent, label, element);
    addChildNode(parent, label, element);
    return label;
}

// ---- menus ----

engine::Ref* KelReader::parseMenu(engine::Ref* parent, const XMLElement* element) {
    // Read like a layer, so the input switches can be given on a menu too. The items are not read
    // here.
    engine::Menu* menu = engine::Menu::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        parseLayerAttribute(parent, menu, element, a);
    addChildNode(parent, menu, element);
    return menu;
}

engine::Ref* KelReader::parseMenuItemImage(engine::Ref* parent, const XMLElement* element) {
    engine::MenuItemImage* item = engine::MenuItemImage::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "normalTexture")) {
            // createSprite accepts a file path as well as a sheet reference, so the three images
            // of an item may be frames of one sheet.
            item->setNormalImage(createSprite(a->Value()));
        } else if (is(name, "selectedTexture")) {
            item->setSelectedImage(createSprite(a->Value()));
        } else if (is(name, "disabledTexture")) {
            item->setDisabledImage(createSprite(a->Value()));
        } else {
            parseNodeAttribute(parent, item, element, a, name);
        }
    }
    addChildNode(parent, item, element);
    return item;
}

// The item takes the font defaults in force before this element; its "fontName" and "fontSize" change them
// for later items only. Without "text" nothing is produced and the defaults stay as they are.
engine::Ref* KelReader::parseMenuItemFont(engine::Ref* parent, const XMLElement* element) {
    const char* text = element->Attribute("text");
    if (!text) return nullptr;
    // Has to stay ahead of the loop: the font setters below are static and would otherwise act on
    // this item as well.
    engine::MenuItemFont* item = engine::MenuItemFont::create(text);
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "fontName")) {
            engine::MenuItemFont::setFontName(a->Value());
        } else if (is(name, "fontSize")) {
            engine::MenuItemFont::setFontSize(intValue(a));
        } else if (!is(name, "text")) {
            // "text" was used up at creation and is kept from the node attributes; the two font
            // attributes are consumed above.
            parseNodeAttribute(parent, item, element, a, name);
        }
    }
    addChildNode(parent, item, element);
    return item;
}

engine::Ref* KelReader::parseMenuItemAtlasFont(engine::Ref* parent, const XMLElement* element) {
    // "firstChar" is a number, of which the low byte is kept: 48 gives '0', and so does 304, which
    // is 256 + 48.
    char first = char(intAttribute(element, "firstChar") & 0xff);
    engine::MenuItemAtlasFont* item = engine::MenuItemAtlasFont::create(
        attributeText(element, "text"), attributeText(element, "texture"), intAttribute(element, "charWidth"),
        intAttribute(element, "charHeight"), first);
    if (!item) return nullptr;
    applyNodeAttributes(parent, item, element);
    addChildNode(parent, item, element);
    return item;
}

engine::Ref* KelReader::parseMenuItemLabel(engine::Ref* parent, const XMLElement* element) {
    // The font and text attributes shape the inner label, while the node attributes are applied to
    // the item around it and not to the label.
    engine::MenuItemLabel* item = engine::MenuItemLabel::create(createLabel(parent, element));
    applyNodeAttributes(parent, item, element);
    addChildNode(parent, item, element);
    return item;
}

engine::Ref* KelReader::parseMenuItemToggle(engine::Ref* parent, const XMLElement* element) {
    engine::MenuItemToggle* toggle = engine::MenuItemToggle::create();
    applyNodeAttributes(parent, toggle, element);
    // The toggle reads its choices itself, in document order, and passes over children of other
    // kinds. With no parent given to parse, addSubItem is what ties each item to the toggle.
    for (const XMLElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* name = c->Name();
        if (!is(name, "MenuItemImage") && !is(name, "MenuItemFont") && !is(name, "MenuItemAtlasFont") &&
            !is(name, "MenuItemLabel"))
            continue;
        // Read with no parent, so relative positions refer to the window.
        if (auto* item = dynamic_cast<engine::MenuItem*>(parse(nullptr, c))) toggle->addSubItem(item);
    }
    addChildNode(parent, toggle, element);
    return toggle;
}

engine::Ref* KelReader::parseMenuItemSprite(engine::Ref*, const XMLElement*) {
    return nullptr;
}

// ---- particles ----

engine::Ref* KelReader::parseParticles(engine::Ref* parent, const XMLElement* element) {
    engine::ParticleSystemQuad* system = nullptr;
    // The first "src" or "type" that yields a system decides, and the loop stops there. If "src"
    // comes first and gives null, a later "type" still has its turn.
    for (const XMLAttribute* a = element->FirstAttribute(); a && !system; a = a->Next()) {
        if (is(a->Name(), "src")) {
            system = engine::ParticleSystemQuad::create(std::string(a->Value()));
        } else if (is(a->Name(), "type")) {
            engine::ParticlePreset preset;
            // A name that is no known preset gives a plain system instead of none, and `preset` is
            // not used in that case.
            system = engine::particlePresetFromName(a->Value(), preset)
                         ? engine::ParticleSystemQuad::createWithPreset(preset)
                         : engine::ParticleSystemQuad::create();
        }
    }
    // From here on there is a system object even if the element names no source, so the second
    // pass can set its values.
    if (!system) system = engine::ParticleSystemQuad::create();

    engine::Vec2 gravity;  // components not given count as 0
    // The second pass runs after the system exists, so its values override those from the file or
    // the preset, wherever "src" or "type" stands in the element.
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* n = a->Name();
        // Converted up front for each attribute, whether or not it is a number; the colour
        // branches ignore `v` and read the text.
        float v = floatValue(a);
        // "src" and "type" were dealt with above. "mode" and "texture" are dropped, so the file or
        // the preset decides both.
        if (is(n, "src") || is(n, "type") || is(n, "mode") || is(n, "texture")) continue;
        if (is(n, "emitRate"))
            system->setEmissionRate(v);
        else if (is(n, "duration"))
            system->setDuration(v);
        else if (is(n, "totalParticles")) {
            // The value is read as a float, so it is brought into the int range before the
            // comparison: 1e12 becomes 2147483647 and is then cut to kMaxParticles, with a log
            // line.
            int total = truncated(v);
            if (total > engine::kMaxParticles) {
                engine::log("KelReader: totalParticles %d is more than %d, using %d", total,
                            engine::kMaxParticles, engine::kMaxParticles);
                total = engine::kMaxParticles;
            }
            system->setTotalParticles(total);
        } else if (is(n, "life"))
            system->setLife(v);
        else if (is(n, "lifeVar"))
            system->setLifeVar(v);
        else if (is(n, "startSize"))
            system->setStartSize(v);
        else if (is(n, "startSizeVar"))
            system->setStartSizeVar(v);
        else if (is(n, "endSize"))
            system->setEndSize(v);
        else if (is(n, "endSizeVar"))
            system->setEndSizeVar(v);
        else if (is(n, "startSpin"))
            system->setStartSpin(v);
        else if (is(n, "startSpinVar"))
            system->setStartSpinVar(v);
        else if (is(n, "endSpin"))
            system->setEndSpin(v);
        else if (is(n, "endSpinVar"))
            system->setEndSpinVar(v);
        else if (is(n, "angle"))
            system->setAngle(v);
        else if (is(n, "angleVar"))
            system->setAngleVar(v);
        else if (is(n, "startColor"))
            system->setStartColor(getColor4F(a->Value()));
        else if (is(n, "startColorVar"))
            system->setStartColorVar(getColor4F(a->Value()));
        else if (is(n, "endColor"))
            system->setEndColor(getColor4F(a->Value()));
        else if (is(n, "endColorVar"))
            system->setEndColorVar(getColor4F(a->Value()));
        else if (is(n, "gravityX")) {
            gravity.x = v;
            // Same pattern as the gradient's vector: each component is applied as it comes,
            // together with the other one or 0.
            system->setGravity(gravity);
        } else if (is(n, "gravityY")) {
            gravity.y = v;
            system->setGravity(gravity);
        } else if (is(n, "speed"))
            system->setSpeed(v);
        else if (is(n, "speedVar"))
            system->setSpeedVar(v);
        else if (is(n, "tangentialAccel"))
            system->setTangentialAccel(v);
        else if (is(n, "tangentialAccelVar"))
            system->setTangentialAccelVar(v);
        else if (is(n, "radialAccel"))
            system->setRadialAccel(v);
        else if (is(n, "radialAccelVar"))
            system->setRadialAccelVar(v);
        else if (is(n, "startRadius"))
            system->setStartRadius(v);
        else if (is(n, "startRadiusVar"))
            system->setStartRadiusVar(v);
        else if (is(n, "endRadius"))
            system->setEndRadius(v);
        else if (is(n, "endRadiusVar"))
            system->setEndRadiusVar(v);
        else if (is(n, "rotatePerSecond"))
            system->setRotatePerSecond(v);
        else if (is(n, "rotatePerSecondVar"))
            system->setRotatePerSecondVar(v);
        else
            parseNodeAttribute(parent, system, element, a);
    }
    addChildNode(parent, system, element);
    return system;
}

// ---- progress, parallax, clipping ----

engine::Ref* KelReader::parseProgressTimer(engine::Ref* parent, const XMLElement* element) {
    engine::ProgressTimer* timer = engine::ProgressTimer::create();
    // The midpoint and the bar rate are pairs, so they are set in one call each, outside the loop.
    // This happens even when the element does not give them, so the timer's own defaults do not
    // remain.
    timer->setMidpoint(
        engine::Vec2(floatAttribute(element, "midpointX"), floatAttribute(element, "midpointY")));
    timer->setBarChangeRate(
        engine::Vec2(floatAttribute(element, "barChangeRateX"), floatAttribute(element, "barChangeRateY")));
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "type")) {
            // Another word leaves the type that the timer was created with.
            if (is(a->Value(), "Radial")) timer->setType(engine::ProgressTimer::Type::RADIAL);
            if (is(a->Value(), "Bar")) timer->setType(engine::ProgressTimer::Type::BAR);
        } else if (is(name, "percentage")) {
            // The percentage is read as an integer, so the timer can be set to whole percents
            // only.
            timer->setPercentage(float(intValue(a)));
        } else if (is(name, "reverseDirection")) {
            timer->setReverseDirection(boolValue(a));
        }
        // Runs for each attribute, including those handled above, since it is not in an else
        // branch.
        parseNodeAttribute(parent, timer, element, a, name);
    }
    addChildNode(parent, timer, element);
    return timer;
}

engine::Ref* KelReader::parseParallaxNode(engine::Ref* parent, const XMLElement* element) {
    engine::ParallaxNode* node = engine::ParallaxNode::create();
    applyNodeAttributes(parent, node, element);
    addChildNode(parent, node, element);
    return node;
}

engine::Ref* KelReader::parseClippingNode(engine::Ref* parent, const XMLElement* element) {
    engine::ClippingNode* clip = engine::ClippingNode::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "alphaThreshold")) {
            // The two clipping attributes are consumed here and do not reach parseNodeAttribute.
            clip->setAlphaThreshold(floatValue(a));
        } else if (is(name, "inverted")) {
            clip->setInverted(boolValue(a));
        } else {
            parseNodeAttribute(parent, clip, element, a, name);
        }
    }
    addChildNode(parent, clip, element);
    return clip;
}

// The stencil element's own attributes are not read. The new node starts empty, and what is added
// to it later forms the shape that clips.
engine::Ref* KelReader::parseClippingStencil(engine::Ref* parent, const XMLElement*) {
    auto* clip = dynamic_cast<engine::ClippingNode*>(parent);
    if (!clip) return nullptr;
    engine::Node* stencil = engine::Node::create();
    // The node is handed over as the stencil and not added as a child, so it does not appear among
    // the clipped content.
    clip->setStencil(stencil);
    return stencil;
}

// ---- drawing ----

engine::Ref* KelReader::parseDrawNode(engine::Ref* parent, const XMLElement* element) {
    engine::log("parseDrawNode");
    engine::DrawNode* draw = engine::DrawNode::create(2);
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        // Dropped before parseNodeAttribute, so "alpha" has no effect on a draw node here.
        if (is(a->Name(), "alpha")) continue;
        parseNodeAttribute(parent, draw, element, a);
    }
    addChildNode(parent, draw, element);
    return draw;
}

namespace {

engine::Color4F primitiveColor(const XMLElement* element) {
    const char* c = element->Attribute("color");
    // An absent colour is opaque black: "#FF000000" gives (0, 0, 0, 1). A colour that is present
    // but of the wrong length turns white in getColor4F instead.
    return getColor4F(c ? c : "#FF000000");
}

engine::Vec2 pointOf(const XMLElement* element, const char* x, const char* y) {
    return engine::Vec2(floatAttribute(element, x), floatAttribute(element, y));
}

}  // namespace

// The primitives create no node. They draw into the parent, which has to be a DrawNode, and return
// that same parent; under any other parent nothing is drawn and the result is null.
engine::Ref* KelReader::parseDrawLine(engine::Ref* parent, const XMLElement* element) {
    auto* draw = dynamic_cast<engine::DrawNode*>(parent);
    if (!draw) return nullptr;
    draw->drawLine(pointOf(element, "fromX", "fromY"), pointOf(element, "toX", "toY"),
                   primitiveColor(element));
    return draw;
}

// The rectangle is given by two points and not by a position and a size.
engine::Ref* KelReader::parseDrawRect(engine::Ref* parent, const XMLElement* element) {
    auto* draw = dynamic_cast<engine::DrawNode*>(parent);
    if (!draw) return nullptr;
    draw->drawRect(pointOf(element, "fromX", "fromY"), pointOf(element, "toX", "toY"),
                   primitiveColor(element));
    return draw;
}

engine::Ref* KelReader::parseDrawCircle(engine::Ref* parent, const XMLElement* element) {
    auto* draw = dynamic_cast<engine::DrawNode*>(parent);
    if (!draw) return nullptr;
    int segments = intAttribute(element, "segments");
    // Each segment is a stored point: a hostile count would take the memory, and past a few hundred
    // a circle looks no rounder.
    constexpr int kMaxSegments = 4096;
    // Only the upper end is limited here; values below zero are dealt with in the call.
    if (segments > kMaxSegments) {
        engine::log("KelReader: DrawCircle segments %d is more than %d, using %d", segments, kMaxSegments,
                    kMaxSegments);
        segments = kMaxSegments;
    }
    // A negative count becomes 0 before the cast, because unsigned(-1) would be 4294967295 and get
    // past the limit above.
    draw->drawCircle(pointOf(element, "positionX", "positionY"), floatAttribute(element, "radius"),
                     floatAttribute(element, "angle"), unsigned(segments > 0 ? segments : 0),
                     element->BoolAttribute("linceToCenter", false), floatAttribute(element, "scaleX"),
                     floatAttribute(element, "scaleY"), primitiveColor(element));
    return draw;
}

// Takes the same two points as parseDrawLine, plus a "radius" for the thickness.
engine::Ref* KelReader::parseDrawSegment(engine::Ref* parent, const XMLElement* element) {
    auto* draw = dynamic_cast<engine::DrawNode*>(parent);
    if (!draw) return nullptr;
    draw->drawSegment(pointOf(element, "fromX", "fromY"), pointOf(element, "toX", "toY"),
                      floatAttribute(element, "radius"), primitiveColor(element));
    return draw;
}

engine::Ref* KelReader::parseDrawDot(engine::Ref* parent, const XMLElement* element) {
    auto* draw = dynamic_cast<engine::DrawNode*>(parent);
    if (!draw) return nullptr;
    draw->drawDot(pointOf(element, "positionX", "positionY"), floatAttribute(element, "radius"),
                  primitiveColor(element));
    return draw;
}

engine::Ref* KelReader::parseDrawPoint(engine::Ref* parent, const XMLElement* element) {
    auto* draw = dynamic_cast<engine::DrawNode*>(parent);
    if (!draw) return nullptr;
    // The size comes from "pointSize", whereas a dot reads "radius".
    draw->drawPoint(pointOf(element, "positionX", "positionY"), floatAttribute(element, "pointSize"),
                    primitiveColor(element));
    return draw;
}

// ---- lookups ----

engine::Label* KelReader::getLabel(const std::string& name) {
    // The cast gives null when the name belongs to another kind of object, so a caller cannot tell
    // that case from an unknown name by the result.
    return dynamic_cast<engine::Label*>(m_names.get(name));
}

engine::Sprite* KelReader::getSprite(const std::string& name) {
    return dynamic_cast<engine::Sprite*>(m_names.get(name));
}

}  // namespace kel
