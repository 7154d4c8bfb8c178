/*
 * Lays out label text lazily. Setters store a value and mark the layout out of date where it
 * matters; the first question about size, glyphs or counts reaches layoutNow(), which decodes the
 * UTF-8 text and picks the layout for the label's type. That layout gives TextLayout a measure for
 * its kind of font, turns the placed glyphs into a list for the renderer and sets the node's
 * content size. Labels on one thread share the scratch buffers and a memo of finished outline
 * layouts, so a layout must copy out what it keeps.
 */
#include "engine/scene/Label.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/assets/FontCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {

// Measures each code point in the face that supplies it, which may be a fallback rather than the
// label's own face. When the face has no ASCII table, measureWord() goes through advance() and
// kerning() for every character.
struct OutlineMeasure : GlyphMeasure {
    FontCache* fonts;
    int face;
    float size;
    const FontCache::AsciiTable* ascii;
    OutlineMeasure(FontCache* f, int face_, float size_)
        : fonts(f), face(face_), size(size_), ascii(f->asciiTable(face_)) {}
    float advance(uint32_t cp) override {
        return fonts->getAdvance(fonts->faceForCodepoint(face, cp), cp, size);
    }
    // Kerning pairs belong to one font, so two characters drawn from different faces get none.
    float kerning(uint32_t a, uint32_t b) override {
        int fa = fonts->faceForCodepoint(face, a);
        return fa == fonts->faceForCodepoint(face, b) ? fonts->getKerning(fa, a, b, size) : 0;
    }
    // Latin text from the face's table: the same values as advance() and kerning(), computed the same way
    // (units * size / units per em), and no kerning lookup for a face without kerning.
    void measureWord(const uint32_t* text, size_t n, float* advances, float* kerns) override {
        for (size_t k = 0; k < n; ++k) {
            uint32_t cp = text[k];
            // The previous character must be ASCII too, because the kerning step below uses it as
            // an index into the table.
            if (!ascii || cp >= 128 || (k > 0 && text[k - 1] >= 128)) {
                advances[k] = advance(cp);
                if (k > 0) kerns[k] = kerning(text[k - 1], cp);
                continue;
            }
            const FontCache::AsciiGlyph& g = ascii->glyphs[cp];
            // Font units scale by size over units per em: 1024 units at size 12 with 2048 units
            // per em give 6. The face test comes first, so a glyph without a face gives 0 and
            // skips the division.
            advances[k] = g.face < 0 || size <= 0 ? 0 : g.advanceUnits * size / g.unitsPerEm;
            // kerns[k] is the adjustment between characters k - 1 and k, so kerns[0] is left
            // unwritten.
            if (k == 0) continue;
            const FontCache::AsciiGlyph& before = ascii->glyphs[text[k - 1]];
            kerns[k] =
                before.face == g.face && g.kerns ? fonts->getKerning(g.face, text[k - 1], cp, size) : 0;
        }
    }
};

struct BitmapMeasure : GlyphMeasure {
    const BMFont* font;
    explicit BitmapMeasure(const BMFont* f) : font(f) {}
    float advance(uint32_t cp) override {
        const BMFontChar* c = font->getChar(cp);
        // A character the font lacks takes no width, and layoutBitmap() draws nothing for it. The
        // space is the exception: with a line height of 32 it advances 8.
        if (c) return float(c->xadvance);
        // Fonts without a space glyph still separate words.
        return cp == ' ' ? float(font->getLineHeight()) / 4 : 0;
    }
    float kerning(uint32_t a, uint32_t b) override { return float(font->getKerning(a, b)); }
};

// Gives every code point the same width, even one outside the map, so a missing character leaves a
// gap and the ones after it keep their columns.
struct CellMeasure : GlyphMeasure {
    float width;
    explicit CellMeasure(float w) : width(w) {}
    float advance(uint32_t) override { return width; }
};

// One layout buffer and one code point buffer for every label: laying out allocates nothing once they
// have grown.
TextLayout& scratchLayout() {
    // The next layout on this thread overwrites this buffer, so nothing may hold a reference into
    // it after its own layout ends.
    thread_local TextLayout layout;
    return layout;
}

// A glyph list for n glyphs; none (no allocation) for an empty text.
std::shared_ptr<std::vector<Label::Glyph>> newGlyphList(size_t n) {
    if (n == 0) return nullptr;
    auto list = std::make_shared<std::vector<Label::Glyph>>();
    list->reserve(n);
    return list;
}

std::vector<uint32_t>& scratchCodepoints() {
    thread_local std::vector<uint32_t> codepoints;
    return codepoints;
}

// Outline texts laid out lately, by everything their layout depends on (face, size, wrap width, box,
// alignment and the code points): a screen shows the same words on many labels (button titles, seat names)
// and each would otherwise be measured and placed again. A hit copies the finished glyphs, so every label
// ends exactly as if it had laid itself out. Faces never change once opened, so entries stay true.
class OutlineLayoutMemo {
  public:
    struct Key {
        int face = -1;
        uint32_t size = 0, wrap = 0, boxWidth = 0, boxHeight = 0;  // float bit patterns: exact matches only
        TextHAlignment h = TextHAlignment::LEFT;
        TextVAlignment v = TextVAlignment::TOP;
        bool operator==(const Key& o) const {
            return face == o.face && size == o.size && wrap == o.wrap && boxWidth == o.boxWidth &&
                   boxHeight == o.boxHeight && h == o.h && v == o.v;
        }
    };
    // The glyph list is shared with the labels that use it, not copied. Refilling an entry drops
    // just the memo's reference, so labels holding the old list keep it intact.
    struct Entry {
        uint64_t lastUse = 0;  // 0: empty
        Key key;
        std::vector<uint32_t> text;
        std::shared_ptr<const std::vector<Label::Glyph>> glyphs;
        size_t lineCount = 0;
        Size size;
    };
    static constexpr size_t kNoSet = SIZE_MAX;

    static Key keyOf(int face, float size, float wrap, const Size& box, TextHAlignment h, TextVAlignment v) {
        Key k;
        k.face = face;
        k.size = bits(size);
        k.wrap = bits(wrap);
        k.boxWidth = bits(box.width);
        k.boxHeight = bits(box.height);
        k.h = h;
        k.v = v;
        return k;
    }
    // The set a text belongs to; kNoSet when the text is too long to be worth remembering.
    static size_t setOf(const Key& key, const std::vector<uint32_t>& text) {
        // A text of 64 code points is remembered, one of 65 is not. find() and victim() both
        // answer null for kNoSet, so the caller needs no length check of its own.
        if (text.size() > kMaxText) return kNoSet;
        // FNV-1a steps, taken over whole 32-bit words instead of bytes. A collision merely puts
        // two texts in the same set, since find() compares the full key and text.
        uint32_t hash = 2166136261u;
        auto mix = [&](uint32_t x) { hash = (hash ^ x) * 16777619u; };
        mix(uint32_t(key.face));
        mix(key.size);
        mix(key.wrap);
        mix(key.boxWidth);
        mix(key.boxHeight);
        mix(uint32_t(key.h) << 4 | uint32_t(key.v));
        for (uint32_t cp : text)
            mix(cp);
        return hash % kSets;
    }
    const Entry* find(size_t set, const Key& key, const std::vector<uint32_t>& text) {
        if (set == kNoSet) return nullptr;
        // The lastUse test keeps blank entries from matching: a blank one holds a default key and
        // no text, which could equal a real key for an empty string.
        for (Entry& e : m_sets[set])
            if (e.lastUse && e.key == key && e.text == text) {
                // Stamping the hit is what keeps repeated words from becoming the set's oldest
                // entry.
                e.lastUse = ++m_clock;
                return &e;
            }
        return nullptr;
    }
    // The way to fill with a new layout: the least recently used, so that one-off texts (a table's own
    // number) do not push out the words every row repeats.
    Entry* victim(size_t set) {
        if (set == kNoSet) return nullptr;
        // Empty entries have lastUse 0 and the clock starts handing out stamps at 1, so free
        // places go first. With stamps 7, 3, 0 and 9 the third entry is taken.
        Entry* oldest = &m_sets[set][0];
        for (Entry& e : m_sets[set])
            if (e.lastUse < oldest->lastUse) oldest = &e;
        // The entry counts as in use from here on while it still holds its old contents, so the
        // caller must fill in every field before the next find().
        oldest->lastUse = ++m_clock;
        return oldest;
    }

  private:
    static constexpr size_t kSets = 31;  // prime: the hash's low bits alone would cluster
    static constexpr size_t kWays = 4;
    static constexpr size_t kMaxText = 64;
    // Copies the bits, as a pointer cast would break the aliasing rules. 0.0f and -0.0f compare
    // equal but differ in bits, so such keys miss and the text is simply laid out again.
    static uint32_t bits(float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    }
    // At most 31 * 4 = 124 layouts are kept for each thread.
    Entry m_sets[kSets][kWays];
    uint64_t m_clock = 0;
};

OutlineLayoutMemo& outlineLayouts() {
    thread_local OutlineLayoutMemo memo;
    return memo;
}

// Creates a label and lets init fill it in. The callers pass lambdas written inside Label's own
// functions, which is how private members can be set from here. The result is autoreleased, so a
// caller that wants to keep it must retain it or add it to a parent.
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
        l->relayout();
        return true;
    });
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    return make([&](Label* l) {
        l->m_type = Type::TTF;
        l->m_fontFile = fontFile;
        // The face is looked up once here, as the font file has no setter. A system font's face is
        // looked up at each layout instead, because its name can change.
        l->m_face =
            FontCache::getInstance()->faceForPath(FontCache::getInstance()->resolveFontFile(fontFile));
        l->m_fontSize = fontSize;
        l->m_dimensions = dimensions;
        l->m_hAlign = hAlign;
        l->m_vAlign = vAlign;
        l->m_text = text;
        l->relayout();
        return true;
    });
}

bool Label::isTTFReadable(const std::string& fontFile) {
    if (fontFile.empty()) return false;
    // A missing file must give false here, so the path is looked up directly and an empty result
    // ends the test, instead of ending in the fallback font that createWithTTF() would use.
    const std::string full = FileUtils::getInstance()->fullPathForFilename(fontFile);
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
        // 0 stands for no wrapping, and negative widths are brought to it.
        l->m_maxLineWidth = float(std::max(0, maxLineWidth));
        l->m_imageOffset = imageOffset;
        l->m_text = text;
        l->relayout();
        return true;
    });
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                int startCharMap) {
    Texture2D* tex = TextureCache::getInstance()->addImage(charMapFile);
    if (!tex) return nullptr;
    Label* l = createWithCharMap(tex, itemWidth, itemHeight, startCharMap);
    // The texture overload knows no path, so it is recorded afterwards. The layout does not depend
    // on it.
    if (l) l->m_fontFile = charMapFile;
    return l;
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    // layoutCharMap() divides by both cell sizes. They have no setters, so this check holds for
    // the label's whole life.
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

// In the test below, the pending flag is read before isDrawable(), which would settle the label.
// Setting the same text while a layout is pending therefore returns without forcing that layout.
void Label::setString(const std::string& text) {
    // The same text again changes nothing, unless the label has nothing to draw (laid out again then).
    if (text == m_text && (m_contentPending || isDrawable())) return;
    m_text = text;
    relayout();
}

void Label::setSystemFontName(const std::string& name) {
    if (name == m_fontName) return;
    m_fontName = name;
    // The name is stored for any type, but it affects the layout of system font labels alone.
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

// Needs no settling: the images belong to the font or the character map, which are fixed at
// creation.
Texture2D* Label::getTexture(int page) const {
    if (m_type == Type::CHARMAP) return page == 0 ? m_charMapTexture.get() : nullptr;
    if (m_type == Type::BMFONT && m_bmfont) return m_bmfont->getPageTexture(page);
    return nullptr;
}

// The reference is good until the label is laid out again, which replaces the list. Do not hold it
// across a setter.
const std::vector<Label::Glyph>& Label::getGlyphs() const {
    static const std::vector<Glyph> none;
    settle();
    return m_glyphs ? *m_glyphs : none;
}

void Label::setContentSize(const Size& size) {
    // A pending layout would otherwise run at the next question and overwrite the size given here.
    settle();
    Node::setContentSize(size);
}

void Label::settleContent() const {
    // Laying out is what a const question about the layout waits for; the label is never const itself.
    const_cast<Label*>(this)->layoutNow();
}

void Label::layoutNow() {
    // Cleared before the work starts, so a question asked of the label meanwhile does not start a
    // second layout over the same shared buffers.
    m_contentPending = false;
    // Dropped first, so a layout that returns early leaves the label with nothing to draw.
    m_glyphs = nullptr;
    std::vector<uint32_t>& text = scratchCodepoints();
    utf8ToCodepoints(m_text, text);
    // Counts code points, not bytes: "A中" is 4 bytes long but counts 2.
    m_length = text.size();
    switch (m_type) {
        case Type::SYSTEM_FONT:
        case Type::TTF:
            layoutOutline(text);
            break;
        case Type::BMFONT:
            layoutBitmap(text);
            break;
        case Type::CHARMAP:
            layoutCharMap(text);
            break;
    }
}

void Label::layoutOutline(const std::vector<uint32_t>& text) {
    FontCache* fonts = FontCache::getInstance();
    if (m_type == Type::SYSTEM_FONT) m_face = fonts->systemFontFace(m_fontName);
    // Read before the memo is asked, because an entry does not hold the line height and a hit
    // needs it too.
    FontMetrics metrics = fonts->getMetrics(m_face, m_fontSize);
    m_lineHeight = metrics.lineHeight;
    // The box width wins over the maximum line width: a box of 300 with a maximum of 200 wraps at
    // 300, and a box width of 0 wraps at 200.
    float wrap = m_dimensions.width > 0 ? m_dimensions.width : m_maxLineWidth;
    // Whatever changes glyph positions or the size must be in this key, or labels would take each
    // other's layouts. The text colour is left out because glyphs do not carry it.
    const OutlineLayoutMemo::Key key =
        OutlineLayoutMemo::keyOf(m_face, m_fontSize, wrap, m_dimensions, m_hAlign, m_vAlign);
    OutlineLayoutMemo& memo = outlineLayouts();
    const size_t set = OutlineLayoutMemo::setOf(key, text);
    if (const OutlineLayoutMemo::Entry* hit = memo.find(set, key, text)) {
        m_lineCount = hit->lineCount;
        m_glyphs = hit->glyphs;
        Node::setContentSize(hit->size);
        return;
    }
    OutlineMeasure measure(fonts, m_face, m_fontSize);
    TextLayout& layout = scratchLayout();
    TextLayout::layout(layout, text, measure, metrics.lineHeight, metrics.ascender, wrap, m_dimensions,
                       m_hAlign, m_vAlign);
    m_lineCount = layout.lines.size();
    auto glyphs = newGlyphList(layout.glyphs.size());
    for (auto& g : layout.glyphs) {
        Glyph out;
        out.codepoint = g.codepoint;
        out.pen = g.pen;
        // The renderer rasterises each glyph from its own face, so the fallback choice is recorded
        // with it. The table spares ASCII characters the lookup.
        out.face = measure.ascii && g.codepoint < 128 ? measure.ascii->glyphs[g.codepoint].face
                                                      : fonts->faceForCodepoint(m_face, g.codepoint);
        glyphs->push_back(out);
    }
    m_glyphs = std::move(glyphs);
    // Null for a text too long to remember. Otherwise all fields are replaced together, and the
    // list is shared with this label.
    if (OutlineLayoutMemo::Entry* e = memo.victim(set)) {
        e->key = key;
        e->text = text;
        e->glyphs = m_glyphs;
        e->lineCount = m_lineCount;
        e->size = layout.size;
    }
    Node::setContentSize(layout.size);
}

void Label::layoutBitmap(const std::vector<uint32_t>& text) {
    if (!m_bmfont) return;
    BitmapMeasure measure(m_bmfont.get());
    float lineHeight = float(m_bmfont->getLineHeight());
    m_lineHeight = lineHeight;
    float base = float(m_bmfont->getBase());
    TextLayout& layout = scratchLayout();
    TextLayout::layout(layout, text, measure, lineHeight, base, m_maxLineWidth, m_dimensions, m_hAlign,
                       m_vAlign);
    m_lineCount = layout.lines.size();
    auto glyphs = newGlyphList(layout.glyphs.size());
    for (auto& g : layout.glyphs) {
        const BMFontChar* c = m_bmfont->getChar(g.codepoint);
        // Characters without an image are skipped, so the list can be shorter than the text, or
        // empty without being null.
        if (!c) continue;
        Glyph out;
        out.codepoint = g.codepoint;
        out.pen = g.pen;
        out.page = c->page;
        out.source = c->rect;
        // yoffset runs down from the top of the line, which is `base` above the baseline.
        float top = g.pen.y + base - float(c->yoffset) + m_imageOffset.y;
        // The rect starts at its lower left corner, as y runs up. With the pen at y 0, a base of
        // 26, a yoffset of 6, a height of 20 and no image offset, top is 20 and the rect starts at
        // y 0.
        out.dest = Rect(g.pen.x + float(c->xoffset) + m_imageOffset.x, top - c->rect.size.height,
                        c->rect.size.width, c->rect.size.height);
        glyphs->push_back(out);
    }
    m_glyphs = std::move(glyphs);
    Node::setContentSize(layout.size);
}

void Label::layoutCharMap(const std::vector<uint32_t>& text) {
    if (!m_charMapTexture) return;
    CellMeasure measure{float(m_itemWidth)};
    m_lineHeight = float(m_itemHeight);
    TextLayout& layout = scratchLayout();
    // Character maps neither wrap nor use the text box. The ascender equals the line height, which
    // puts the baseline at the bottom of the cell, so the pen position serves as the cell's
    // corner.
    TextLayout::layout(layout, text, measure, float(m_itemHeight), float(m_itemHeight), 0, Size::ZERO,
                       m_hAlign, TextVAlignment::TOP);
    m_lineCount = layout.lines.size();
    auto glyphs = newGlyphList(layout.glyphs.size());
    // A partial cell at the edge is not counted: 130 pixels with cells of 16 give 8 columns. The
    // minimum of 1 keeps the divisions by columns below valid for an image narrower than a cell.
    int columns = std::max(1, m_charMapTexture->getPixelsWide() / m_itemWidth);
    int rows = std::max(1, m_charMapTexture->getPixelsHigh() / m_itemHeight);
    for (auto& g : layout.glyphs) {
        // Signed arithmetic, so a code point below the first cell's gives a negative index instead
        // of wrapping round to a huge one.
        long index = long(g.codepoint) - long(m_startChar);
        if (index < 0 || index >= long(columns) * rows) continue;  // not in the map: a blank cell
        Glyph out;
        out.codepoint = g.codepoint;
        out.pen = g.pen;
        // Cells run left to right, then down. With 8 columns of 16 x 24 cells starting at 48, code
        // point 58 has index 10: column 2, row 1, so the source starts at (32, 24).
        out.source = Rect(float(index % columns * m_itemWidth), float(index / columns * m_itemHeight),
                          float(m_itemWidth), float(m_itemHeight));
        out.dest = Rect(g.pen.x, g.pen.y, float(m_itemWidth), float(m_itemHeight));
        glyphs->push_back(out);
    }
    m_glyphs = std::move(glyphs);
    Node::setContentSize(layout.size);
}

}  // namespace engine
