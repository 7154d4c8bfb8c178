/*
 * Draws a progress bar by cropping or stretching one image renderer to the filled part of the
 * content rectangle. Loading an image or switching scale-9 makes a new renderer in rebuild;
 * percent, direction and size changes only run updateBar on the existing one. updateBar depends on
 * the full texture rectangle saved by rebuild and on the image size measured in loadTexture.
 */
#include "engine/ui/LoadingBar.h"

#include <algorithm>
#include <typeinfo>

#include "engine/scene/Sprite.h"
#include "engine/ui/WidgetRenderers.h"

namespace engine {
namespace ui {

LoadingBar* LoadingBar::create() {
    return createAutoreleased<LoadingBar>();
}

LoadingBar* LoadingBar::create(const std::string& file, TextureResType type, float percent) {
    LoadingBar* b = create();
    if (b) {
        b->loadTexture(file, type);
        b->setPercent(percent);
    }
    return b;
}

LoadingBar::LoadingBar() = default;
LoadingBar::~LoadingBar() = default;

void LoadingBar::loadTexture(const std::string& file, TextureResType type) {
    m_texture = TextureRef{file, type};
    rebuild();
    m_imageSize = naturalImageSize(m_renderer.get(), m_scale9, m_texture);
    if (m_imageSize.width > 0 || m_imageSize.height > 0)
        Widget::setContentSize(m_imageSize);
    else
        updateBar();
}

void LoadingBar::setPercent(float percent) {
    m_percent = std::clamp(percent, 0.0f, 100.0f);
    updateBar();
}

void LoadingBar::setDirection(Direction direction) {
    m_direction = direction;
    updateBar();
}

void LoadingBar::setScale9Enabled(bool enabled) {
    if (enabled == m_scale9) return;
    m_scale9 = enabled;
    rebuild();
    updateBar();
}

namespace {
// The renderer as a sprite: most are plain sprites, whose exact type check spares the cast.
Sprite* asSprite(Node* renderer) {
    // Needed before the type check, since typeid on a dereferenced null pointer throws
    // std::bad_typeid.
    if (!renderer) return nullptr;
    return typeid(*renderer) == typeid(Sprite) ? static_cast<Sprite*>(renderer)
                                               : dynamic_cast<Sprite*>(renderer);
}
}  // namespace

void LoadingBar::rebuild() {
    if (m_renderer) removeProtectedChild(m_renderer.get());
    m_renderer = makeImageRenderer(m_texture, m_scale9, Rect::ZERO);
    if (m_renderer) addProtectedChild(m_renderer.get(), -1);
    // Saved while the sprite is new and uncropped. updateBar cuts from this rectangle and not from
    // the sprite's current one, otherwise crops would add up: 50 percent set twice would leave a
    // quarter.
    if (auto* sprite = asSprite(m_renderer.get())) m_fullTextureRect = sprite->getTextureRect();
}

Rect LoadingBar::getFilledRect() const {
    // For a bar 200 wide at 30 percent, w is 60; x is 0 when filling from the left and 140 from
    // the right.
    float w = m_contentSize.width * m_percent / 100.0f;
    float x = m_direction == Direction::LEFT ? 0.0f : m_contentSize.width - w;
    return Rect(x, 0, w, m_contentSize.height);
}

void LoadingBar::updateBar() {
    if (!m_renderer) return;
    Rect filled = getFilledRect();
    auto* sprite = asSprite(m_renderer.get());
    if (!sprite || m_imageSize.width <= 0 || m_contentSize.width <= 0) {
        // Nine-patch bars stretch over the filled part.
        fitImageRenderer(m_renderer.get(), filled);
        return;
    }
    // Crop the image to the filled fraction, on the side it fills from, and stretch it to the bar.
    const Rect& full = m_fullTextureRect;
    float frac = m_percent / 100.0f;
    float cropW = full.size.width * frac;
    // With a texture rectangle 100 wide starting at 0 and 25 percent, cropW is 25, and cropX is 0
    // for LEFT or 75 for RIGHT.
    float cropX = m_direction == Direction::LEFT ? full.origin.x : full.origin.x + full.size.width - cropW;
    if (!sprite->isTextureRectRotated())
        sprite->setTextureRect(Rect(cropX, full.origin.y, cropW, full.size.height));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(filled.origin);
    // The scale comes from the whole image, not the crop, so it does not change with the percent.
    // A 100-wide image in a 200-wide bar scales by 2, and its 25-wide crop covers 50, the filled
    // width at 25 percent.
    sprite->setScaleX(m_imageSize.width > 0 ? m_contentSize.width / m_imageSize.width : 1.0f);
    sprite->setScaleY(m_imageSize.height > 0 ? m_contentSize.height / m_imageSize.height : 1.0f);
}

}  // namespace ui
}  // namespace engine
