// The attributes each element of a layout reads. The parse operations of the reader (KelReader*.cpp)
// read these names; a test reads every element of the reader's element table against this table.
#include "framework/reader/KelAttributeTable.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace kel {

namespace {

using K = ValueKind;

// The two literals are joined by the compiler, so the first has to end in '|'. Without it
// "RightBottom" and "VisibleOrigin" would fuse into one word and neither would be accepted. Words
// are compared exactly, upper and lower case included.
constexpr std::string_view kPositionTypes =
    "LeftTop|LeftCenter|LeftBottom|CenterTop|Center|CenterBottom|RightTop|RightCenter|RightBottom|"
    "VisibleOrigin";

// attribute() searches this list last, and only for elements built with nodeWith() or layerWith().
// Elements built with only() don't see it, so those that read a "tag" or "color" list it again
// themselves. The names and choices are views of string literals, which live as long as the
// program; a view of a temporary string would dangle here.
const std::vector<AttributeSpec> kCommon = {
    {"anchorPointX", K::Number},
    {"anchorPointY", K::Number},
    {"color", K::Colour},
    {"height", K::Number},
    {"name", K::Text},
    {"opacity", K::Number},
    {"positionX", K::Number},
    {"positionY", K::Number},
    {"positionType", K::Choice, kPositionTypes},
    {"positionUnit", K::Choice, "Percent|Point"},
    {"rotation", K::Number},
    {"scaleX", K::Number},
    {"scaleY", K::Number},
    {"sizeType", K::Choice, "Percent|VisiblePercent|Point"},
    {"tag", K::Integer},
    {"visible", K::Bool},
    {"width", K::Number},
    {"zorder", K::Integer},
    // Read by a parallax parent from each child.
    {"xRatio", K::Number},
    {"yRatio", K::Number},
};

// Consulted only when an element's layer flag is set, after its own attributes and before the
// common ones. Of the helpers below, only layerWith() sets that flag.
const std::vector<AttributeSpec> kLayer = {
    {"touchEnabled", K::Bool},
    {"keyboardEnabled", K::Bool},
    {"accelerometerEnabled", K::Bool},
};

// ScrollView and ListView each get a copy of this list, so a change here reaches both. PageView
// doesn't use it and takes the common attributes alone.
const std::vector<AttributeSpec> kScroll = {
    {"direction", K::Choice, "Vertical|Horizontal|Both|None"},
    {"bounce", K::Bool},
    {"innerWidth", K::Number},
    {"innerHeight", K::Number},
    {"scrollBarEnabled", K::Bool},
};

// Shared by LabelAtlas, MenuItemAtlasFont and TextAtlas. "firstChar" is Text and not Integer, so
// checkValue() lets any character through, digits and punctuation included.
const std::vector<AttributeSpec> kCharMap = {
    {"text", K::Text},          {"texture", K::Image},  {"charWidth", K::Integer},
    {"charHeight", K::Integer}, {"firstChar", K::Text},
};

// Shared by Label and MenuItemLabel. It has the character map names of kCharMap too, but here
// "texture" is a Font, which may be a font file, an image or a system font name. The two lists
// therefore can't be merged without changing what a layout may write.
const std::vector<AttributeSpec> kLabel = {
    {"text", K::Text},
    {"texture", K::Font},
    {"fontName", K::Text},
    {"fontSize", K::Number},
    {"hAlign", K::Choice, "Left|Center|Right"},
    {"vAlign", K::Choice, "Top|Center|Bottom"},
    {"charWidth", K::Integer},
    {"charHeight", K::Integer},
    {"firstChar", K::Text},
};

// Every key-frame attribute of every channel type; which of them a frame uses depends on its channel.
const std::vector<AttributeSpec> kKeyFrame = {
    {"index", K::Integer},   {"easing", K::Text},   {"positionX", K::Number}, {"positionY", K::Number},
    {"scaleX", K::Number},   {"scaleY", K::Number}, {"rotation", K::Number},  {"opacity", K::Number},
    {"color", K::Colour},    {"texture", K::Image}, {"effect", K::Sound},     {"music", K::Sound},
    {"duration", K::Number}, {"callback", K::Text}, {"callbackArg", K::Text}, {"visible", K::Bool},
    {"zorder", K::Integer},  {"flipX", K::Bool},    {"flipY", K::Bool},       {"percent", K::Number},
};

// "type" and "mode" are plain Text, so checkValue() accepts any word for them; only a Choice entry
// would limit the words. The colour variances are Colour values as well and have to be written in
// the same '#' form as the colours they belong to.
const std::vector<AttributeSpec> kParticles = {
    {"src", K::File},
    {"type", K::Text},
    {"mode", K::Text},
    {"texture", K::Image},
    {"angle", K::Number},
    {"angleVar", K::Number},
    {"duration", K::Number},
    {"emitRate", K::Number},
    {"endColor", K::Colour},
    {"endColorVar", K::Colour},
    {"endRadius", K::Number},
    {"endRadiusVar", K::Number},
    {"endSize", K::Number},
    {"endSizeVar", K::Number},
    {"endSpin", K::Number},
    {"endSpinVar", K::Number},
    {"gravityX", K::Number},
    {"gravityY", K::Number},
    {"life", K::Number},
    {"lifeVar", K::Number},
    {"radialAccel", K::Number},
    {"radialAccelVar", K::Number},
    {"rotatePerSecond", K::Number},
    {"rotatePerSecondVar", K::Number},
    {"speed", K::Number},
    {"speedVar", K::Number},
    {"startColor", K::Colour},
    {"startColorVar", K::Colour},
    {"startRadius", K::Number},
    {"startRadiusVar", K::Number},
    {"startSize", K::Number},
    {"startSizeVar", K::Number},
    {"startSpin", K::Number},
    {"startSpinVar", K::Number},
    {"tangentialAccel", K::Number},
    {"tangentialAccelVar", K::Number},
    {"totalParticles", K::Integer},
};

// For elements that also read the common attributes. An empty list is meaningful: "Node" has
// nothing of its own, yet attribute("Node", "width") still finds the common entry. The list comes
// by value, so a shared list such as kLabel is copied and stays intact while the copy is moved
// into the result. The three flags follow the member order of ElementAttributes: common, layer,
// placeholder.
ElementAttributes nodeWith(std::vector<AttributeSpec> own) {
    return ElementAttributes{std::move(own), true, false, false};
}

// For elements that read nothing beyond the given list. With an empty list, as for "UI", element()
// still finds the name but attribute() returns null for whatever is asked. "Include" uses this and
// takes just "src", while "IncludeNode" uses nodeWith() and so takes a position, size and the rest
// as well.
ElementAttributes only(std::vector<AttributeSpec> own) {
    return ElementAttributes{std::move(own), false, false, false};
}

// Sets both flags, so lookups go through the own list, then kLayer, then kCommon. A layer with
// nothing of its own, such as "LayerColor", still answers for "touchEnabled" and "color".
ElementAttributes layerWith(std::vector<AttributeSpec> own) {
    return ElementAttributes{std::move(own), true, true, false};
}

// What every shape reads besides its own: its material and its tag. Its points are "Vertex" children.
std::vector<AttributeSpec> shapeWith(std::vector<AttributeSpec> own) {
    // The names are literals, so the views stored in the entries stay valid after the loop. They
    // are appended behind the shape's own attributes, and findIn() takes the first match, so an
    // own entry of the same name would win.
    for (const char* name : {"density", "restitution", "friction"})
        own.push_back({name, K::Number});
    // Shapes are wrapped in only() and don't reach the "tag" in kCommon, so it has to be added
    // here.
    own.push_back({"tag", K::Integer});
    return own;
}

// What every joint reads besides its own: its tag and the tags of its two bodies.
std::vector<AttributeSpec> jointWith(std::vector<AttributeSpec> own) {
    // All three are Integer, so a joint refers to its bodies by number and "tagA" with a name as
    // its value is reported. As with shapes, "tag" is listed because only() leaves out the common
    // attributes.
    for (const char* name : {"tag", "tagA", "tagB"})
        own.push_back({name, K::Integer});
    return own;
}

// One entry for each element name, built on the first call. The names have to match those in
// KelReader::elementTable(); nothing ties the two together at compile time, so an element added
// there needs an entry here too. The first call must come after the lists above are constructed,
// because their contents are copied into the entries.
const std::unordered_map<std::string_view, ElementAttributes>& table() {
    // The map is allocated once and never deleted or changed, so the pointers that element() hands
    // out stay valid until the program ends. Keys are views of literals and hash by their text. If
    // a name were listed twice, just one of its entries would be kept, without any message.
    static const auto* t = new std::unordered_map<std::string_view, ElementAttributes>{
        {"Scene", layerWith({{"physicsDebug", K::Choice, "None|Shape|Joint|Contact|All"},
                             {"physicsWorld", K::Bool},
                             {"resolutionPolicyEnable", K::Bool},
                             {"designWidth", K::Integer},
                             {"designHeight", K::Integer},
                             {"resolutionPolicy", K::Choice,
                              "EXACT_FIT|NO_BORDER|SHOW_ALL|FIXED_HEIGHT|FIXED_WIDTH"}})},
        {"Node", nodeWith({})},
        {"Layer", layerWith({})},
        {"LayerColor", layerWith({})},
        {"LayerGradient", layerWith({{"startColor", K::Colour},
                                     {"endColor", K::Colour},
                                     {"vectorX", K::Number},
                                     {"vectorY", K::Number}})},
        {"Sprite", nodeWith({{"src", K::Image}, {"texture", K::Image}})},
        {"Scale9Sprite", nodeWith({{"src", K::Image},
                                   {"texture", K::Image},
                                   {"preferredWidth", K::Number},
                                   {"preferredHeight", K::Number}})},
        {"GifSprite", nodeWith({{"src", K::File}})},
        {"Label", nodeWith(kLabel)},
        {"LabelAtlas", nodeWith(kCharMap)},
        {"Menu", nodeWith({})},
        {"MenuItemImage",
         nodeWith(
             {{"normalTexture", K::Image}, {"selectedTexture", K::Image}, {"disabledTexture", K::Image}})},
        {"MenuItemFont", nodeWith({{"text", K::Text}, {"fontName", K::Text}, {"fontSize", K::Number}})},
        {"MenuItemAtlasFont", nodeWith(kCharMap)},
        {"MenuItemLabel", nodeWith(kLabel)},
        {"MenuItemToggle", nodeWith({})},
        {"MenuItemSprite", only({})},
        {"Particles", nodeWith(kParticles)},
        {"ProgressTimer", nodeWith({{"type", K::Choice, "Bar|Radial"},
                                    {"barChangeRateX", K::Number},
                                    {"barChangeRateY", K::Number},
                                    {"midpointX", K::Number},
                                    {"midpointY", K::Number},
                                    {"percentage", K::Number},
                                    {"reverseDirection", K::Bool}})},
        {"ParallaxNode", nodeWith({})},
        {"ClippingNode", nodeWith({{"alphaThreshold", K::Number}, {"inverted", K::Bool}})},
        {"ClippingStencil", only({})},
        {"DrawNode", nodeWith({{"alpha", K::Number}})},
        {"DrawLine", only({{"fromX", K::Number},
                           {"fromY", K::Number},
                           {"toX", K::Number},
                           {"toY", K::Number},
                           {"color", K::Colour}})},
        {"DrawRect", only({{"fromX", K::Number},
                           {"fromY", K::Number},
                           {"toX", K::Number},
                           {"toY", K::Number},
                           {"color", K::Colour}})},
        {"DrawCircle", only({{"positionX", K::Number},
                             {"positionY", K::Number},
                             {"radius", K::Number},
                             {"angle", K::Number},
                             {"segments", K::Integer},
                             {"linceToCenter", K::Bool},
                             {"scaleX", K::Number},
                             {"scaleY", K::Number},
                             {"color", K::Colour}})},
        {"DrawSegment", only({{"fromX", K::Number},
                              {"fromY", K::Number},
                              {"toX", K::Number},
                              {"toY", K::Number},
                              {"radius", K::Number},
                              {"color", K::Colour}})},
        {"DrawDot", only({{"positionX", K::Number},
                          {"positionY", K::Number},
                          {"radius", K::Number},
                          {"color", K::Colour}})},
        {"DrawPoint", only({{"positionX", K::Number},
                            {"positionY", K::Number},
                            {"pointSize", K::Number},
                            {"color", K::Colour}})},
        {"Layout", nodeWith({{"type", K::Choice, "Absolute|Horizontal|Vertical"},
                             {"clipping", K::Choice, "Scissor|Stencil"},
                             {"enableClipping", K::Bool}})},
        {"Button", nodeWith({{"textureNormal", K::Image},
                             {"texturePressed", K::Image},
                             {"textureDisabled", K::Image},
                             {"text", K::Text},
                             {"fontName", K::Text},
                             {"fontSize", K::Number},
                             {"textColor", K::Colour}})},
        {"ScrollView", nodeWith(kScroll)},
        {"ListView", nodeWith(kScroll)},
        {"PageView", nodeWith({})},
        {"TextField", nodeWith({{"text", K::Text},
                                {"fontName", K::Text},
                                {"fontSize", K::Number},
                                {"maxLength", K::Integer},
                                {"pattern", K::Text}})},
        {"TextBMFont", nodeWith({{"src", K::Font}, {"text", K::Text}})},
        {"TextAtlas", nodeWith(kCharMap)},
        {"LoadingBar",
         nodeWith({{"texture", K::Image}, {"percent", K::Number}, {"direction", K::Choice, "LEFT|RIGHT"}})},
        {"Slider", nodeWith({{"barTexture", K::Image},
                             {"ballTextureNormal", K::Image},
                             {"ballTexturePressed", K::Image},
                             {"ballTextureDisabled", K::Image}})},
        {"CheckBox", nodeWith({{"selected", K::Bool},
                               {"textureBackGround", K::Image},
                               {"textureBackGroundSelected", K::Image},
                               {"textureBackGroundDisabled", K::Image},
                               {"textureFrontCross", K::Image},
                               {"textureFrontCrossDisabled", K::Image}})},
        {"ImageView", nodeWith({{"texture", K::Image}})},
        {"RichText", nodeWith({{"ignoreContentAdaptWithSize", K::Bool}})},
        {"RichTextElement", only({{"name", K::Text},
                                  {"tag", K::Integer},
                                  {"text", K::Text},
                                  {"color", K::Colour},
                                  {"fontName", K::Text},
                                  {"fontSize", K::Number},
                                  {"image", K::Image}})},
        {"WebView", nodeWith({{"url", K::Text}, {"scalesPageToFit", K::Bool}})},
        {"UI", only({})},
        {"Armature", only({})},
        {"PhysicsBody", only({{"dynamic", K::Bool},
                              {"rotationEnable", K::Bool},
                              {"rest", K::Bool},
                              {"tag", K::Integer},
                              {"linearDamping", K::Number},
                              {"angularDamping", K::Number},
                              {"moment", K::Number},
                              {"positionOffsetX", K::Number},
                              {"positionOffsetY", K::Number},
                              {"group", K::Integer},
                              {"categoryBitmask", K::Integer},
                              {"collisionBitmask", K::Integer},
                              {"contactTestBitmask", K::Integer},
                              {"velocityLimit", K::Number},
                              {"angularVelocityLimit", K::Number},
                              {"angularVelocity", K::Number},
                              {"velocityX", K::Number},
                              {"velocityY", K::Number},
                              {"forceX", K::Number},
                              {"forceY", K::Number},
                              {"rotationOffset", K::Number}})},
        {"CircleShape",
         only(shapeWith({{"radius", K::Number}, {"offsetX", K::Number}, {"offsetY", K::Number}}))},
        {"BoxShape",
         only(shapeWith(
             {{"width", K::Number}, {"height", K::Number}, {"offsetX", K::Number}, {"offsetY", K::Number}}))},
        {"PolygonShape", only(shapeWith({{"offsetX", K::Number}, {"offsetY", K::Number}}))},
        {"EdgeSegmentShape", only(shapeWith({{"fromX", K::Number},
                                             {"fromY", K::Number},
                                             {"toX", K::Number},
                                             {"toY", K::Number},
                                             {"border", K::Number}}))},
        {"EdgeBoxShape",
         only(shapeWith({{"width", K::Number}, {"height", K::Number}, {"border", K::Number}}))},
        {"EdgePolygonShape", only(shapeWith({{"border", K::Number}}))},
        {"EdgeChainShape", only(shapeWith({{"border", K::Number}}))},
        {"JointDistance", only(jointWith({{"anchorPointXA", K::Number},
                                          {"anchorPointYA", K::Number},
                                          {"anchorPointXB", K::Number},
                                          {"anchorPointYB", K::Number},
                                          {"distance", K::Integer}}))},
        {"JointFixed", only(jointWith({{"anchorPointX", K::Number}, {"anchorPointY", K::Number}}))},
        {"JointGear", only(jointWith({{"phase", K::Number}, {"ratio", K::Number}}))},
        {"JointGroove", only(jointWith({{"grooveXA", K::Number},
                                        {"grooveYA", K::Number},
                                        {"grooveXB", K::Number},
                                        {"grooveYB", K::Number},
                                        {"anchorPointX", K::Number},
                                        {"anchorPointY", K::Number}}))},
        {"JointLimit", only(jointWith({{"anchorPointXA", K::Number},
                                       {"anchorPointYA", K::Number},
                                       {"anchorPointXB", K::Number},
                                       {"anchorPointYB", K::Number},
                                       {"min", K::Integer},
                                       {"max", K::Integer}}))},
        {"JointMotor", only(jointWith({{"rate", K::Number}}))},
        {"JointPin", only(jointWith({{"anchorPointX", K::Number}, {"anchorPointY", K::Number}}))},
        {"JointRatchet", only(jointWith({{"phase", K::Number}, {"ratchet", K::Number}}))},
        {"JointRotaryLimit", only(jointWith({{"min", K::Number}, {"max", K::Number}}))},
        {"JointRotarySpring", only(jointWith({{"stiffness", K::Number}, {"damping", K::Number}}))},
        {"JointSpring", only(jointWith({{"anchorPointXA", K::Number},
                                        {"anchorPointYA", K::Number},
                                        {"anchorPointXB", K::Number},
                                        {"anchorPointYB", K::Number},
                                        {"stiffness", K::Number},
                                        {"damping", K::Number}}))},
        {"Animation", only({{"name", K::Text},
                            {"tag", K::Integer},
                            {"auto", K::Bool},
                            {"loop", K::Integer},
                            {"delay", K::Number},
                            {"duration", K::Number},
                            {"unitTime", K::Number},
                            {"next", K::Text}})},
        {"Channel", only({{"type", K::Choice,
                           "Position|MoveBy|MoveTo|BezierTo|BezierBy|SplineTo|SplineBy|Scale|ScaleBy|ScaleTo|"
                           "Rotation|RotationBy|RotationTo|Opacity|Color|Sprite|Effect|Music|Callback|"
                           "Visible|Flip|ZOrder|Progress"},
                          {"loop", K::Integer},
                          {"delay", K::Number},
                          {"unitTime", K::Number}})},
        {"KeyFrame", only(kKeyFrame)},
        {"EventHandler", only({{"event", K::Event},
                               {"action", K::Verb},
                               {"target", K::Text},
                               {"params", K::Text},
                               {"delay", K::Number}})},
        {"KeyboardEvent", only({{"name", K::Event}, {"keyCode", K::Text}})},
        {"Action", only({{"name", K::Verb}, {"target", K::Text}, {"params", K::Text}, {"delay", K::Number}})},
        {"ActionScene", only({{"name", K::Verb},
                              {"target", K::Layout},
                              {"transition", K::Text},
                              {"duration", K::Number},
                              {"delay", K::Number}})},
        {"Include", only({{"src", K::Layout}})},
        {"IncludeNode", nodeWith({{"src", K::Layout}})},
        {"KelReader", nodeWith({{"src", K::Layout}})},
        {"Component", only({{"name", K::Class}, {"type", K::Text}})},
        {"Property", only({{"key", K::Text}, {"value", K::Text}})},
        {"List", only({{"name", K::Text}})},
    };
    return *t;
}

// A linear scan, which is enough for lists of a few dozen entries. Names have to match exactly, so
// "Width" doesn't find "width". The result points into the list itself, which therefore must not
// grow or be destroyed while the pointer is in use.
const AttributeSpec* findIn(const std::vector<AttributeSpec>& list, std::string_view name) {
    for (const AttributeSpec& a : list)
        if (a.name == name) return &a;
    return nullptr;
}

// Tells whether the whole text is one number, with spaces allowed at either end. It judges the
// form alone: the converted value is thrown away and its range isn't looked at. As an integer,
// "12" and " 0x1F " pass, while "1.5" fails because conversion stops at the point and leaves ".5"
// behind.
bool isNumber(std::string_view v, bool integer) {
    // The view need not end in a zero byte, but the strto functions read until they meet a
    // character they can't use. The copy gives them a terminated string.
    std::string text(v);
    const char* p = text.c_str();
    // The sign and "0x" tests below look at the first characters directly, so leading spaces have
    // to go first. Only the space character is skipped here, not tabs or line breaks.
    while (*p == ' ')
        ++p;
    // Empty text and text of nothing but spaces end here and don't count as a number.
    if (!*p) return false;
    char* end = nullptr;
    if (integer) {
        // q steps over a sign so that "-0x10" is recognised as hexadecimal too. Plain numbers are
        // read in base 10 and not base 0, which would take a leading zero as octal and stop at the
        // 8 in "08". A bare "0x" fails: the conversion takes the "0" and leaves the "x" for the
        // test at the end.
        const char* q = (*p == '-' || *p == '+') ? p + 1 : p;
        if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X'))
            std::strtoul(q, &end, 16);
        else
            std::strtol(p, &end, 10);
    } else {
        // Takes what strtod takes, so a fraction, a sign and an exponent such as "1e3" are all
        // accepted.
        std::strtod(p, &end);
    }
    // end still at p means that no character was converted, as with "abc".
    if (end == p) return false;
    // What follows the number may only be spaces. For "12 " the loop reaches the terminator and
    // the text passes; for "12px" it stops at 'p' and the text fails.
    while (*end == ' ')
        ++end;
    return *end == '\0';
}

// Compares the value with each whole word between the bars, so "Left" isn't found in
// "LeftTop|LeftCenter" as a plain substring search would do. With "Percent|Point" and "Point", the
// first bar is at 7 and the word is "Percent"; start becomes 8, no further bar is found, and the
// rest, "Point", matches.
bool choiceHas(std::string_view choices, std::string_view value) {
    size_t start = 0;
    // start may equal the size, when the list is empty or ends in a bar. find() and substr() both
    // allow that position, and the word there is the empty one.
    while (start <= choices.size()) {
        size_t bar = choices.find('|', start);
        // Without a further bar the count is npos, which makes substr() take everything up to the
        // end of the list.
        std::string_view word = choices.substr(start, bar == std::string_view::npos ? bar : bar - start);
        if (word == value) return true;
        // The last word has been compared. The loop has to be left here, because npos + 1 wraps
        // round to 0 and the search would start again from the front without end.
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return false;
}

}  // namespace

// Null means that the name isn't in the table at all; an element that reads no attributes still
// gives a pointer. The match is exact, upper and lower case included.
const ElementAttributes* KelAttributeTable::element(std::string_view name) {
    auto it = table().find(name);
    return it == table().end() ? nullptr : &it->second;
}

// Looks from the most specific list to the most general, so an element's own entry would hide a
// layer or common one of the same name. "Label" with "color" misses the own list, skips kLayer and
// ends in kCommon; "DrawLine" with "tag" gives null because it takes no common attributes. Null
// also stands for an unknown element, so a caller that must tell the two apart asks element()
// first.
const AttributeSpec* KelAttributeTable::attribute(std::string_view elementName, std::string_view name) {
    const ElementAttributes* e = element(elementName);
    if (!e) return nullptr;
    if (const AttributeSpec* a = findIn(e->own, name)) return a;
    if (e->layer)
        if (const AttributeSpec* a = findIn(kLayer, name)) return a;
    // The last list to try, so its answer is final whether it is an entry or null.
    if (e->common) return findIn(kCommon, name);
    return nullptr;
}

// The same list that attribute() falls back on, by reference and not as a copy, so pointers into
// it match those attribute() returns for common names.
const std::vector<AttributeSpec>& KelAttributeTable::commonAttributes() {
    return kCommon;
}

// The messages are sentence endings such as "is not a number", for a caller to put behind the
// attribute's name or value. An empty result means no complaint, which for kinds that aren't
// judged here is not the same as having been checked.
std::string KelAttributeTable::checkValue(const AttributeSpec& spec, std::string_view value) {
    switch (spec.kind) {
        case ValueKind::Number:
            return isNumber(value, false) ? "" : "is not a number";
        case ValueKind::Integer:
            return isNumber(value, true) ? "" : "is not a whole number";
        case ValueKind::Bool:
            // These four spellings are the whole set, so "True" and "yes" are reported.
            return value == "true" || value == "false" || value == "1" || value == "0"
                       ? ""
                       : "is not true or false";
        case ValueKind::Colour: {
            // At least one character has to follow the '#', so a lone "#" is not a colour. The
            // test also keeps value[0] from being read on empty text, as the size is looked at
            // first.
            bool hex = value.size() > 1 && value[0] == '#';
            // Stops at the first character that isn't a hexadecimal digit. The cast is needed
            // because isxdigit() is undefined for negative values, which a plain char can hold for
            // bytes outside ASCII.
            for (size_t i = 1; hex && i < value.size(); ++i)
                hex = std::isxdigit(static_cast<unsigned char>(value[i])) != 0;
            if (!hex) return "is not a colour (#RRGGBB or #AARRGGBB)";
            // The length includes the '#': 7 is six digits and 9 is eight. "#FFF" has valid digits
            // but length 4, so it gets the message about length and not the one about form.
            return value.size() == 7 || value.size() == 9
                       ? ""
                       : "is a colour of the wrong length (#RRGGBB or #AARRGGBB)";
        }
        case ValueKind::Choice:
            // The raw list goes into the message, bars included, as in "is not one of
            // Percent|Point". The view has to be turned into a string first, since a literal and a
            // string_view can't be joined with '+'.
            return choiceHas(spec.choices, value) ? "" : "is not one of " + std::string(spec.choices);
        // Text and the kinds that name files, classes, events or verbs end here without complaint.
        // So would a kind newly added to ValueKind: it needs a case of its own before its values
        // are checked.
        default:
            return "";
    }
}

}  // namespace kel
