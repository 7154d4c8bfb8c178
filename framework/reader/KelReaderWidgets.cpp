// UI widgets. Each element creates its widget, takes its attributes one at a time in document order (its own
// attributes, every other one as a common node attribute through parseWidgetAttribute) and attaches it with
// addChildNode, unless noted otherwise.
#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "engine/base/Log.h"
#include "engine/ui/UI.h"
#include "framework/reader/KelReader.h"
#include "framework/reader/KelReaderSprites.h"

namespace kel {

namespace {

using engine::ui::TextureResType;

// Widgets take a texture as the frame name or file with its resource kind.
struct WidgetTexture {
    // For a sheet reference this is the bare frame name, without the "<sheet>.plist/" part; for a
    // file it is the attribute text as written.
    std::string name;
    // Tells the widget's load call how to read the name. The two must travel together, since a
    // frame name passed as LOCAL would be taken for a file path.
    TextureResType type = TextureResType::LOCAL;
};

// Splits a texture attribute into the two arguments the load calls of the widgets below take.
// "ui/main.plist/ok.png" gives {"ok.png", PLIST}, while "ui/ok.png" gives {"ui/ok.png", LOCAL}.
// Each call decides for itself, so one widget can mix sheet frames and plain files.
WidgetTexture widgetTexture(const char* text) {
    // A null pointer must not reach the string_view constructor, which would read through it to
    // find the length. Null therefore becomes empty text, which has no ".plist/" in it and ends as
    // an empty LOCAL name.
    std::string_view ref = text ? text : "";
    if (!isPlist(ref)) return {std::string(ref), TextureResType::LOCAL};
    // getTextureName does more than cut the string: it also loads the sheet into the sprite-frame
    // cache. That has to happen before the widget is given the bare frame name, because the name
    // no longer says which sheet it came from.
    return {getTextureName(ref), TextureResType::PLIST};
}

}  // namespace

// An attribute that is missing leaves what Layout::create set up, while one that is present with
// an unknown value picks the fallback of its branch. The two cases can therefore give different
// layouts.
engine::Ref* KelReader::parseLayout(engine::Ref* parent, const XMLElement* element) {
    using engine::ui::Layout;
    Layout* layout = Layout::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "type")) {
            const char* v = a->Value();
            // The fallback for "Vertical" and for any text that neither test below matches.
            // Without a type attribute this branch does not run and setLayoutType is not called.
            Layout::Type type = Layout::Type::VERTICAL;
            if (is(v, "Absolute")) type = Layout::Type::ABSOLUTE;
            if (is(v, "Horizontal")) type = Layout::Type::HORIZONTAL;
            layout->setLayoutType(type);
        } else if (is(name, "clipping")) {
            // Any value other than "Scissor" selects stencil clipping. This sets the kind of
            // clipping; whether the layout clips is set separately by enableClipping.
            layout->setClippingType(is(a->Value(), "Scissor") ? Layout::ClippingType::SCISSOR
                                                              : Layout::ClippingType::STENCIL);
        } else if (is(name, "enableClipping")) {
            // Compared with the literal "true" rather than read through boolValue, so any other
            // text turns clipping off.
            layout->setClippingEnabled(is(a->Value(), "true"));
        } else {
            parseWidgetAttribute(parent, layout, element, a, name);
        }
    }
    addChildNode(parent, layout, element);
    return layout;
}

// The loop applies textures, title colour and common attributes as it meets them, and puts aside
// the title's text, font and size as well as what HeldPosition takes. These are applied after the
// loop and before the button is attached, so a new attribute must be placed on the right side of
// that split.
engine::Ref* KelReader::parseButton(engine::Ref* parent, const XMLElement* element) {
    using engine::ui::Button;
    Button* button = Button::create();
    // The title is set after the loop, font first, so its label is built and laid out once; the button
    // ends the same as with the attributes applied in document order.
    const char* titleText = nullptr;
    // These point into the parsed document and are not copied, so they hold as long as the element
    // does. Null means the attribute was absent; if one is repeated, the later value replaces the
    // earlier.
    const char* titleFont = nullptr;
    // Keeps the attribute itself, not its number, so null can stand for "not given" and any
    // number, zero included, stays a real value.
    const XMLAttribute* titleSize = nullptr;
    HeldPosition held;
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        // A held attribute skips the rest of the loop and so never reaches parseWidgetAttribute
        // here; it takes effect through place further down.
        if (held.hold(name, a)) continue;
        // The button's own names all start "te" or "fo": anything else is a widget attribute at once.
        if (name[0] == 't' && name[1] == 'e') {
            // The first two letters are already matched, so the test goes on from the third. For
            // "textureNormal", name + 2 is "xtureNormal" and name + 7 is "Normal". A shorter name
            // such as "text" is safe to test, because strncmp stops at the terminator.
            if (std::strncmp(name + 2, "xture", 5) == 0) {
                // A suffix that matches none of the three kinds falls out of this chain and ends
                // in parseWidgetAttribute like any other name.
                const char* kind = name + 7;
                if (is(kind, "Normal")) {
                    WidgetTexture t = widgetTexture(a->Value());
                    button->loadTextureNormal(t.name, t.type);
                    continue;
                }
                if (is(kind, "Pressed")) {
                    WidgetTexture t = widgetTexture(a->Value());
                    button->loadTexturePressed(t.name, t.type);
                    continue;
                }
                if (is(kind, "Disabled")) {
                    WidgetTexture t = widgetTexture(a->Value());
                    button->loadTextureDisabled(t.name, t.type);
                    continue;
                }
            } else if (is(name, "text")) {
                titleText = a->Value();
                continue;
            } else if (is(name, "textColor")) {
                button->setTitleColor(getColor3B(a->Value()));
                continue;
            }
        } else if (name[0] == 'f' && name[1] == 'o') {
            if (is(name, "fontName")) {
                titleFont = a->Value();
                continue;
            }
            if (is(name, "fontSize")) {
                titleSize = a;
                continue;
            }
        }
        parseWidgetAttribute(parent, button, element, a, name);
    }
    // Each setter runs only if its attribute was present, so the defaults of the button stay
    // otherwise. The text goes last, when font and size are already in place.
    if (titleFont) button->setTitleFontName(titleFont);
    if (titleSize) button->setTitleFontSize(float(intValue(titleSize)));
    if (titleText) button->setTitleText(titleText);
    // Held attributes are applied once textures and title are set, but before addChildNode
    // attaches the button.
    place(parent, button, held);
    addChildNode(parent, button, element);
    return button;
}

namespace {

// The attributes that scroll and list views share; false when the attribute is not one of them.
bool parseScrollAttribute(engine::ui::ScrollView* view, const XMLAttribute* a, engine::Size& inner) {
    using engine::ui::ScrollView;
    // The callers try this first and pass the attribute to parseWidgetAttribute when it returns
    // false. A name added here is therefore no longer seen by the common handling for either view.
    const char* name = a->Name();
    if (is(name, "direction")) {
        const char* v = a->Value();
        // Unknown text leaves NONE, which is then set on the view; a missing attribute leaves the
        // view's own direction alone.
        ScrollView::Direction d = ScrollView::Direction::NONE;
        if (is(v, "Vertical")) d = ScrollView::Direction::VERTICAL;
        if (is(v, "Horizontal")) d = ScrollView::Direction::HORIZONTAL;
        if (is(v, "Both")) d = ScrollView::Direction::BOTH;
        view->setDirection(d);
    } else if (is(name, "bounce")) {
        view->setBounceEnabled(boolValue(a));
    } else if (is(name, "innerWidth")) {
        // The setter takes both dimensions but an attribute carries one, so the caller's inner
        // keeps the other between calls. With innerWidth="300" and then innerHeight="800", the
        // first call sets the width 300 with the starting height, and the second sets 300 x 800.
        // The reverse order ends the same.
        inner.width = floatValue(a);
        view->setInnerContainerSize(inner);
    } else if (is(name, "innerHeight")) {
        inner.height = floatValue(a);
        view->setInnerContainerSize(inner);
    } else if (is(name, "scrollBarEnabled")) {
        view->setScrollBarEnabled(boolValue(a));
    } else {
        return false;
    }
    return true;
}

}  // namespace

engine::Ref* KelReader::parseScrollView(engine::Ref* parent, const XMLElement* element) {
    auto* view = engine::ui::ScrollView::create();
    // Declared outside the loop because width and height arrive in separate attributes; a fresh
    // Size for each attribute would lose the one read before.
    engine::Size inner;
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        if (!parseScrollAttribute(view, a, inner)) parseWidgetAttribute(parent, view, element, a);
    addChildNode(parent, view, element);
    return view;
}

// A list view is also a ScrollView, so it can share parseScrollAttribute and takes the same scroll
// attributes as parseScrollView.
engine::Ref* KelReader::parseListView(engine::Ref* parent, const XMLElement* element) {
    auto* view = engine::ui::ListView::create();
    engine::Size inner;
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        if (!parseScrollAttribute(view, a, inner)) parseWidgetAttribute(parent, view, element, a);
    addChildNode(parent, view, element);
    return view;
}

// Does not go through parseScrollAttribute: names such as "direction" or "innerWidth" are handed
// to the common widget handling here.
engine::Ref* KelReader::parsePageView(engine::Ref* parent, const XMLElement* element) {
    auto* view = engine::ui::PageView::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        parseWidgetAttribute(parent, view, element, a);
    addChildNode(parent, view, element);
    return view;
}

// Text and font are applied at once in document order, without the delayed title step that
// parseButton uses.
engine::Ref* KelReader::parseTextField(engine::Ref* parent, const XMLElement* element) {
    auto* field = engine::ui::TextField::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "text")) {
            field->setString(a->Value());
        } else if (is(name, "fontName")) {
            field->setFontName(a->Value());
        } else if (is(name, "fontSize")) {
            field->setFontSize(float(intValue(a)));
        } else if (is(name, "pattern")) {
            // Password mode itself stays off; screens switch it on in code.
            field->setPasswordStyleText(a->Value());
        } else if (is(name, "maxLength")) {
            // Only the setting: length limiting stays off.
            field->setMaxLength(intValue(a));
        } else {
            parseWidgetAttribute(parent, field, element, a, name);
        }
    }
    addChildNode(parent, field, element);
    return field;
}

engine::Ref* KelReader::parseTextBMFont(engine::Ref* parent, const XMLElement* element) {
    auto* text = engine::ui::TextBMFont::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "src")) {
            // The path is passed on as written. It does not go through widgetTexture, so a
            // "<sheet>.plist/<frame>" reference is not split here.
            text->setFntFile(a->Value());
        } else if (is(name, "text")) {
            text->setString(a->Value());
        } else {
            parseWidgetAttribute(parent, text, element, a, name);
        }
    }
    addChildNode(parent, text, element);
    return text;
}

// setProperty needs its five values in one call, so they are looked up by name first instead of
// being gathered in the loop.
engine::Ref* KelReader::parseTextAtlas(engine::Ref* parent, const XMLElement* element) {
    auto* atlas = engine::ui::TextAtlas::create();
    const char* text = element->Attribute("text");
    const char* texture = element->Attribute("texture");
    const char* firstChar = element->Attribute("firstChar");
    // If one of the three is missing, the atlas keeps its created state and a message is logged,
    // but it still gets its common attributes, is attached and is returned. Callers get an object
    // in both cases.
    if (text && texture && firstChar) {
        atlas->setProperty(text, texture, intAttribute(element, "charWidth"),
                           intAttribute(element, "charHeight"), firstChar);
    } else {
        engine::log("TextAtlas: \"text\", \"texture\" and \"firstChar\" are required");
    }
    // Nothing is filtered out here, so "text", "texture" and the other atlas names are passed to
    // parseWidgetAttribute too. A common attribute with one of those names would act on atlases as
    // well.
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        parseWidgetAttribute(parent, atlas, element, a);
    addChildNode(parent, atlas, element);
    return atlas;
}

engine::Ref* KelReader::parseLoadingBar(engine::Ref* parent, const XMLElement* element) {
    using engine::ui::LoadingBar;
    LoadingBar* bar = LoadingBar::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "texture")) {
            WidgetTexture t = widgetTexture(a->Value());
            bar->loadTexture(t.name, t.type);
        } else if (is(name, "percent")) {
            bar->setPercent(floatValue(a));
        } else if (is(name, "direction")) {
            // Matches the upper-case "LEFT", unlike the "Horizontal" style of the scroll
            // directions. Any other text gives RIGHT.
            bar->setDirection(is(a->Value(), "LEFT") ? LoadingBar::Direction::LEFT
                                                     : LoadingBar::Direction::RIGHT);
        } else {
            parseWidgetAttribute(parent, bar, element, a, name);
        }
    }
    addChildNode(parent, bar, element);
    return bar;
}

// The bar and the three ball states are independent: a state whose attribute is missing gets no
// load call and keeps what Slider::create gave it.
engine::Ref* KelReader::parseSlider(engine::Ref* parent, const XMLElement* element) {
    auto* slider = engine::ui::Slider::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "barTexture")) {
            WidgetTexture t = widgetTexture(a->Value());
            slider->loadBarTexture(t.name, t.type);
        } else if (is(name, "ballTextureNormal")) {
            WidgetTexture t = widgetTexture(a->Value());
            slider->loadSlidBallTextureNormal(t.name, t.type);
        } else if (is(name, "ballTexturePressed")) {
            WidgetTexture t = widgetTexture(a->Value());
            slider->loadSlidBallTexturePressed(t.name, t.type);
        } else if (is(name, "ballTextureDisabled")) {
            WidgetTexture t = widgetTexture(a->Value());
            slider->loadSlidBallTextureDisabled(t.name, t.type);
        } else {
            parseWidgetAttribute(parent, slider, element, a, name);
        }
    }
    addChildNode(parent, slider, element);
    return slider;
}

// Several names here are prefixes of others, such as "textureFrontCross" and
// "textureFrontCrossDisabled". The chain relies on is comparing whole names; a prefix match would
// let the shorter name swallow the longer one.
engine::Ref* KelReader::parseCheckBox(engine::Ref* parent, const XMLElement* element) {
    auto* box = engine::ui::CheckBox::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "textureBackGround")) {
            WidgetTexture t = widgetTexture(a->Value());
            box->loadTextureBackGround(t.name, t.type);
        } else if (is(name, "textureBackGroundSelected")) {
            WidgetTexture t = widgetTexture(a->Value());
            box->loadTextureBackGroundSelected(t.name, t.type);
        } else if (is(name, "textureBackGroundDisabled")) {
            WidgetTexture t = widgetTexture(a->Value());
            box->loadTextureBackGroundDisabled(t.name, t.type);
        } else if (is(name, "textureFrontCross")) {
            WidgetTexture t = widgetTexture(a->Value());
            box->loadTextureFrontCross(t.name, t.type);
        } else if (is(name, "textureFrontCrossDisabled")) {
            WidgetTexture t = widgetTexture(a->Value());
            box->loadTextureFrontCrossDisabled(t.name, t.type);
        } else if (is(name, "selected")) {
            box->setSelected(boolValue(a));
        } else {
            parseWidgetAttribute(parent, box, element, a, name);
        }
    }
    addChildNode(parent, box, element);
    return box;
}

engine::Ref* KelReader::parseImageView(engine::Ref* parent, const XMLElement* element) {
    auto* image = engine::ui::ImageView::create();
    // As in parseButton, held attributes wait until the loop is over, so place runs after the
    // texture is loaded wherever they stand in the element.
    HeldPosition held;
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (held.hold(name, a)) continue;
        if (is(name, "texture")) {
            WidgetTexture t = widgetTexture(a->Value());
            image->loadTexture(t.name, t.type);
        } else {
            parseWidgetAttribute(parent, image, element, a, name);
        }
    }
    place(parent, image, held);
    addChildNode(parent, image, element);
    return image;
}

// Sets up the container alone. Its content is added by parseRichTextElement, which expects this
// object as its parent.
engine::Ref* KelReader::parseRichText(engine::Ref* parent, const XMLElement* element) {
    auto* rich = engine::ui::RichText::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (is(a->Name(), "ignoreContentAdaptWithSize"))
            rich->ignoreContentAdaptWithSize(boolValue(a));
        else
            parseWidgetAttribute(parent, rich, element, a);
    }
    addChildNode(parent, rich, element);
    return rich;
}

// Builds one run and appends it to the parent rich text, so runs appear in the order of these
// calls. Returns null, with nothing recorded or added, when there is no parent, no "text"
// attribute or a parent of another type. The attributes are looked up by name, and no common
// widget attributes are applied.
engine::Ref* KelReader::parseRichTextElement(engine::Ref* parent, const XMLElement* element) {
    using namespace engine::ui;
    const char* text = element->Attribute("text");
    // "text" is required for image runs as well, although its value is used for text runs alone.
    // An image run needs at least text="" to be created.
    if (!parent || !text) return nullptr;
    auto* rich = dynamic_cast<RichText*>(parent);
    if (!rich) {
        engine::log("RichTextElement: the parent is not a RichText");
        return nullptr;
    }
    const char* color = element->Attribute("color");
    // Black when no colour is given. The alpha of a nine-character colour is dropped, and both
    // kinds of run are created with opacity 255: "#80FF0000" gives opaque red.
    engine::Color3B c = getColor3B(color ? color : "#000000");
    int tag = intAttribute(element, "tag");
    RichElement* run = nullptr;
    if (const char* image = element->Attribute("image")) {
        run = RichElementImage::create(tag, c, 255, image);
    } else {
        const char* fontName = element->Attribute("fontName");
        int fontSize = element->IntAttribute("fontSize", 10);
        // The default of 10 in the line above covers a missing or unreadable size. This check
        // covers a number that was read but cannot be used, so "0" and "-4" also become 10.
        if (fontSize <= 0) fontSize = 10;
        run =
            RichElementText::create(tag, c, 255, text, fontName ? fontName : "Marker Felt", float(fontSize));
    }
    // The run is not attached through addChildNode, so its tag and name are recorded here. A tag
    // of zero or less is still given to the run but is not recorded for lookup.
    if (tag > 0) recordTag(tag, run);
    if (const char* name = element->Attribute("name")) recordName(name, run);
    rich->pushBackElement(run);
    return run;
}

engine::Ref* KelReader::parseWebView(engine::Ref* parent, const XMLElement* element) {
    auto* web = engine::ui::WebView::create();
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "url")) {
            web->loadURL(a->Value());
        } else if (is(name, "scalesPageToFit")) {
            web->setScalesPageToFit(boolValue(a));
        } else {
            parseWidgetAttribute(parent, web, element, a, name);
        }
    }
    // A plain child, not through addChildNode.
    if (engine::Node* p = asNode(parent)) p->addChild(web);
    return web;
}

engine::Ref* KelReader::parseUI(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseArmature(engine::Ref*, const XMLElement*) {
    return nullptr;
}

// Gives null both when the lookup yields null and when the object found under the name is not a
// widget, so callers must check the result.
engine::ui::Widget* KelReader::getWidget(const std::string& name) {
    return dynamic_cast<engine::ui::Widget*>(m_names.get(name));
}

}  // namespace kel
