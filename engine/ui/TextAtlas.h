#pragma once

#include "engine/scene/Label.h"
#include "engine/ui/Widget.h"

namespace engine {
namespace ui {

// Text from a character map: an image of equal cells (item width x height) holding consecutive characters
// from the start character. The content size follows the text.
class TextAtlas : public Widget {
  public:
    static TextAtlas* create();
    static TextAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap);
    TextAtlas();
    ~TextAtlas() override;
    const char* getTypeName() const override { return "TextAtlas"; }

    // All at once: the text, the map image, the cell size and (its first character) the start character.
    void setProperty(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    const std::string& getCharMapFile() const { return m_charMapFile; }
    int getItemWidth() const { return m_itemWidth; }
    int getItemHeight() const { return m_itemHeight; }
    int getStartChar() const { return m_startChar; }
    Label* getRenderer() const { return m_label.get(); }

  protected:
    void updateLabel();
    std::string m_text, m_charMapFile;
    int m_itemWidth = 0, m_itemHeight = 0, m_startChar = 0;
    RefPtr<Label> m_label;
};

}  // namespace ui
}  // namespace engine
