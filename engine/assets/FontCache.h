#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// Vertical metrics of a font at a size, in points (y up from the baseline; descender is negative).
struct FontMetrics {
    float ascender = 0;
    float descender = 0;
    float lineHeight = 0;
};

// An 8-bit coverage bitmap of one glyph. `left` and `top` place the bitmap relative to the pen position on
// the baseline (top is above the baseline, y up).
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<uint8_t> alpha;  // width * height, top row first
};

// FreeType faces by file, glyph advances by (face, size, code point) and glyph rasterisation on request.
// Measuring uses outline metrics only; bitmaps are made only by rasterize(). A code point the face lacks
// comes from the fallback font (the installed CJK font), so mixed Latin and Chinese text measures right.
// Face ids are small integers, valid for the life of the process.
class FontCache {
  public:
    static FontCache* getInstance();
    // A cache of its own, for a thread other than the main one (the page layout worker): the same fonts
    // opened through its own FreeType library, so that it shares no state with the main thread's instance.
    // Its face ids are its own (getFacePath tells which font one is). Use it from one thread at a time.
    static std::unique_ptr<FontCache> createSeparate();
    ~FontCache();

    // The installed font used for every system font name ("arial", "Arial", "Marker Felt", "Courier" and any
    // unknown name): one that can draw Chinese. A name that is itself a readable font file is used as it is.
    std::string resolveSystemFont(const std::string& name) const;
    // faceForPath(resolveSystemFont(name)), without resolving again the names that need no file lookup.
    int systemFontFace(const std::string& name);
    // A font file resolved through the search paths; a missing or unreadable file falls back to the default
    // system font (logged "FontCache: can't load font %s, using %s").
    std::string resolveFontFile(const std::string& file);
    static const std::string& defaultFontPath();

    // Opens (once) a face for a font file; -1 when it cannot be opened.
    int faceForPath(const std::string& fullPath);
    // Face to use for a code point: `face` when it has the glyph, else the fallback face when that has it,
    // else `face`.
    int faceForCodepoint(int face, uint32_t codepoint);
    FontMetrics getMetrics(int face, float size);
    float getAdvance(int face, uint32_t codepoint, float size);
    float getKerning(int face, uint32_t left, uint32_t right, float size);
    GlyphBitmap rasterize(int face, uint32_t codepoint, float size);

    // Measuring data of the code points below 128 for a face, all filled on the first call: the face that
    // draws each one (faceForCodepoint), its advance in that face's units, the units per em and whether
    // that face kerns. Latin text then measures with one load and the same multiply and divide per glyph
    // as getAdvance, without a cache lookup. Null when the face is -1. Valid for the life of the process.
    struct AsciiGlyph {
        int face = -1;
        float advanceUnits = 0;
        float unitsPerEm = 1;
        bool kerns = false;
    };
    struct AsciiTable {
        AsciiGlyph glyphs[128];
    };
    const AsciiTable* asciiTable(int face);
    const std::string& getFacePath(int face) const;

  private:
    FontCache();
    // faceForCodepoint when the glyph table has no answer.
    int fallbackForCodepoint(int face, uint32_t codepoint);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
