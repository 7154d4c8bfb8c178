/*
 * Builds and places the images and labels that widgets draw as their display parts. A widget first
 * makes a renderer from a texture reference, then fits it over a rectangle in its own node space,
 * which resizes a nine-patch but scales a plain sprite. The natural size has to be read from a
 * renderer that was just made.
 */
#include "engine/ui/WidgetRenderers.h"

#include <typeinfo>

#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"

namespace engine {
namespace ui {

Node* makeImageRenderer(const TextureRef& ref, bool scale9, const Rect& capInsets) {
    if (ref.empty()) return nullptr;
    if (scale9) {
        if (ref.type == TextureResType::PLIST)
            return Scale9Sprite::createWithSpriteFrameName(ref.file, capInsets);
        return Scale9Sprite::create(ref.file, capInsets);
    }
    if (ref.type == TextureResType::PLIST) return Sprite::createWithSpriteFrameName(ref.file);
    return Sprite::create(ref.file);
}

void fitImageRenderer(Node* renderer, const Rect& dest) {
    if (!renderer) return;
    renderer->setAnchorPoint(Vec2::ZERO);
    renderer->setPosition(dest.origin);
    // Most renderers are plain sprites: the exact type check spares them the failing cast.
    auto* s9 = typeid(*renderer) == typeid(Sprite) ? nullptr : dynamic_cast<Scale9Sprite*>(renderer);
    if (s9) {
        s9->setPreferredSize(dest.size);
        return;
    }
    // Sprites keep their image size as content size; scaling stretches them over the widget.
    const Size& natural = renderer->getContentSize();
    // An image 50 wide over a dest 120 wide gets scale 2.4. An image without width or height keeps
    // scale 1, which avoids a division by zero.
    renderer->setScaleX(natural.width > 0 ? dest.size.width / natural.width : 1.0f);
    renderer->setScaleY(natural.height > 0 ? dest.size.height / natural.height : 1.0f);
}

Size naturalImageSize(const Node* renderer, bool scale9, const TextureRef& ref) {
    return renderer && !scale9 ? renderer->getContentSize() : textureRefSize(ref);
}

bool isTrueTypeFontFile(const std::string& fontName) {
    // The test ignores case and also accepts ".otf"; names shorter than four characters fail
    // before the indexing below.
    auto n = fontName.size();
    if (n < 4 || fontName[n - 4] != '.') return false;
    char ext[3];
    for (int i = 0; i < 3; ++i)
        ext[i] = char(tolower(static_cast<unsigned char>(fontName[n - 3 + size_t(i)])));
    return (ext[0] == 't' || ext[0] == 'o') && ext[1] == 't' && ext[2] == 'f';
}

Label* makeTextLabel(const std::string& text, const std::string& fontName, float fontSize) {
    if (isTrueTypeFontFile(fontName)) return Label::createWithTTF(text, fontName, fontSize);
    // An empty font name falls back to arial.
    return Label::createWithSystemFont(text, fontName.empty() ? std::string("arial") : fontName, fontSize);
}

}  // namespace ui
}  // namespace engine
