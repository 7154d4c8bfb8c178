/*
 * Shows text through a bitmap font label that is rebuilt when the font changes and otherwise only
 * given new text.
 */
#include "engine/ui/TextBMFont.h"

namespace engine {
namespace ui {

TextBMFont* TextBMFont::create() {
    return createAutoreleased<TextBMFont>();
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& fntFile) {
    TextBMFont* t = create();
    if (t) {
        t->setFntFile(fntFile);
        t->setString(text);
    }
    return t;
}

TextBMFont::TextBMFont() = default;
TextBMFont::~TextBMFont() = default;

void TextBMFont::setFntFile(const std::string& fntFile) {
    m_fntFile = fntFile;
    if (m_label) removeProtectedChild(m_label.get());
    // An empty file name means no label. The text is kept in m_text, so font and text can be set
    // in either order.
    m_label = fntFile.empty() ? nullptr : Label::createWithBMFont(fntFile, m_text);
    if (m_label) {
        m_label->setAnchorPoint(Vec2::ZERO);
        addProtectedChild(m_label.get());
    }
    updateLabel();
}

void TextBMFont::setString(const std::string& text) {
    m_text = text;
    updateLabel();
}

void TextBMFont::updateLabel() {
    // Without a label the widget keeps its last content size.
    if (!m_label) return;
    m_label->setString(m_text);
    setContentSize(m_label->getContentSize());
}

}  // namespace ui
}  // namespace engine
