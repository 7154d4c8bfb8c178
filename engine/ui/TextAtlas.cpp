/*
 * Shows text through a character map label kept as a protected child, and sizes the widget to
 * match. setProperty rebuilds the label, while setString only changes its text; both end in
 * updateLabel.
 */
#include "engine/ui/TextAtlas.h"

#include "engine/assets/TextLayout.h"

namespace engine {
namespace ui {

TextAtlas* TextAtlas::create() {
    return createAutoreleased<TextAtlas>();
}

TextAtlas* TextAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap) {
    TextAtlas* t = create();
    if (t) t->setProperty(text, charMapFile, itemWidth, itemHeight, startCharMap);
    return t;
}

TextAtlas::TextAtlas() = default;
TextAtlas::~TextAtlas() = default;

void TextAtlas::setProperty(const std::string& text, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap) {
    m_text = text;
    m_charMapFile = charMapFile;
    m_itemWidth = itemWidth;
    m_itemHeight = itemHeight;
    // Only the first code point counts, so "0" gives 48; an empty string gives 0.
    auto cps = utf8ToCodepoints(startCharMap);
    m_startChar = cps.empty() ? 0 : int(cps[0]);
    // The map, cell size and start character are fixed when a label is created, so the old one is
    // removed and replaced.
    if (m_label) removeProtectedChild(m_label.get());
    m_label = Label::createWithCharMap(charMapFile, itemWidth, itemHeight, m_startChar);
    if (m_label) {
        m_label->setAnchorPoint(Vec2::ZERO);
        addProtectedChild(m_label.get());
    }
    updateLabel();
}

void TextAtlas::setString(const std::string& text) {
    m_text = text;
    updateLabel();
}

// Without a label the width counts code points, not bytes: four characters in cells 12 wide give
// 48.
void TextAtlas::updateLabel() {
    if (m_label) {
        m_label->setString(m_text);
        setContentSize(m_label->getContentSize());
    } else {
        // No image: still as large as the cells would be.
        setContentSize(
            Size(float(m_itemWidth) * float(utf8ToCodepoints(m_text).size()), float(m_itemHeight)));
    }
}

}  // namespace ui
}  // namespace engine
