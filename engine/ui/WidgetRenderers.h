#pragma once

#include <string>

#include "engine/scene/Label.h"
#include "engine/ui/Widget.h"

namespace engine {
namespace ui {

// Display parts shared by the widgets.

// A sprite (or, with scale9, a nine-patch sprite) showing the referenced image; null when the reference
// is empty or cannot be loaded.
Node* makeImageRenderer(const TextureRef& ref, bool scale9, const Rect& capInsets);
// Places an image renderer over `dest` (node space of the widget): anchor (0, 0) at dest's origin; a
// nine-patch gets dest's size as its preferred size, a plain sprite is scaled to it.
void fitImageRenderer(Node* renderer, const Rect& dest);
// The natural size of the image a renderer just made by makeImageRenderer shows (textureRefSize): a plain
// sprite's content size is that size, which spares a second lookup of the frame or texture.
Size naturalImageSize(const Node* renderer, bool scale9, const TextureRef& ref);
// A label in a system font, or in a TrueType font when the name is a ".ttf" file.
Label* makeTextLabel(const std::string& text, const std::string& fontName, float fontSize);
bool isTrueTypeFontFile(const std::string& fontName);

}  // namespace ui
}  // namespace engine
