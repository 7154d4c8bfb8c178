#include "engine/ui/WidgetRenderers.h"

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
    if (auto* s9 = dynamic_cast<Scale9Sprite*>(renderer)) {
        s9->setPreferredSize(dest.size);
        return;
    }
    // Sprites keep their image size as content size; scaling stretches them over the widget.
    const Size& natural = renderer->getContentSize();
    renderer->setScaleX(natural.width > 0 ? dest.size.width / natural.width : 1.0f);
    renderer->setScaleY(natural.height > 0 ? dest.size.height / natural.height : 1.0f);
}

bool isTrueTypeFontFile(const std::string& fontName) {
    auto n = fontName.size();
    if (n < 4) return false;
    std::string ext = fontName.substr(n - 4);
    for (auto& c : ext)
        c = char(tolower(static_cast<unsigned char>(c)));
    return ext == ".ttf" || ext == ".otf";
}

Label* makeTextLabel(const std::string& text, const std::string& fontName, float fontSize) {
    if (isTrueTypeFontFile(fontName)) return Label::createWithTTF(text, fontName, fontSize);
    return Label::createWithSystemFont(text, fontName.empty() ? std::string("arial") : fontName, fontSize);
}

}  // namespace ui
}  // namespace engine
