#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// Decodes UTF-8 into code points; malformed bytes become U+FFFD.
std::vector<uint32_t> utf8ToCodepoints(const std::string& text);
// The same into `out` (replacing its contents, reusing its storage).
void utf8ToCodepoints(const std::string& text, std::vector<uint32_t>& out);

// Whether a line may break before this code point without a space (CJK ideographs, kana, full-width forms).
bool isCjkBreakable(uint32_t codepoint);

// Measures one glyph run: the advance of a code point and the kerning between two. Lets one line-breaking
// routine serve outline fonts and bitmap fonts.
struct GlyphMeasure {
    virtual ~GlyphMeasure() = default;
    virtual float advance(uint32_t codepoint) = 0;
    virtual float kerning(uint32_t, uint32_t) { return 0; }
    // A word at once: advances[k] = advance(text[k]) and, for k >= 1, kerns[k] = kerning(text[k - 1],
    // text[k]). One virtual call per word instead of two per glyph; a measure may answer from tables.
    virtual void measureWord(const uint32_t* text, size_t n, float* advances, float* kerns);
};

// One placed glyph: the pen position on its line's baseline in layout space (origin at the bottom-left of
// the laid-out box, y up).
struct PlacedGlyph {
    uint32_t codepoint = 0;
    Vec2 pen;
    float advance = 0;
    int line = 0;
};

struct TextLine {
    size_t firstGlyph = 0;
    size_t glyphCount = 0;
    float width = 0;
    float baseline = 0;  // y of the baseline in layout space
};

// Lays text out in lines: breaks at "\n", wraps at wrapWidth (0 means no wrapping) at spaces or between CJK
// characters (a word longer than the line is cut between characters; spaces at a wrap are dropped), aligns
// lines horizontally inside the box width (or the widest line) and the block vertically inside the box
// height. The size is (box width or else the widest line, box height or else lines x line height).
struct TextLayout {
    Size size;
    std::vector<PlacedGlyph> glyphs;  // spaces and line breaks produce no glyph
    std::vector<TextLine> lines;
    float lineHeight = 0;

    static TextLayout layout(const std::vector<uint32_t>& text, GlyphMeasure& measure, float lineHeight,
                             float ascender, float wrapWidth, const Size& box, TextHAlignment h,
                             TextVAlignment v);
    // The same into `out`, reusing its vectors' storage (a caller laying out many texts keeps one).
    static void layout(TextLayout& out, const std::vector<uint32_t>& text, GlyphMeasure& measure,
                       float lineHeight, float ascender, float wrapWidth, const Size& box, TextHAlignment h,
                       TextVAlignment v);
};

}  // namespace engine
