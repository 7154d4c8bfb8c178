#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/BMFont.h"
#include "engine/assets/TextLayout.h"
#include "engine/assets/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

// Text. Four kinds: a system font (a font name, resolved to an installed font that draws Chinese), a
// TrueType font file, a bitmap font (".fnt") and a character map (an image of equal cells).
// The content size is the laid-out text's: with dimensions (a text box), the width is the box width and the
// text wraps at it; the height is the box height, or the text's height when the box height is 0. With a max
// line width (TrueType and bitmap fonts) the text wraps there. Measuring never rasterises; the renderer gets
// glyph positions from getGlyphs() and bitmaps from FontCache::rasterize(getFontFace(), codepoint,
// getRenderFontSize()) or, for bitmap kinds, the source rects in getTexture(page).
// The text is laid out when first asked for what the layout gives (the content size, the glyphs, the line
// and code point counts, the face), not at each setter: a label built and then styled attribute by
// attribute (a layout being read) is laid out once, and only if it is measured or drawn.
class Label : public Node {
  public:
    enum class Type { SYSTEM_FONT, TTF, BMFONT, CHARMAP };

    // One glyph for the renderer. Outline fonts: `pen` is the pen position on the baseline in node space.
    // Bitmap kinds: `dest` is the cell or glyph rect in node space (y up) and `source` the rect in the page
    // image (pixels, y down).
    struct Glyph {
        uint32_t codepoint = 0;
        Vec2 pen;
        Rect dest;
        Rect source;
        int page = 0;
        int face = -1;
    };

    // Empty system-font label ("arial", 12).
    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlign = TextHAlignment::LEFT,
                                       TextVAlignment vAlign = TextVAlignment::TOP);
    // A missing font file falls back to the default system font (logged); never null. Callers for which a
    // missing font means no label ask isTTFReadable first.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlign = TextHAlignment::LEFT,
                                TextVAlignment vAlign = TextVAlignment::TOP);
    // True when `fontFile` (looked up in the search paths) is a font file that can be read.
    static bool isTTFReadable(const std::string& fontFile);
    // Null when the descriptor cannot load.
    static Label* createWithBMFont(const std::string& fntFile, const std::string& text,
                                   TextHAlignment hAlign = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    // Cells of itemWidth x itemHeight, read left to right, top to bottom; the first cell holds the character
    // startCharMap. Null when the image cannot load or a cell size is not positive.
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                    int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    Label();
    ~Label() override;
    const char* getTypeName() const override { return "Label"; }
    bool isDrawable() const override {
        settle();
        return m_glyphs && !m_glyphs->empty();
    }
    void recordDraw(DrawRecorder& recorder, const DrawState& state) override;
    Type getLabelType() const { return m_type; }

    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    // Number of code points in the string.
    size_t getStringLength() const {
        settle();
        return m_length;
    }
    int getStringNumLines() const {
        settle();
        return int(m_lineCount);
    }

    // System font.
    void setSystemFontName(const std::string& name);
    const std::string& getSystemFontName() const { return m_fontName; }
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return m_fontSize; }
    // TrueType: the font file as given and the size.
    const std::string& getTTFFontFile() const { return m_fontFile; }
    void setTTFFontSize(float size);
    float getTTFFontSize() const { return m_fontSize; }
    // Bitmap font.
    const std::string& getBMFontFilePath() const { return m_fontFile; }
    BMFont* getBMFont() const { return m_bmfont.get(); }
    const Vec2& getImageOffset() const { return m_imageOffset; }
    // Character map.
    int getItemWidth() const { return m_itemWidth; }
    int getItemHeight() const { return m_itemHeight; }
    int getStartCharMap() const { return m_startChar; }

    // Text box; (0, 0) means none.
    void setDimensions(float width, float height);
    Size getDimensions() const { return m_dimensions; }
    void setWidth(float width) { setDimensions(width, m_dimensions.height); }
    void setHeight(float height) { setDimensions(m_dimensions.width, height); }
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return m_maxLineWidth; }
    void setHorizontalAlignment(TextHAlignment h);
    TextHAlignment getHorizontalAlignment() const { return m_hAlign; }
    void setVerticalAlignment(TextVAlignment v);
    TextVAlignment getVerticalAlignment() const { return m_vAlign; }
    void setAlignment(TextHAlignment h, TextVAlignment v);
    float getLineHeight() const {
        settle();
        return m_lineHeight;
    }

    // Text colour for outline fonts (multiplied by the node colour and opacity when drawn).
    void setTextColor(const Color4B& color) { m_textColor = color; }
    const Color4B& getTextColor() const { return m_textColor; }

    // For the renderer.
    const std::vector<Glyph>& getGlyphs() const;
    // Outline fonts: the face id in FontCache and the size to rasterise at.
    int getFontFace() const {
        settle();
        return m_face;
    }
    float getRenderFontSize() const { return m_fontSize; }
    // Bitmap kinds: the page image (charmap: page 0).
    Texture2D* getTexture(int page = 0) const;

    // An explicit size holds until the text or its style changes again, as if the layout had come first.
    void setContentSize(const Size& size) override;

  protected:
    void settleContent() const override;

  private:
    // Marks the layout out of date; settle() lays it out when something asks.
    void relayout() { m_contentPending = true; }
    void settle() const {
        if (m_contentPending) settleContent();
    }
    void layoutNow();
    // Each lays out the text's code points (decoded by relayout into a buffer all labels share).
    void layoutOutline(const std::vector<uint32_t>& text);
    void layoutBitmap(const std::vector<uint32_t>& text);
    void layoutCharMap(const std::vector<uint32_t>& text);

    Type m_type = Type::SYSTEM_FONT;
    std::string m_text;
    size_t m_length = 0;  // code points in m_text
    std::string m_fontName = "arial";
    std::string m_fontFile;
    float m_fontSize = 12;
    int m_face = -1;
    Size m_dimensions;
    float m_maxLineWidth = 0;
    TextHAlignment m_hAlign = TextHAlignment::LEFT;
    TextVAlignment m_vAlign = TextVAlignment::TOP;
    float m_lineHeight = 0;
    size_t m_lineCount = 0;
    Color4B m_textColor = Color4B::WHITE;
    RefPtr<BMFont> m_bmfont;
    Vec2 m_imageOffset;
    RefPtr<Texture2D> m_charMapTexture;
    int m_itemWidth = 0, m_itemHeight = 0, m_startChar = 0;
    // Never changed once made: labels laid out alike share one list (see layoutOutline).
    std::shared_ptr<const std::vector<Glyph>> m_glyphs;
};

}  // namespace engine
