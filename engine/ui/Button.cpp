/*
 * Keeps a button's image references, state and title settings, and builds the nodes that display
 * them only on demand. Setters and state changes just store values and raise m_imagePending or
 * m_titlePending; settleParts later turns these into work through showImage and makeTitle. Slots
 * 0, 1 and 2 stand for normal, pressed and disabled in m_renderers, m_made and the local refs
 * arrays, so the three orders must stay in step.
 */
#include "engine/ui/Button.h"

#include "engine/ui/WidgetRenderers.h"

namespace engine {
namespace ui {

Button* Button::create() {
    return createAutoreleased<Button>();
}

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       TextureResType type) {
    Button* b = create();
    if (b) b->loadTextures(normal, pressed, disabled, type);
    return b;
}

Button::Button() = default;
Button::~Button() = default;

bool Button::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    return true;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type) {
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

// Only the normal image drives the button's size, replacing any size set earlier. An image that
// measures 0 x 0 leaves the current size alone.
void Button::loadTextureNormal(const std::string& file, TextureResType type) {
    m_normal = TextureRef{file, type};
    dropRenderer(0);
    updateShownImage();
    const Size natural = textureRefSize(m_normal);
    if (natural.width > 0 || natural.height > 0) Widget::setContentSize(natural);
}

void Button::loadTexturePressed(const std::string& file, TextureResType type) {
    m_pressed = TextureRef{file, type};
    dropRenderer(1);
    updateShownImage();
}

void Button::loadTextureDisabled(const std::string& file, TextureResType type) {
    m_disabled = TextureRef{file, type};
    dropRenderer(2);
    updateShownImage();
}

void Button::setScale9Enabled(bool enabled) {
    if (enabled == m_scale9) return;
    m_scale9 = enabled;
    dropRenderers();
}

// Without scale-9 the insets are only stored; setScale9Enabled(true) drops the renderers, so the
// new ones pick them up.
void Button::setCapInsets(const Rect& insets) {
    m_capInsets = insets;
    if (m_scale9) dropRenderers();
}

void Button::dropRenderers() {
    for (int i = 0; i < 3; ++i)
        dropRenderer(i);
    updateShownImage();
}

// Callers must follow this with updateShownImage: m_shownRenderer is a raw pointer and may still
// refer to the dropped node until showImage reassigns it.
void Button::dropRenderer(int which) {
    if (m_renderers[which]) removeProtectedChild(m_renderers[which].get());
    m_renderers[which] = nullptr;
    m_made[which] = false;
}

void Button::makeRenderer(int which) {
    const TextureRef* refs[3] = {&m_normal, &m_pressed, &m_disabled};
    m_renderers[which] = makeImageRenderer(*refs[which], m_scale9, m_capInsets);
    // Set even when no renderer came back, so a failed image is not tried again until dropRenderer
    // clears the flag.
    m_made[which] = true;
    if (m_renderers[which]) {
        fitImageRenderer(m_renderers[which].get(), Rect(0, 0, m_contentSize.width, m_contentSize.height));
        addProtectedChild(m_renderers[which].get(), -1);
    }
}

// Only existing renderers are refitted here; later ones take the current size in makeRenderer. A
// 100 x 40 button puts its title at (50, 20).
void Button::onSizeChanged() {
    Widget::onSizeChanged();
    for (auto& r : m_renderers)
        if (r) fitImageRenderer(r.get(), Rect(0, 0, m_contentSize.width, m_contentSize.height));
    if (m_titleLabel) m_titleLabel->setPosition(Vec2(m_contentSize.width / 2, m_contentSize.height / 2));
}

Button::State Button::getState() const {
    // Disabled wins over highlighted.
    if (!m_bright) return State::DISABLED;
    return m_highlighted ? State::PRESSED : State::NORMAL;
}

const TextureRef& Button::getShownTexture() const {
    switch (getState()) {
        case State::PRESSED:
            return m_pressed.empty() ? m_normal : m_pressed;
        case State::DISABLED:
            return m_disabled.empty() ? m_normal : m_disabled;
        default:
            return m_normal;
    }
}

void Button::updateShownImage() {
    m_imagePending = true;
}

// Picks a slot, building its renderer if needed, then hides the others. For example, a pressed
// button with no pressed image goes from slot 1 to 0 before anything is built; if the image is
// named but yields no renderer, slot 1 is tried first, then slot 0.
void Button::showImage() {
    m_imagePending = false;
    const TextureRef* refs[3] = {&m_normal, &m_pressed, &m_disabled};
    const State s = getState();
    int shown = s == State::PRESSED ? 1 : s == State::DISABLED ? 2 : 0;
    if (shown && refs[shown]->empty()) shown = 0;
    if (!m_made[shown]) makeRenderer(shown);
    if (shown && !m_renderers[shown]) {  // the image could not be loaded: the normal one stands in
        shown = 0;
        if (!m_made[0]) makeRenderer(0);
    }
    m_shownRenderer = m_renderers[shown].get();
    for (int i = 0; i < 3; ++i)
        if (m_renderers[i]) m_renderers[i]->setVisible(i == shown);
}

void Button::setTitleText(const std::string& text) {
    m_titleText = text;
    updateTitle();
}

void Button::setTitleFontName(const std::string& name) {
    m_titleFontName = name;
    if (m_titleLabel) {
        // The kind of label may change: rebuilt below with the new font.
        removeProtectedChild(m_titleLabel.get());
        m_titleLabel = nullptr;
    }
    updateTitle();
}

// Without a label the size is just stored, and makeTitle applies it.
void Button::setTitleFontSize(float size) {
    m_titleFontSize = size;
    if (m_titleLabel) {
        if (isTrueTypeFontFile(m_titleFontName))
            m_titleLabel->setTTFFontSize(size);
        else
            m_titleLabel->setSystemFontSize(size);
    }
}

void Button::setTitleColor(const Color3B& color) {
    m_titleColor = color;
    if (!m_titleLabel) return;
    m_titleLabel->setColor(color);
    m_titleLabel->updateDisplayedColor(m_displayedColor);  // keep the button's tint
}

// An existing label is kept even for empty text; without one, only non-empty text requests a
// label.
void Button::updateTitle() {
    if (!m_titleLabel) {
        m_titlePending = !m_titleText.empty();
        return;
    }
    m_titleLabel->setString(m_titleText);
}

// Const so that the const getters can call it; the flags make repeated calls cheap.
void Button::settleParts() const {
    if (m_imagePending) const_cast<Button*>(this)->showImage();
    if (m_titlePending) const_cast<Button*>(this)->makeTitle();
}

void Button::makeTitle() {
    m_titlePending = false;
    m_titleLabel = makeTextLabel(m_titleText, m_titleFontName, m_titleFontSize);
    if (!m_titleLabel) return;
    m_titleLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    m_titleLabel->setColor(m_titleColor);
    m_titleLabel->setPosition(Vec2(m_contentSize.width / 2, m_contentSize.height / 2));
    // Order 1 keeps the title above the images, which are added at -1.
    addProtectedChild(m_titleLabel.get(), 1);
}

}  // namespace ui
}  // namespace engine
