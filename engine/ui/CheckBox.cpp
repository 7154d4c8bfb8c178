/*
 * Draws a check box from five optional images, three for the box and two for the cross, and
 * toggles its selection on a click. All the image loaders go through loadTexture, which replaces
 * one slot's renderer and then calls updateShown. That method derives the visible box and cross
 * from the selected, highlighted and bright flags, so code that changes m_selected must call it
 * afterwards. A click enters through releaseUpEvent, which flips the state, updates the images and
 * then notifies the listener.
 */
#include "engine/ui/CheckBox.h"

#include "engine/ui/WidgetRenderers.h"

namespace engine {
namespace ui {

CheckBox* CheckBox::create() {
    return createAutoreleased<CheckBox>();
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& crossDisabled, TextureResType type) {
    CheckBox* c = create();
    if (c) c->loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, crossDisabled, type);
    return c;
}

CheckBox::CheckBox() = default;
CheckBox::~CheckBox() = default;

bool CheckBox::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    return true;
}

void CheckBox::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& crossDisabled, TextureResType type) {
    loadTextureBackGround(backGround, type);
    loadTextureBackGroundSelected(backGroundSelected, type);
    loadTextureFrontCross(cross, type);
    loadTextureBackGroundDisabled(backGroundDisabled, type);
    loadTextureFrontCrossDisabled(crossDisabled, type);
}

void CheckBox::loadTextureBackGround(const std::string& file, TextureResType type) {
    loadTexture(0, file, type);
}
void CheckBox::loadTextureBackGroundSelected(const std::string& file, TextureResType type) {
    loadTexture(1, file, type);
}
void CheckBox::loadTextureBackGroundDisabled(const std::string& file, TextureResType type) {
    loadTexture(2, file, type);
}
void CheckBox::loadTextureFrontCross(const std::string& file, TextureResType type) {
    loadTexture(3, file, type);
}
void CheckBox::loadTextureFrontCrossDisabled(const std::string& file, TextureResType type) {
    loadTexture(4, file, type);
}

// index must be 0 to 4: slots 0 to 2 are box images and slots 3 and 4 are crosses. Other code
// depends on this split.
void CheckBox::loadTexture(int index, const std::string& file, TextureResType type) {
    m_textures[index] = TextureRef{file, type};
    if (m_renderers[index]) removeProtectedChild(m_renderers[index].get());
    m_renderers[index] = makeImageRenderer(m_textures[index], false, Rect::ZERO);
    // The background alone sets the widget's size, and does so before the fit below, so the new
    // renderer is fitted to the new size. A background that reports no size leaves the old size
    // standing.
    if (index == 0) {
        Size natural = textureRefSize(m_textures[0]);
        if (natural.width > 0 || natural.height > 0) Widget::setContentSize(natural);
    }
    if (m_renderers[index]) {
        fitImageRenderer(m_renderers[index].get(), Rect(0, 0, m_contentSize.width, m_contentSize.height));
        // Crosses go at 1 and boxes at -1, so the cross is drawn over the box whatever order the
        // images are loaded in.
        addProtectedChild(m_renderers[index].get(), index >= 3 ? 1 : -1);
    }
    updateShown();
}

void CheckBox::onSizeChanged() {
    Widget::onSizeChanged();
    // All five are fitted, hidden ones included, so updateShown can switch between them by
    // visibility alone.
    for (auto& r : m_renderers)
        if (r) fitImageRenderer(r.get(), Rect(0, 0, m_contentSize.width, m_contentSize.height));
}

void CheckBox::setSelected(bool selected) {
    m_selected = selected;
    updateShown();
}

void CheckBox::releaseUpEvent() {
    // The listener may release the check box, yet the base class call at the end still needs it.
    RefPtr<CheckBox> keep(this);
    m_selected = !m_selected;
    updateShown();
    if (m_eventCallback) {
        // Called through a copy, because a listener that registers another one would otherwise
        // replace the function object while it is running.
        auto cb = m_eventCallback;
        cb(this, m_selected ? EventType::SELECTED : EventType::UNSELECTED);
    }
    Widget::releaseUpEvent();
}

void CheckBox::updateShown() {
    // Box: disabled image when disabled, the selected image while pressed, else the normal one.
    int box = 0;
    // A disabled box with no disabled image stays at 0, even while highlighted, since the pressed
    // image also requires m_bright.
    if (!m_bright && m_renderers[2])
        box = 2;
    else if (m_bright && m_highlighted && m_renderers[1])
        box = 1;
    for (int i = 0; i < 3; ++i)
        if (m_renderers[i]) m_renderers[i]->setVisible(i == box);
    // The disabled cross is used only if it has a renderer; otherwise a disabled, selected box
    // shows the normal cross. An unselected box hides both.
    int cross = (!m_bright && m_renderers[4]) ? 4 : 3;
    for (int i = 3; i < 5; ++i)
        if (m_renderers[i]) m_renderers[i]->setVisible(m_selected && i == cross);
}

}  // namespace ui
}  // namespace engine
