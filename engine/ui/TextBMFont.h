#pragma once

#include "engine/scene/Label.h"
#include "engine/ui/Widget.h"

namespace engine {
namespace ui {

// Text in a bitmap font (".fnt"). The content size follows the text; without a loadable font the widget
// keeps its text and shows nothing.
class TextBMFont : public Widget {
  public:
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& fntFile);
    TextBMFont();
    ~TextBMFont() override;
    const char* getTypeName() const override { return "TextBMFont"; }

    void setFntFile(const std::string& fntFile);
    const std::string& getFntFile() const { return m_fntFile; }
    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    Label* getRenderer() const { return m_label.get(); }

  protected:
    void updateLabel();
    std::string m_fntFile;
    std::string m_text;
    RefPtr<Label> m_label;
};

}  // namespace ui
}  // namespace engine
