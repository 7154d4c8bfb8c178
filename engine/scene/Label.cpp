/*
 * Lays out text for four kinds of font and keeps the result as a list of positioned glyphs. A
 * factory stores the font, text and options, then runs a layout; setters that affect the current
 * kind run it again. Each layout wraps its font in a small measuring adapter, passes that to the
 * shared TextLayout, and converts the returned pen positions into glyphs. The same pass updates
 * the line height, line count and content size, so these agree with the glyph list.
 */
#include "engine/scene/Label.h"

#include <algorithm>

#include "engine/assets/FontCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {

// Measures outline fonts through the font cache. The face is looked up per character, because one
// the label's face cannot supply may come from another face.
struct OutlineMeasure : GlyphMeasure {
    FontCache* fonts;
    int face;
    float size;
    OutlineMeasure(FontCache* f, int face_, float size_) : fonts(f), face(face_), size(size_) {}
    float advance(uint32_t cp) override {
        return fonts->getAdvance(fonts->faceForCodepoint(face, cp), cp, size);
    }
    float kerning(uint32_t a, uint32_t b) override {
        int fa = fonts->faceForCodepoint(face, a);
        // Kerning pairs belong to a single face, so two characters drawn from different faces get
        // none.
        return fa == fonts->faceForCodepoint(face, b) ? fonts->getKerning(fa, a, b, size) : 0;
    }
};

// Measures with the bitmap font's own integer metrics. The font pointer is borrowed; the label's
// reference keeps the font alive during the layout.
struct BitmapMeasure : GlyphMeasure {
    const BMFont* font;
    explicit BitmapMeasure(const BMFont* f) : font(f) {}
    float advance(uint32_t cp) override {
        const BMFontChar* c = font->getChar(cp);
        if (c) return float(c->xadvance);
        // Fonts without a space glyph still separate words.
        return cp == ' ' ? float(font->getLineHeight()) / 4 : 0;
    }
    float kerning(uint32_t a, uint32_t b) override { return float(font->getKerning(a, b)); }
};

// Gives each character one cell of width, even one outside the map, so skipped characters leave a
// gap.
struct CellMeasure : GlyphMeasure {
    float width;
    explicit CellMeasure(float w) : width(w) {}
    float advance(uint32_t) override { return width; }
};

// Runs the setup on a new label and hands it to autorelease on success. A failed label is deleted
// before that and null is returned. The setup runs at once, so its lambdas can capture the
// caller's arguments by reference.
template <typename F>
Label* make(F&& init) {
    auto* l = new Label();
    if (!init(l)) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

}  // namespace

Label::Label() {
    m_anchorPoint = Vec2(0.5f, 0.5f);
}
Label::~Label() = default;

Label* Label::create() {
    return make([](Label* l) {
        // Laying out empty text still sets the face and line height from the default font.
        l->relayout();
        return true;
    });
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    return make([&](Label* l) {
        l->m_type = Type::SYSTEM_FONT;
        l->m_fontName = font;
        l->m_fontSize = fontSize;
        l->m_dimensions = dimensions;
        l->m_hAlign = hAlign;
        l->m_vAlign = vAlign;
        l->m_text = text;
        l->m_codepoints = utf8ToCodepoints(text);
        l->relayout();
        return true;
    });
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    return make([&](Label* l) {
        l->m_type = Type::TTF;
        l->m_fontFile = fontFile;
        // The face is resolved once here and kept, whereas a system font is looked up again at
        // each layout.
        l->m_face =
            FontCache::getInstance()->faceForPath(FontCache::getInstance()->resolveFontFile(fontFile));
        l->m_fontSize = fontSize;
        l->m_dimensions = dimensions;
        l->m_hAlign = hAlign;
        l->m_vAlign = vAlign;
        l->m_text = text;
        l->m_codepoints = utf8ToCodepoints(text);
        l->relayout();
        return true;
    });
}

bool Label::isTTFReadable(const std::string& fontFile) {
    if (fontFile.empty()) return false;
    const std::string full = FileUtils::getInstance()->fullPathForFilename(fontFile);
    // Looks the file up directly instead of through resolveFontFile as createWithTTF does, so a
    // substitute font cannot count as success.
    return !full.empty() && FontCache::getInstance()->faceForPath(full) >= 0;
}

Label* Label::createWithBMFont(const std::string& fntFile, const std::string& text, TextHAlignment hAlign,
                               int maxLineWidth, const Vec2& imageOffset) {
    BMFont* font = BMFont::getOrLoad(fntFile);
    if (!font) return nullptr;
    return make([&](Label* l) {
        l->m_type = Type::BMFONT;
        l->m_fontFile = fntFile;
        l->m_bmfont = font;
        l->m_hAlign = hAlign;
        // A negative width becomes 0, which stands for no limit.
        l->m_maxLineWidth = float(std::max(0, maxLineWidth));
        l->m_imageOffset = imageOffset;
        l->m_text = text;
        l->m_codepoints = utf8ToCodepoints(text);
        l->relayout();
        return true;
    });
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                int startCharMap) {
    Texture2D* tex = TextureCache::getInstance()->addImage(charMapFile);
    if (!tex) return nullptr;
    Label* l = createWithCharMap(tex, itemWidth, itemHeight, startCharMap);
    // The texture overload does not know the file name, so it is recorded afterwards.
    if (l) l->m_fontFile = charMapFile;
    return l;
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    // The cell sizes are divisors in layoutCharMap, so zero must be refused here.
    if (!texture || itemWidth <= 0 || itemHeight <= 0) return nullptr;
    return make([&](Label* l) {
        l->m_type = Type::CHARMAP;
        l->m_charMapTexture = texture;
        l->m_itemWidth = itemWidth;
        l->m_itemHeight = itemHeight;
        l->m_startChar = startCharMap;
        l->relayout();
        return true;
    });
}

void Label::setString(const std::string& text) {
    // Unchanged text skips the layout only if it produced glyphs; with an empty glyph list it is
    // laid out again.
    if (text == m_text && !m_glyphs.empty()) return;
    m_text = text;
    m_codepoints = utf8ToCodepoints(text);
    relayout();
}

void Label::setSystemFontName(const std::string& name) {
    if (name == m_fontName) return;
    m_fontName = name;
    if (m_type == Type::SYSTEM_FONT) relayout();
}

void Label::setSystemFontSize(float size) {
    m_fontSize = size;
    if (m_type == Type::SYSTEM_FONT) relayout();
}

void Label::setTTFFontSize(float size) {
    m_fontSize = size;
    if (m_type == Type::TTF) relayout();
}

void Label::setDimensions(float width, float height) {
    // Negative sizes become 0, meaning no box on that axis.
    m_dimensions = Size(std::max(0.f, width), std::max(0.f, height));
    relayout();
}

void Label::setMaxLineWidth(float width) {
    m_maxLineWidth = std::max(0.f, width);
    relayout();
}

void Label::setHorizontalAlignment(TextHAlignment h) {
    m_hAlign = h;
    relayout();
}

void Label::setVerticalAlignment(TextVAlignment v) {
    m_vAlign = v;
    relayout();
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    m_hAlign = h;
    m_vAlign = v;
    relayout();
}

// Outline kinds have no page image and return null. A character map has just page 0.
Texture2D* Label::getTexture(int page) const {
    if (m_type == Type::CHARMAP) return page == 0 ? m_charMapTexture.get() : nullptr;
    if (m_type == Type::BMFONT && m_bmfont) return m_bmfont->getPageTexture(page);
    return nullptr;
}

void Label::relayout() {
    // The layout methods append to the list, so it is emptied first. One that returns early for
    // want of a font or texture therefore leaves no old glyphs behind.
    m_glyphs.clear();
    switch (m_type) {
        case Type::SYSTEM_FONT:
        case Type::TTF:
            layoutOutline();
            break;
        case Type::BMFONT:
            layoutBitmap();
            break;
        case Type::CHARMAP:
            layoutCharMap();
            break;
    }
}

void Label::layoutOutline() {
    FontCache* fonts = FontCache::getInstance();
    // Resolved at each layout so that a changed font name takes effect.
    if (m_type == Type::SYSTEM_FONT) m_face = fonts->systemFontFace(m_fontName);
    FontMetrics metrics = fonts->getMetrics(m_face, m_fontSize);
    m_lineHeight = metrics.lineHeight;
    OutlineMeasure measure(fonts, m_face, m_fontSize);
    // The box width takes precedence over the line limit: a box of 200 with a limit of 100 wraps
    // at 200, and a box of 0 wraps at 100.
    float wrap = m_dimensions.width > 0 ? m_dimensions.width : m_maxLineWidth;
    TextLayout layout = TextLayout::layout(m_codepoints, measure, metrics.lineHeight, metrics.ascender, wrap,
                                           m_dimensions, m_hAlign, m_vAlign);
    m_lineCount = layout.lines.size();
    m_glyphs.reserve(layout.glyphs.size());
    for (auto& g : layout.glyphs) {
        Glyph out;
        out.codepoint = g.codepoint;
        out.pen = g.pen;
        // Must be the same lookup as in OutlineMeasure, so the glyph is drawn from the face that
        // supplied its width.
        out.face = fonts->faceForCodepoint(m_face, g.codepoint);
        m_glyphs.push_back(out);
    }
    setContentSize(layout.size);
}

void Label::layoutBitmap() {
    if (!m_bmfont) return;
    BitmapMeasure measure(m_bmfont.get());
    float lineHeight = float(m_bmfont->getLineHeight());
    m_lineHeight = lineHeight;
    float base = float(m_bmfont->getBase());
    TextLayout layout = TextLayout::layout(m_codepoints, measure, lineHeight, base, m_maxLineWidth,
                                           m_dimensions, m_hAlign, m_vAlign);
    m_lineCount = layout.lines.size();
    for (auto& g : layout.glyphs) {
        const BMFontChar* c = m_bmfont->getChar(g.codepoint);
        if (!c) continue;
        Glyph out;
        out.codepoint = g.codepoint;
        out.pen = g.pen;
        out.page = c->page;
        out.source = c->rect;
        // yoffset runs down from the top of the line, which is `base` above the baseline.
        float top = g.pen.y + base - float(c->yoffset) + m_imageOffset.y;
        // The y axis points up, so the rect starts at the glyph's bottom edge. With pen y 20, base
        // 26, yoffset 6 and no image offset, the top is 40; a glyph 18 high then starts at y 22.
        out.dest = Rect(g.pen.x + float(c->xoffset) + m_imageOffset.x, top - c->rect.size.height,
                        c->rect.size.width, c->rect.size.height);
        m_glyphs.push_back(out);
    }
    setContentSize(layout.size);
}

void Label::layoutCharMap() {
    if (!m_charMapTexture) return;
    CellMeasure measure{float(m_itemWidth)};
    m_lineHeight = float(m_itemHeight);
    // The wrap width and box are passed as zero, so the label's dimensions and maximum line width
    // have no effect on this kind. The cell height serves as both line height and ascender, which
    // puts the cell's bottom edge on the baseline.
    TextLayout layout = TextLayout::layout(m_codepoints, measure, float(m_itemHeight), float(m_itemHeight), 0,
                                           Size::ZERO, m_hAlign, TextVAlignment::TOP);
    m_lineCount = layout.lines.size();
    // Integer division leaves out a partial cell at the right or bottom edge. The minimum of 1
    // keeps the divisions by columns below valid for an image narrower than a cell.
    int columns = std::max(1, m_charMapTexture->getPixelsWide() / m_itemWidth);
    int rows = std::max(1, m_charMapTexture->getPixelsHigh() / m_itemHeight);
    for (auto& g : layout.glyphs) {
        // Signed arithmetic makes a character before the first cell negative instead of wrapping
        // to a huge index.
        long index = long(g.codepoint) - long(m_startChar);
        if (index < 0 || index >= long(columns) * rows) continue;  // not in the map: a blank cell
        Glyph out;
        out.codepoint = g.codepoint;
        out.pen = g.pen;
        // For start character 48, '7' (55) has index 7. With 4 columns that is column 3, row 1, so
        // cells of 16 x 20 give a source origin of (48, 20).
        out.source = Rect(float(index % columns * m_itemWidth), float(index / columns * m_itemHeight),
                          float(m_itemWidth), float(m_itemHeight));
        out.dest = Rect(g.pen.x, g.pen.y, float(m_itemWidth), float(m_itemHeight));
        m_glyphs.push_back(out);
    }
    setContentSize(layout.size);
}

}  // namespace engine
