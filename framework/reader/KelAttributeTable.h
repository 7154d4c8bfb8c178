#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kel {

// What the reader makes of an attribute's text, and so what a layout may write there.
enum class ValueKind {
    Text,     // any text
    Number,   // a decimal number
    Integer,  // a whole number ("0x" hexadecimal allowed)
    Bool,     // true or false
    Colour,   // #RRGGBB or #AARRGGBB
    Choice,   // one of the listed words
    Image,    // an image file or "SHEET.plist/FRAME"
    Font,     // a ".ttf" or ".fnt" file, an image for a character map; anything else is a system font name
    Sound,    // a sound file
    Layout,   // a layout file
    Class,    // a class that a controller registers
    Event,    // an event handler's event name
    Verb,     // a scripted action's verb
    File,     // some other file that must exist
};

struct AttributeSpec {
    std::string_view name;
    ValueKind kind;
    // For ValueKind::Choice: the accepted words, separated by '|'.
    std::string_view choices = {};
};

// The attributes one element reads: its own, and whether it takes the common node attributes (and the
// layer ones) as well. A placeholder element reads nothing of its own; its attributes go unchecked.
struct ElementAttributes {
    std::vector<AttributeSpec> own;
    bool common = true;
    bool layer = false;
    bool placeholder = false;
};

// The reader's knowledge of the attributes of every element it reads: the element table's names, each
// with the attributes its parse operation looks at. The reader checks layouts against it when asked
// (KelReader::setChecker), which is what "kelview lint" does.
class KelAttributeTable {
  public:
    // Null for names the reader has no parse operation for.
    static const ElementAttributes* element(std::string_view name);
    // The attribute of that element (own, layer or common), or null when the element does not read it.
    static const AttributeSpec* attribute(std::string_view element, std::string_view attribute);
    // The common node attributes, read by every node-producing element.
    static const std::vector<AttributeSpec>& commonAttributes();
    // Empty when `value` is a well-formed value of a self-contained kind (numbers, booleans, colours,
    // choices); otherwise what is wrong with it. Kinds that name outside things are not judged here.
    static std::string checkValue(const AttributeSpec& spec, std::string_view value);
};

}  // namespace kel
