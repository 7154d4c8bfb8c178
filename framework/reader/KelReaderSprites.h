#pragma once

#include <string>
#include <string_view>

#include "engine/base/Types.h"

namespace engine {
class Label;
class Node;
class Ref;
class Sprite;
class SpriteFrame;
}  // namespace engine

namespace tinyxml2 {
class XMLElement;
}

namespace kel {

// Resource references: an image file path, or a sprite-frame reference "<sheet>.plist/<frame name>"
// (".plist/" found after the first character).
bool isPlist(std::string_view text);
// The frame name of a sprite-frame reference (its sheet is loaded into the sprite-frame cache); any other
// text unchanged.
std::string getTextureName(std::string_view text);
// A new sprite showing the frame or the whole image file; null when it does not exist.
engine::Sprite* createSprite(const std::string& text);
// The referenced frame; for other text the frame cached under that name, else a frame covering the image
// file; null when none exists.
engine::SpriteFrame* getSpriteFrame(const std::string& text);

// Colour texts "#RRGGBB" or "#AARRGGBB" (the first character is not read).
// RGB; with nine characters the alpha pair is dropped; any other length gives white.
engine::Color3B getColor3B(const std::string& text);
engine::Color3B getColor3B(const char* text);
// Channels / 255; seven characters give alpha 1; any other length gives opaque white.
engine::Color4F getColor4F(const std::string& text);
engine::Color4F getColor4F(const char* text);

// The label of a "Label" or "MenuItemLabel" element, from its attributes taken as a whole; null when the
// element describes none.
engine::Label* createLabel(engine::Ref* parent, const tinyxml2::XMLElement* element);

// While one is alive (the reader keeps one while it reads a layout), a sheet referenced again is taken as
// loaded: its file is looked up once per layout, not once per reference.
class SheetLoadScope {
  public:
    SheetLoadScope();
    ~SheetLoadScope();
    SheetLoadScope(const SheetLoadScope&) = delete;
    SheetLoadScope& operator=(const SheetLoadScope&) = delete;
};

}  // namespace kel
