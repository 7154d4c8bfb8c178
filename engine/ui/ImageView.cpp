/*
 * Shows one image through a single renderer child, which rebuild replaces when the image, the
 * scale-9 mode or, in that mode, the cap insets change, while onSizeChanged only refits the
 * existing one.
 */
#include "engine/ui/ImageView.h"

#include "engine/ui/WidgetRenderers.h"

namespace engine {
namespace ui {

ImageView* ImageView::create() {
    return createAutoreleased<ImageView>();
}

ImageView* ImageView::create(const std::string& file, TextureResType type) {
    ImageView* v = create();
    if (v) v->loadTexture(file, type);
    return v;
}

ImageView::ImageView() = default;
ImageView::~ImageView() = default;

void ImageView::loadTexture(const std::string& file, TextureResType type) {
    m_texture = TextureRef{file, type};
    rebuild();
    // Measured after rebuild because the new renderer is one of the inputs. If neither dimension
    // is above zero, the view keeps the size it had.
    Size natural = naturalImageSize(m_renderer.get(), m_scale9, m_texture);
    if (natural.width > 0 || natural.height > 0) Widget::setContentSize(natural);
}

void ImageView::setScale9Enabled(bool enabled) {
    if (enabled == m_scale9) return;
    m_scale9 = enabled;
    rebuild();
}

void ImageView::setCapInsets(const Rect& insets) {
    m_capInsets = insets;
    // With scale-9 off the insets are only stored; they take effect in the rebuild that switching
    // it on triggers.
    if (m_scale9) rebuild();
}

void ImageView::rebuild() {
    if (m_renderer) removeProtectedChild(m_renderer.get());
    m_renderer = makeImageRenderer(m_texture, m_scale9, m_capInsets);
    if (!m_renderer) return;
    fitImageRenderer(m_renderer.get(), Rect(0, 0, m_contentSize.width, m_contentSize.height));
    addProtectedChild(m_renderer.get(), -1);
}

void ImageView::onSizeChanged() {
    Widget::onSizeChanged();
    if (m_renderer) fitImageRenderer(m_renderer.get(), Rect(0, 0, m_contentSize.width, m_contentSize.height));
}

}  // namespace ui
}  // namespace engine
