#pragma once

#include <vector>

#include "engine/ui/Widget.h"

namespace engine {
namespace ui {

// One run of a rich text: a reference-counted object with a tag, a colour and an opacity.
class RichElement : public Ref {
  public:
    enum class Type { TEXT, IMAGE };
    virtual const char* getTypeName() const = 0;
    Type getType() const { return m_type; }
    int getTag() const { return m_tag; }
    const Color3B& getColor() const { return m_color; }
    uint8_t getOpacity() const { return m_opacity; }

  protected:
    RichElement(Type type, int tag, const Color3B& color, uint8_t opacity)
        : m_type(type), m_tag(tag), m_color(color), m_opacity(opacity) {}
    Type m_type;
    int m_tag;
    Color3B m_color;
    uint8_t m_opacity;
};

// Text in a font (a system font name or a ".ttf" file) and size; no styles, links or effects.
class RichElementText : public RichElement {
  public:
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize);
    const char* getTypeName() const override { return "RichElementText"; }
    const std::string& getText() const { return m_text; }
    const std::string& getFontName() const { return m_fontName; }
    float getFontSize() const { return m_fontSize; }

  private:
    RichElementText(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                    const std::string& fontName, float fontSize)
        : RichElement(Type::TEXT, tag, color, opacity),
          m_text(text),
          m_fontName(fontName),
          m_fontSize(fontSize) {}
    std::string m_text, m_fontName;
    float m_fontSize;
};

// An image file, shown at its own size.
class RichElementImage : public RichElement {
  public:
    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity,
                                    const std::string& filePath);
    const char* getTypeName() const override { return "RichElementImage"; }
    const std::string& getFilePath() const { return m_filePath; }

  private:
    RichElementImage(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath)
        : RichElement(Type::IMAGE, tag, color, opacity), m_filePath(filePath) {}
    std::string m_filePath;
};

// Runs of text and images laid out in lines. With "ignore content adapt with size" on (the default) all
// runs go on one line and the widget takes the line's size; with it off the widget keeps the size it was
// given and wraps lines at its width (at spaces or between CJK characters; a word longer than the line is
// cut between characters; "\n" breaks). Lines are stacked from the top, each as high as its tallest piece,
// pieces sitting on the line's bottom. Layout happens when runs or settings change.
class RichText : public Widget {
  public:
    // One laid-out piece, in node space.
    struct Piece {
        RichElement* element = nullptr;
        std::string text;  // the part of a text run on this line
        Rect rect;
        int line = 0;
        Node* renderer = nullptr;
    };

    static RichText* create();
    RichText();
    ~RichText() override;
    const char* getTypeName() const override { return "RichText"; }

    void pushBackElement(RichElement* element);
    void insertElement(RichElement* element, size_t index);
    void removeElement(size_t index);
    void removeElement(RichElement* element);
    const std::vector<RefPtr<RichElement>>& getElements() const { return m_elements; }

    void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return m_ignoreSize; }
    void setVerticalSpace(float space);
    // Lays the runs out again now.
    void formatText();
    size_t getLineCount() const { return m_lineCount; }
    const std::vector<Piece>& getPieces() const { return m_pieces; }

    void setContentSize(const Size& size) override;

  protected:
    std::vector<RefPtr<RichElement>> m_elements;
    std::vector<Piece> m_pieces;
    size_t m_lineCount = 0;
    bool m_ignoreSize = true;
    float m_verticalSpace = 0;
    Size m_customSize;
    bool m_formatting = false;
};

}  // namespace ui
}  // namespace engine
