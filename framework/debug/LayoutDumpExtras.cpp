// The "extra" keys of the display objects and widgets in layout dumps: what each element set on its node,
// in the words the layouts use (lower case), colours as "#RRGGBB" and pairs as [x, y].
#include <cstdio>
#include <string>

#include "engine/assets/SpriteFrame.h"
#include "engine/assets/Texture2D.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/GifSprite.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/ParallaxNode.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/UI.h"
#include "framework/debug/LayoutDump.h"

namespace kel {

namespace {

using rapidjson::Value;
using Alloc = LayoutDump::Allocator;

// Copies the text into the document's allocator, so temporaries may be passed. The explicit length
// keeps text with an embedded NUL whole.
Value str(const std::string& s, Alloc& a) {
    return Value(s.c_str(), rapidjson::SizeType(s.size()), a);
}

Value num(float v) {
    return LayoutDump::number(v);
}

// A non-finite coordinate becomes null in its place, so the array still has two entries.
Value pair(float x, float y, Alloc& a) {
    Value v(rapidjson::kArrayType);
    v.PushBack(num(x), a);
    v.PushBack(num(y), a);
    return v;
}

Value pair(const engine::Vec2& p, Alloc& a) {
    return pair(p.x, p.y, a);
}

Value pair(const engine::Size& s, Alloc& a) {
    return pair(s.width, s.height, a);
}

// The buffer holds '#', six hex digits and the terminator, exactly eight bytes: (255, 128, 0)
// gives "#FF8000". The text is copied, since the buffer ends with the call.
Value color(const engine::Color3B& c, Alloc& a) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
    return Value(text, a);
}

// A texture's file as the layouts name it: relative to the search path it was found in, so dumps do not
// depend on where the resources live.
std::string resourceName(const std::string& path) {
    // The directories are tried in search order and the first match wins, even if a later one
    // would match a longer part of the path.
    for (const std::string& dir : engine::FileUtils::getInstance()->getSearchPaths()) {
        // An empty directory would match any path. Requiring the path to be longer than the
        // directory also keeps `path[start]` below inside the string.
        if (dir.empty() || path.size() <= dir.size() || path.compare(0, dir.size(), dir) != 0) continue;
        size_t start = dir.size();
        // A directory without a trailing slash must end at a path boundary: "/data/res" turns
        // "/data/res/ui/a.png" into "ui/a.png", but does not match "/data/resource/a.png", where
        // an 'o' follows instead of a slash.
        if (dir.back() != '/') {
            if (path[start] != '/') continue;
            ++start;
        }
        return path.substr(start);
    }
    // A path under none of the search directories is written whole.
    return path;
}

// The frame name when a named frame is shown, else the image file, "" when nothing is shown.
std::string shownName(const engine::SpriteFrame* frame, const engine::Texture2D* texture) {
    if (frame && !frame->getName().empty()) return frame->getName();
    if (texture) return resourceName(texture->getPath());
    return "";
}

// A widget image reference, "" when it cannot show (empty or not loadable).
std::string shownRef(const engine::ui::TextureRef& ref) {
    // The size serves as the test for whether the image can be loaded; one positive dimension is
    // enough.
    if (ref.empty()) return "";
    engine::Size s = engine::ui::textureRefSize(ref);
    return s.width > 0 || s.height > 0 ? ref.file : "";
}

// Wraps a writer for a concrete type as the generic one the registry takes. `T` may be a base of
// the registered type, as with "MenuItemFont" and MenuItemLabel. If a node with that type name is
// not a `T`, the cast gives null and the writer adds nothing.
template <typename T>
void add(const std::string& type, void (*write)(const T*, Value&, Alloc&)) {
    LayoutDump::registerExtra(type, [write](const engine::Node* node, Value& extra, Alloc& a) {
        if (auto* n = dynamic_cast<const T*>(node)) write(n, extra, a);
    });
}

// ---- display objects ----

void writeSprite(const engine::Sprite* s, Value& e, Alloc& a) {
    // A sprite that shows nothing gets "" here, not null.
    e.AddMember("texture", str(shownName(s->getSpriteFrame(), s->getTexture()), a), a);
    e.AddMember("flipX", s->isFlippedX(), a);
    e.AddMember("flipY", s->isFlippedY(), a);
}

// An animated picture: its file, how many frames it has and which one shows.
void writeGifSprite(const engine::GifSprite* g, Value& e, Alloc& a) {
    e.AddMember("texture", str(resourceName(g->getFilePath()), a), a);
    e.AddMember("frames", unsigned(g->getFrameCount()), a);
    e.AddMember("frame", unsigned(g->getCurrentFrame()), a);
}

// Uses the same "texture" and flip keys as a plain sprite, so both kinds can be read the same way
// in a dump.
void writeScale9Sprite(const engine::Scale9Sprite* s, Value& e, Alloc& a) {
    e.AddMember("texture", str(shownName(s->getSpriteFrame(), s->getTexture()), a), a);
    // Nine-patch sprites are never mirrored.
    e.AddMember("flipX", false, a);
    e.AddMember("flipY", false, a);
    const engine::Rect& r = s->getCapInsets();
    Value insets(rapidjson::kArrayType);
    // The order is x, y, width, height.
    for (float v : {r.origin.x, r.origin.y, r.size.width, r.size.height})
        insets.PushBack(num(v), a);
    e.AddMember("capInsets", insets, a);
    e.AddMember("preferredSize", pair(s->getPreferredSize(), a), a);
}

// The switch has no default, so a compiler can warn when an enumerator is added without a word;
// the return after it covers values outside the enum.
const char* labelTypeWord(engine::Label::Type t) {
    switch (t) {
        case engine::Label::Type::SYSTEM_FONT:
            return "system";
        case engine::Label::Type::TTF:
            return "ttf";
        case engine::Label::Type::BMFONT:
            return "bmfont";
        case engine::Label::Type::CHARMAP:
            return "charmap";
    }
    return "system";
}

// Code 48 gives "0". Code 0 stands for no character and gives "", through the length of 0 and not
// through the terminator.
Value firstChar(int c, Alloc& a) {
    char text[2] = {char(c), '\0'};
    return Value(text, rapidjson::SizeType(c ? 1 : 0), a);
}

// fontName: the system font's name or the font file (TrueType, bitmap font, character-map image).
// fontSize: points for outline fonts, the descriptor's size for bitmap fonts, null for character maps.
void writeLabel(const engine::Label* l, Value& e, Alloc& a) {
    using T = engine::Label::Type;
    // The type decides which getters are asked for the font, while the key names stay the same for
    // the four types. A type added to the enum needs a case here, or its labels have no "fontName"
    // and "fontSize".
    T type = l->getLabelType();
    e.AddMember("labelType", Value(labelTypeWord(type), a), a);
    e.AddMember("text", str(l->getString(), a), a);
    switch (type) {
        case T::SYSTEM_FONT:
            e.AddMember("fontName", str(l->getSystemFontName(), a), a);
            e.AddMember("fontSize", num(l->getSystemFontSize()), a);
            break;
        case T::TTF:
            e.AddMember("fontName", str(l->getTTFFontFile(), a), a);
            e.AddMember("fontSize", num(l->getTTFFontSize()), a);
            break;
        case T::BMFONT:
            e.AddMember("fontName", str(l->getBMFontFilePath(), a), a);
            // A label whose bitmap font is not there reports size 0.
            e.AddMember("fontSize", l->getBMFont() ? l->getBMFont()->getFontSize() : 0, a);
            break;
        case T::CHARMAP: {
            // A character map has no font file of its own to name, so the path comes from the
            // label's first texture, shortened to the search path; without a texture the name is
            // "".
            const engine::Texture2D* tex = l->getTexture(0);
            e.AddMember("fontName", str(tex ? resourceName(tex->getPath()) : "", a), a);
            e.AddMember("fontSize", Value(), a);
            break;
        }
    }
    // "firstChar" is present for every label, null unless it is a character map, but the cell size
    // keys appear for character maps alone.
    if (type == T::CHARMAP) {
        e.AddMember("firstChar", firstChar(l->getStartCharMap(), a), a);
        e.AddMember("charWidth", l->getItemWidth(), a);
        e.AddMember("charHeight", l->getItemHeight(), a);
    } else {
        e.AddMember("firstChar", Value(), a);
    }
    // The cast picks one RapidJSON number type, whatever size_t is on the platform.
    e.AddMember("glyphs", unsigned(l->getGlyphs().size()), a);
}

// Menu items that show a label: the label's keys; "labelType" null when the item has none.
void writeMenuItemLabel(const engine::MenuItemLabel* item, Value& e, Alloc& a) {
    // The cast also fails for a label node that is not a Label, so such an item gets the null
    // "labelType" and none of the other label keys.
    if (auto* label = dynamic_cast<const engine::Label*>(item->getLabel()))
        writeLabel(label, e, a);
    else
        e.AddMember("labelType", Value(), a);
}

// The pictures of an image item ("normalTexture", "selectedTexture", "disabledTexture"; null when none) and
// its state.
void writeMenuItemSprite(const engine::MenuItemSprite* item, Value& e, Alloc& a) {
    // Null means there is no image or it is not a Sprite; "" means a sprite is there but shows
    // nothing.
    auto picture = [&](const engine::Node* image) {
        auto* sprite = dynamic_cast<const engine::Sprite*>(image);
        return sprite ? str(shownName(sprite->getSpriteFrame(), sprite->getTexture()), a) : Value();
    };
    e.AddMember("normalTexture", picture(item->getNormalImage()), a);
    e.AddMember("selectedTexture", picture(item->getSelectedImage()), a);
    e.AddMember("disabledTexture", picture(item->getDisabledImage()), a);
    e.AddMember("enabled", item->isEnabled(), a);
    e.AddMember("selected", item->isSelected(), a);
}

// The type names are in item order, so "selectedIndex" can be read as a position in
// "subItemTypes": with index 1, the second name is the item chosen.
void writeToggle(const engine::MenuItemToggle* t, Value& e, Alloc& a) {
    e.AddMember("subItems", unsigned(t->getSubItems().size()), a);
    Value types(rapidjson::kArrayType);
    for (const engine::MenuItem* item : t->getSubItems())
        types.PushBack(Value(item->getTypeName(), a), a);
    e.AddMember("subItemTypes", types, a);
    e.AddMember("selectedIndex", t->getSelectedIndex(), a);
}

// The colours go through `color`, which writes six digits, so the dump does not show their
// opacity.
void writeGradient(const engine::LayerGradient* g, Value& e, Alloc& a) {
    e.AddMember("startColor", color(g->getStartColor(), a), a);
    e.AddMember("endColor", color(g->getEndColor(), a), a);
    e.AddMember("vector", pair(g->getVector(), a), a);
}

// Serves both the quad and the plain particle system. The preset and file exist on the quad class,
// so a plain system keeps the starting values: a null preset and an empty file.
void writeParticles(const engine::ParticleSystem* p, Value& e, Alloc& a) {
    Value preset, file("", a);
    if (auto* quad = dynamic_cast<const engine::ParticleSystemQuad*>(p)) {
        engine::ParticlePreset which;
        // `which` has no initial value and is read only after `getPreset` returned true. A system
        // without a preset keeps null.
        if (quad->getPreset(which)) preset = Value(engine::particlePresetName(which), a);
        file = str(quad->getFile(), a);
    }
    e.AddMember("preset", preset, a);
    e.AddMember("file", file, a);
    // Any mode other than RADIUS is written as "gravity". The "gravity" vector below is written in
    // both modes, so read it together with this key.
    e.AddMember("mode",
                Value(p->getEmitterMode() == engine::ParticleEmitterMode::RADIUS ? "radius" : "gravity", a),
                a);
    e.AddMember("gravity", pair(p->getGravity(), a), a);
    e.AddMember("emitRate", num(p->getEmissionRate()), a);
    e.AddMember("totalParticles", p->getTotalParticles(), a);
    e.AddMember("duration", num(p->getDuration()), a);
    e.AddMember("life", num(p->getLife()), a);
}

// Any type other than BAR is written as "radial". "barChangeRate" is written for both types.
void writeProgressTimer(const engine::ProgressTimer* t, Value& e, Alloc& a) {
    e.AddMember("timerType", Value(t->getType() == engine::ProgressTimer::Type::BAR ? "bar" : "radial", a),
                a);
    e.AddMember("percentage", num(t->getPercentage()), a);
    e.AddMember("reverse", t->isReverseDirection(), a);
    e.AddMember("midpoint", pair(t->getMidpoint(), a), a);
    e.AddMember("barChangeRate", pair(t->getBarChangeRate(), a), a);
    e.AddMember("hasSprite", t->getSprite() != nullptr, a);
}

// The stencil is reported as present or not; its own content is not described here.
void writeClipping(const engine::ClippingNode* c, Value& e, Alloc& a) {
    e.AddMember("inverted", c->isInverted(), a);
    e.AddMember("alphaThreshold", num(c->getAlphaThreshold()), a);
    e.AddMember("hasStencil", c->getStencil() != nullptr, a);
}

// The shapes are counted, not listed, so a moved line or changed colour leaves these keys as they
// were.
void writeDrawNode(const engine::DrawNode* d, Value& e, Alloc& a) {
    e.AddMember("primitives", unsigned(d->getPrimitives().size()), a);
    e.AddMember("lineWidth", num(d->getLineWidth()), a);
}

// Any node placed in a parallax node: its ratio and offset there.
void writeParallaxChild(const engine::Node* n, Value& e, Alloc& a) {
    // This runs for nodes of every type, so most of the work is leaving early. A node without a
    // parent makes the cast give null, and the order of the tests keeps that null from being used.
    // Nodes outside a parallax node get no parallax keys at all, not null ones.
    auto* parallax = dynamic_cast<const engine::ParallaxNode*>(n->getParent());
    engine::Vec2 ratio, offset;
    if (!parallax || !parallax->getParallaxInfo(n, ratio, offset)) return;
    e.AddMember("parallaxRatio", pair(ratio, a), a);
    e.AddMember("parallaxOffset", pair(offset, a), a);
}

// ---- widgets ----

using namespace engine::ui;

// With no renderer the name is "", even if the widget still holds a texture reference. A renderer
// that is not a Sprite reports both flips as false.
void writeImageView(const ImageView* v, Value& e, Alloc& a) {
    const auto* sprite = dynamic_cast<const engine::Sprite*>(v->getImageRenderer());
    e.AddMember("texture", str(v->getImageRenderer() ? v->getTexture().file : "", a), a);
    e.AddMember("flipX", sprite && sprite->isFlippedX(), a);
    e.AddMember("flipY", sprite && sprite->isFlippedY(), a);
}

// Repeats the keys `writeLabel` gives a bitmap font label, so the widget and the display object
// read alike. Text and font file come from the widget and are there without a renderer; size and
// glyph count come from the renderer and fall back to 0.
void writeTextBMFont(const TextBMFont* t, Value& e, Alloc& a) {
    const engine::Label* l = t->getRenderer();
    e.AddMember("labelType", "bmfont", a);
    e.AddMember("text", str(t->getString(), a), a);
    e.AddMember("fontName", str(t->getFntFile(), a), a);
    e.AddMember("fontSize", l && l->getBMFont() ? l->getBMFont()->getFontSize() : 0, a);
    e.AddMember("firstChar", Value(), a);
    e.AddMember("glyphs", l ? unsigned(l->getGlyphs().size()) : 0u, a);
}

// Matches the keys of a character-map label in `writeLabel`, including the null "fontSize". The
// file is written as the widget holds it, without `resourceName`.
void writeTextAtlas(const TextAtlas* t, Value& e, Alloc& a) {
    const engine::Label* l = t->getRenderer();
    e.AddMember("labelType", "charmap", a);
    e.AddMember("text", str(t->getString(), a), a);
    e.AddMember("fontName", str(t->getCharMapFile(), a), a);
    e.AddMember("fontSize", Value(), a);
    e.AddMember("firstChar", firstChar(t->getStartChar(), a), a);
    e.AddMember("charWidth", t->getItemWidth(), a);
    e.AddMember("charHeight", t->getItemHeight(), a);
    e.AddMember("glyphs", l ? unsigned(l->getGlyphs().size()) : 0u, a);
}

// The three pictures go through `shownRef`, so a button whose pressed image cannot be loaded shows
// "" there and not the name that was asked for.
void writeButton(const Button* b, Value& e, Alloc& a) {
    e.AddMember("title", str(b->getTitleText(), a), a);
    e.AddMember("fontName", str(b->getTitleFontName(), a), a);
    e.AddMember("fontSize", num(b->getTitleFontSize()), a);
    e.AddMember("textColor", color(b->getTitleColor(), a), a);
    e.AddMember("textureNormal", str(shownRef(b->getNormalTexture()), a), a);
    e.AddMember("texturePressed", str(shownRef(b->getPressedTexture()), a), a);
    e.AddMember("textureDisabled", str(shownRef(b->getDisabledTexture()), a), a);
}

// As in `labelTypeWord`, the last return covers values outside the enum.
const char* layoutTypeWord(Layout::Type t) {
    switch (t) {
        case Layout::Type::ABSOLUTE:
            return "absolute";
        case Layout::Type::VERTICAL:
            return "vertical";
        case Layout::Type::HORIZONTAL:
            return "horizontal";
        case Layout::Type::RELATIVE:
            return "relative";
    }
    return "absolute";
}

// Also called by the scroll and page view writers: the registry looks up the exact type name, so a
// ScrollView does not get the "Layout" writer on its own. A key added here appears for those types
// too, and must not clash with theirs.
void writeLayout(const Layout* l, Value& e, Alloc& a) {
    e.AddMember("layoutType", Value(layoutTypeWord(l->getLayoutType()), a), a);
    e.AddMember("clippingEnabled", l->isClippingEnabled(), a);
    // Written even when clipping is off, so the type means something only together with
    // "clippingEnabled".
    e.AddMember("clippingType",
                Value(l->getClippingType() == Layout::ClippingType::SCISSOR ? "scissor" : "stencil", a), a);
}

const char* directionWord(ScrollView::Direction d) {
    switch (d) {
        case ScrollView::Direction::NONE:
            return "none";
        case ScrollView::Direction::VERTICAL:
            return "vertical";
        case ScrollView::Direction::HORIZONTAL:
            return "horizontal";
        case ScrollView::Direction::BOTH:
            return "both";
    }
    return "none";
}

// Adds the scrolling keys to those of a layout; `writeListView` builds on this in turn, so a list
// view carries the layout, scrolling and item keys.
void writeScrollView(const ScrollView* v, Value& e, Alloc& a) {
    writeLayout(v, e, a);
    e.AddMember("direction", Value(directionWord(v->getDirection()), a), a);
    e.AddMember("bounce", v->isBounceEnabled(), a);
    e.AddMember("innerSize", pair(v->getInnerContainerSize(), a), a);
    e.AddMember("scrollBar", v->isScrollBarEnabled(), a);
}

void writeListView(const ListView* v, Value& e, Alloc& a) {
    writeScrollView(v, e, a);
    e.AddMember("items", unsigned(v->getItems().size()), a);
}

// Builds on the layout keys directly and not on `writeScrollView`, so a page view has no
// "direction", "bounce", "innerSize" or "scrollBar".
void writePageView(const PageView* v, Value& e, Alloc& a) {
    writeLayout(v, e, a);
    e.AddMember("pages", unsigned(v->getPages().size()), a);
}

// "maxLength" and "passwordChar" are written whether or not their feature is on; the two "Enabled"
// keys tell if they apply.
void writeTextField(const TextField* f, Value& e, Alloc& a) {
    e.AddMember("text", str(f->getString(), a), a);
    e.AddMember("fontName", str(f->getFontName(), a), a);
    e.AddMember("fontSize", num(f->getFontSize()), a);
    e.AddMember("maxLength", f->getMaxLength(), a);
    e.AddMember("maxLengthEnabled", f->isMaxLengthEnabled(), a);
    e.AddMember("passwordEnabled", f->isPasswordEnabled(), a);
    e.AddMember("passwordChar", str(f->getPasswordStyleText(), a), a);
}

// Any direction other than LEFT is written as "right".
void writeLoadingBar(const LoadingBar* b, Value& e, Alloc& a) {
    e.AddMember("texture", str(shownRef(b->getTexture()), a), a);
    e.AddMember("percent", num(b->getPercent()), a);
    e.AddMember("direction", Value(b->getDirection() == LoadingBar::Direction::LEFT ? "left" : "right", a),
                a);
}

// Of the slider's pictures, the bar alone is named. The percentage is added as the getter returns
// it, without `num`.
void writeSlider(const Slider* s, Value& e, Alloc& a) {
    e.AddMember("percent", s->getPercent(), a);
    e.AddMember("barTexture", str(shownRef(s->getBarTexture()), a), a);
}

void writeCheckBox(const CheckBox* c, Value& e, Alloc& a) {
    e.AddMember("selected", c->isSelected(), a);
}

// Text runs carry their text, font and size; image runs their image, with null text and font.
void writeRichText(const RichText* r, Value& e, Alloc& a) {
    e.AddMember("ignoreContentAdaptWithSize", r->isIgnoreContentAdaptWithSize(), a);
    Value runs(rapidjson::kArrayType);
    for (const auto& element : r->getElements()) {
        Value run(rapidjson::kObjectType);
        // The class of the element picks the shape of the run. Anything that is not text is marked
        // "image", and the "image" key itself is added only if the element really is a
        // RichElementImage.
        if (auto* t = dynamic_cast<const RichElementText*>(element.get())) {
            run.AddMember("kind", "text", a);
            run.AddMember("text", str(t->getText(), a), a);
            run.AddMember("fontName", str(t->getFontName(), a), a);
            run.AddMember("fontSize", num(t->getFontSize()), a);
        } else {
            run.AddMember("kind", "image", a);
            run.AddMember("text", Value(), a);
            run.AddMember("fontName", Value(), a);
            run.AddMember("fontSize", Value(), a);
            if (auto* i = dynamic_cast<const RichElementImage*>(element.get()))
                run.AddMember("image", str(i->getFilePath(), a), a);
        }
        run.AddMember("color", color(element->getColor(), a), a);
        run.AddMember("opacity", int(element->getOpacity()), a);
        run.AddMember("tag", element->getTag(), a);
        // PushBack moves the value and leaves `run` null, which is why a new object is made for
        // each element.
        runs.PushBack(run, a);
    }
    e.AddMember("runs", runs, a);
    e.AddMember("lines", unsigned(r->getLineCount()), a);
}

// The address and scaling come from the widget itself, so they are written even when there is no
// page.
void writeWebView(const WebView* w, Value& e, Alloc& a) {
    e.AddMember("url", str(w->getURL(), a), a);
    e.AddMember("scalesPageToFit", w->getScalesPageToFit(), a);
    // What the page shows: its title and height, the scroll, its text runs, pictures and link targets.
    const engine::web::PageModel* page = w->getPage();
    // Without a page the "page" key is left out, not set to null.
    if (!page) return;
    Value p(rapidjson::kObjectType);
    p.AddMember("title", str(page->title, a), a);
    // These doubles bypass `num`, so they may show the digits of a widened float; `build` turns a
    // non-finite one into null at the end.
    p.AddMember("height", double(page->height), a);
    p.AddMember("scrollY", double(w->getScrollY()), a);
    // Comes from the page model and says nothing about the limit of 200 below.
    p.AddMember("capped", page->capped, a);
    Value texts(rapidjson::kArrayType), images(rapidjson::kArrayType), links(rapidjson::kArrayType);
    // Texts and links stop at 200 entries each: a page with 350 text items lists the first 200 in
    // order. The images have no such limit.
    for (const engine::web::PageItem* t : page->itemsOf(engine::web::PageItem::Kind::TEXT))
        if (texts.Size() < 200) texts.PushBack(str(t->text, a), a);
    for (const std::string& url : page->images)
        images.PushBack(str(url, a), a);
    for (const engine::web::PageLink& l : page->links)
        if (links.Size() < 200) links.PushBack(str(l.url, a), a);
    p.AddMember("texts", texts, a);
    p.AddMember("images", images, a);
    p.AddMember("links", links, a);
    e.AddMember("page", p, a);
}

}  // namespace

// The names must equal what `getTypeName` returns, since lookup is exact. A subclass with a type
// name of its own needs its own entry, even if an existing writer fits; without one its "extra"
// holds just what the "*" writers add.
void registerLayoutDumpExtras() {
    add<engine::Sprite>("Sprite", writeSprite);
    add<engine::GifSprite>("GifSprite", writeGifSprite);
    add<engine::Scale9Sprite>("Scale9Sprite", writeScale9Sprite);
    add<engine::Label>("Label", writeLabel);
    // One writer serves several type names here, because these items share the base class it
    // reads.
    for (const char* type : {"MenuItemLabel", "MenuItemFont", "MenuItemAtlasFont"})
        add<engine::MenuItemLabel>(type, writeMenuItemLabel);
    for (const char* type : {"MenuItemSprite", "MenuItemImage"})
        add<engine::MenuItemSprite>(type, writeMenuItemSprite);
    add<engine::MenuItemToggle>("MenuItemToggle", writeToggle);
    add<engine::LayerGradient>("LayerGradient", writeGradient);
    // Both names take the same writer, which finds out by a cast whether the quad's keys can be
    // filled.
    add<engine::ParticleSystem>("ParticleSystemQuad", writeParticles);
    add<engine::ParticleSystem>("ParticleSystem", writeParticles);
    add<engine::ProgressTimer>("ProgressTimer", writeProgressTimer);
    add<engine::ClippingNode>("ClippingNode", writeClipping);
    add<engine::DrawNode>("DrawNode", writeDrawNode);
    // Runs after the writer of the node's type and adds to the same object, so no type writer may
    // use the two parallax keys.
    add<engine::Node>("*", writeParallaxChild);

    add<ImageView>("ImageView", writeImageView);
    add<TextBMFont>("TextBMFont", writeTextBMFont);
    add<TextAtlas>("TextAtlas", writeTextAtlas);
    add<Button>("Button", writeButton);
    // Covers plain layouts only; the scroll, list and page views below bring in the layout keys
    // through their own writers. Registering `writeLayout` for them as well would write those keys
    // twice.
    add<Layout>("Layout", writeLayout);
    add<ScrollView>("ScrollView", writeScrollView);
    add<ListView>("ListView", writeListView);
    add<PageView>("PageView", writePageView);
    add<TextField>("TextField", writeTextField);
    add<LoadingBar>("LoadingBar", writeLoadingBar);
    add<Slider>("Slider", writeSlider);
    add<CheckBox>("CheckBox", writeCheckBox);
    add<RichText>("RichText", writeRichText);
    add<WebView>("WebView", writeWebView);
}

}  // namespace kel
