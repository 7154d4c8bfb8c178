/*
 * Opens font files through FreeType and answers glyph questions by face id, which is an index into
 * a list of faces that only grows; -1 stands for no usable face. Measuring works in font units
 * cached per face and scales by size / unitsPerEm on the way out, so one cached number serves any
 * text size. Callers get an id from a path or name, may swap it per code point for the fallback
 * face, then ask for metrics, advances, kerning or a bitmap. Even measuring writes to the caches
 * and nothing here locks, so one instance must not be used by two threads at once.
 */
#include "engine/assets/FontCache.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <unistd.h>

#include <array>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {

const char* const kFontCandidates[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",  // draws Latin and Chinese
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

bool readable(const std::string& path) {
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

// Needs at least one character before the extension. The match is case-sensitive apart from
// ".TTF": "a.ttf" and "a.TTF" pass, "a.Ttf" does not.
bool hasFontExtension(const std::string& name) {
    if (name.size() < 5 || name[name.size() - 4] != '.') return false;
    auto ends = [&](const char* ext) {
        size_t n = std::char_traits<char>::length(ext);
        return name.size() > n && name.compare(name.size() - n, n, ext) == 0;
    };
    return ends(".ttf") || ends(".ttc") || ends(".otf") || ends(".TTF");
}

}  // namespace

struct FontCache::Impl {
    // Measuring asks for the same few code points over and over (every label, per glyph: face, advance,
    // kerning): a small direct-mapped table in front of the maps answers those without hashing.
    static constexpr uint32_t kNoCodepoint = 0xFFFFFFFFu;
    // Both table sizes must stay powers of two, because slots are picked by masking with size - 1.
    static constexpr size_t kGlyphSlots = 512;  // Latin text and the common CJK characters of a screen
    static constexpr size_t kKernSlots = 256;
    // Index 0 is FreeType's missing glyph. The index can be known before the advance is, hence the
    // separate hasAdvance flag.
    struct GlyphSlot {
        uint32_t codepoint = kNoCodepoint;
        FT_UInt index = 0;
        bool hasAdvance = false;
        float advanceUnits = 0;
    };
    struct KernSlot {
        uint64_t pair = ~uint64_t(0);
        float units = 0;
    };
    struct Face {
        std::string path;
        FT_Face face = nullptr;
        float unitsPerEm = 1000;
        float setSize = -1;  // size the face is set to for rasterising
        bool hasKerning = false;
        std::unordered_map<uint32_t, FT_UInt> glyphIndex;
        std::unordered_map<uint32_t, float> advanceUnits;  // advance in font units by code point
        std::array<GlyphSlot, kGlyphSlots> glyphSlots;
        std::array<KernSlot, kKernSlots> kernSlots;
        std::unique_ptr<AsciiTable> ascii;  // on the heap: stays put when the faces vector grows
    };
    FT_Library library = nullptr;
    std::vector<Face> faces;
    std::unordered_map<std::string, int> byPath;
    // -2 differs from -1, which means that opening was tried and failed, so a failure is not
    // retried.
    int fallback = -2;  // not opened yet

    // Code points 512 apart share a slot: 65 and 577 both land in slot 65 and evict each other.
    // The full code point kept in the slot tells them apart.
    static GlyphSlot& slotOf(Face& f, uint32_t cp) { return f.glyphSlots[cp & (kGlyphSlots - 1)]; }

    FT_UInt indexOf(Face& f, uint32_t cp) {
        GlyphSlot& slot = slotOf(f, cp);
        if (slot.codepoint == cp) return slot.index;
        return indexMissed(f, cp);
    }

    // The slow paths stay out of line, so that the table hits stay cheap calls.
    [[gnu::noinline]] FT_UInt indexMissed(Face& f, uint32_t cp) {
        GlyphSlot& slot = slotOf(f, cp);
        FT_UInt idx;
        auto it = f.glyphIndex.find(cp);
        if (it != f.glyphIndex.end()) {
            idx = it->second;
        } else {
            idx = FT_Get_Char_Index(f.face, cp);
            f.glyphIndex.emplace(cp, idx);
        }
        // Replacing the slot drops any advance it held; the next advance request restores it from
        // the map.
        slot = GlyphSlot{cp, idx, false, 0};
        return idx;
    }

    float advanceUnitsOf(Face& f, uint32_t cp) {
        GlyphSlot& slot = slotOf(f, cp);
        if (slot.codepoint == cp && slot.hasAdvance) return slot.advanceUnits;
        return advanceMissed(f, cp);
    }

    // A failed FreeType call is cached as advance 0, so it is not repeated.
    [[gnu::noinline]] float advanceMissed(Face& f, uint32_t cp) {
        GlyphSlot& slot = slotOf(f, cp);
        float units = 0;
        auto it = f.advanceUnits.find(cp);
        if (it != f.advanceUnits.end()) {
            units = it->second;
        } else {
            // Outline advance in font units: no scaling, hinting or bitmap is needed to measure.
            FT_Fixed adv = 0;
            if (FT_Get_Advance(f.face, indexOf(f, cp), FT_LOAD_NO_SCALE, &adv) == 0) units = float(adv);
            f.advanceUnits.emplace(cp, units);
        }
        FT_UInt idx = indexOf(f, cp);  // fills the slot with this code point
        slot = GlyphSlot{cp, idx, true, units};
        return units;
    }

    static KernSlot& kernSlotOf(Face& f, uint32_t left, uint32_t right) {
        // For left 65 and right 86 this is 2015 + 86 = 2101, and 2101 & 255 gives slot 53.
        return f.kernSlots[(left * 31u + right) & (kKernSlots - 1)];
    }

    float kerningUnitsOf(Face& f, uint32_t left, uint32_t right) {
        KernSlot& slot = kernSlotOf(f, left, right);
        if (slot.pair == ((uint64_t(left) << 32) | right)) return slot.units;
        return kerningMissed(f, left, right);
    }

    // Unlike glyph data, kerning has no map behind its slots: an evicted pair is asked from
    // FreeType again. A failed call counts as 0.
    [[gnu::noinline]] float kerningMissed(Face& f, uint32_t left, uint32_t right) {
        uint64_t pair = (uint64_t(left) << 32) | right;
        KernSlot& slot = kernSlotOf(f, left, right);
        FT_Vector v{0, 0};
        float units = 0;
        if (FT_Get_Kerning(f.face, indexOf(f, left), indexOf(f, right), FT_KERNING_UNSCALED, &v) == 0)
            units = float(v.x);
        slot = KernSlot{pair, units};
        return units;
    }

    // May append to the faces vector, so a Face reference taken before this call must not be used
    // after it.
    int fallbackFace(FontCache& cache) {
        if (fallback == -2) fallback = cache.faceForPath(defaultFontPath());
        return fallback;
    }
};

FontCache* FontCache::getInstance() {
    static FontCache instance;
    return &instance;
}

// The new instance has its own FreeType library, faces and tables, sharing none of them with the
// singleton. The caller owns it.
std::unique_ptr<FontCache> FontCache::createSeparate() {
    return std::unique_ptr<FontCache>(new FontCache());
}

FontCache::FontCache() : m_impl(new Impl) {
    if (FT_Init_FreeType(&m_impl->library) != 0) {
        log("FontCache: FreeType failed to start");
        m_impl->library = nullptr;
    }
}

FontCache::~FontCache() {
    // Faces go before the library, since FT_Done_FreeType destroys any that are left and releasing
    // them afterwards would touch freed memory.
    for (auto& f : m_impl->faces)
        if (f.face) FT_Done_Face(f.face);
    if (m_impl->library) FT_Done_FreeType(m_impl->library);
}

const std::string& FontCache::defaultFontPath() {
    // Chosen once per process. With no readable candidate the first path is still returned, and
    // opening it then yields -1.
    static const std::string path = [] {
        for (const char* p : kFontCandidates)
            if (readable(p)) return std::string(p);
        return std::string(kFontCandidates[0]);
    }();
    return path;
}

std::string FontCache::resolveSystemFont(const std::string& name) const {
    if (hasFontExtension(name)) {
        std::string full = FileUtils::getInstance()->fullPathForFilename(name);
        if (readable(full)) return full;
    }
    return defaultFontPath();
}

int FontCache::systemFontFace(const std::string& name) {
    // Only a font file name is looked up; every other name is the default font.
    if (hasFontExtension(name)) return faceForPath(resolveSystemFont(name));
    return m_impl->fallbackFace(*this);
}

std::string FontCache::resolveFontFile(const std::string& file) {
    std::string full = file.empty() ? "" : FileUtils::getInstance()->fullPathForFilename(file);
    // Opening the face here also rejects a readable file that is not a font, and leaves the face
    // ready for a later faceForPath.
    if (readable(full) && faceForPath(full) >= 0) return full;
    log("FontCache: can't load font %s, using %s", file.c_str(), defaultFontPath().c_str());
    return defaultFontPath();
}

int FontCache::faceForPath(const std::string& fullPath) {
    auto it = m_impl->byPath.find(fullPath);
    if (it != m_impl->byPath.end()) return it->second;
    FT_Face face = nullptr;
    if (!m_impl->library || !readable(fullPath) ||
        FT_New_Face(m_impl->library, fullPath.c_str(), 0, &face) != 0) {
        // Failures are remembered too: a file that appears later under this path is not tried
        // again by this instance.
        m_impl->byPath[fullPath] = -1;
        return -1;
    }
    // Glyph lookups pass Unicode code points, so the Unicode character map is requested.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    Impl::Face f;
    f.path = fullPath;
    f.face = face;
    // The fallback of 1000 keeps later divisions by unitsPerEm away from zero.
    f.unitsPerEm = face->units_per_EM > 0 ? float(face->units_per_EM) : 1000.f;
    f.hasKerning = FT_HAS_KERNING(face);
    m_impl->faces.push_back(std::move(f));
    int id = int(m_impl->faces.size()) - 1;
    m_impl->byPath[fullPath] = id;
    return id;
}

// Quick path for a glyph already in its slot; an empty slot, another code point or index 0 takes
// the full search.
int FontCache::faceForCodepoint(int face, uint32_t codepoint) {
    if (face >= 0) {
        const Impl::GlyphSlot& slot = Impl::slotOf(m_impl->faces[size_t(face)], codepoint);
        if (slot.codepoint == codepoint && slot.index != 0) return face;
    }
    return fallbackForCodepoint(face, codepoint);
}

[[gnu::noinline]] int FontCache::fallbackForCodepoint(int face, uint32_t codepoint) {
    if (face >= 0 && m_impl->indexOf(m_impl->faces[size_t(face)], codepoint) != 0) return face;
    int fb = m_impl->fallbackFace(*this);
    if (fb >= 0 && fb != face && m_impl->indexOf(m_impl->faces[size_t(fb)], codepoint) != 0) return fb;
    // Neither face has the glyph: stay with the requested face, which then supplies its
    // missing-glyph shape.
    return face >= 0 ? face : fb;
}

FontMetrics FontCache::getMetrics(int face, float size) {
    FontMetrics m;
    if (face < 0 || size <= 0) return m;
    auto& f = m_impl->faces[size_t(face)];
    // With size 20 and 2048 units per em, an ascender of 1900 becomes about 18.55.
    float k = size / f.unitsPerEm;
    m.ascender = float(f.face->ascender) * k;
    m.descender = float(f.face->descender) * k;
    m.lineHeight = float(f.face->height) * k;
    // Descender is normally negative, so the subtraction adds the depth below the baseline.
    if (m.lineHeight <= 0) m.lineHeight = m.ascender - m.descender;
    return m;
}

float FontCache::getAdvance(int face, uint32_t codepoint, float size) {
    if (face < 0 || size <= 0) return 0;
    auto& f = m_impl->faces[size_t(face)];
    return m_impl->advanceUnitsOf(f, codepoint) * size / f.unitsPerEm;
}

float FontCache::getKerning(int face, uint32_t left, uint32_t right, float size) {
    if (face < 0 || size <= 0) return 0;
    auto& f = m_impl->faces[size_t(face)];
    if (!f.hasKerning) return 0;
    return m_impl->kerningUnitsOf(f, left, right) * size / f.unitsPerEm;
}

GlyphBitmap FontCache::rasterize(int face, uint32_t codepoint, float size) {
    GlyphBitmap out;
    if (face < 0 || size <= 0) return out;
    auto& f = m_impl->faces[size_t(face)];
    if (f.setSize != size) {
        // FreeType takes 26.6 fixed point, hence the 64: size 20 is passed as 1280. At 72 dpi a
        // point equals a pixel. setSize changes only on success, so a failed size is tried again.
        if (FT_Set_Char_Size(f.face, 0, FT_F26Dot6(size * 64), 72, 72) != 0) return out;
        f.setSize = size;
    }
    if (FT_Load_Glyph(f.face, m_impl->indexOf(f, codepoint), FT_LOAD_RENDER) != 0) return out;
    const FT_Bitmap& bm = f.face->glyph->bitmap;
    out.width = int(bm.width);
    out.height = int(bm.rows);
    out.left = f.face->glyph->bitmap_left;
    out.top = f.face->glyph->bitmap_top;
    // Rows are packed without padding, while FreeType's rows are pitch bytes apart. A glyph
    // without ink, such as a space, gives an empty array.
    out.alpha.resize(size_t(out.width) * size_t(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.alpha[size_t(y) * size_t(out.width) + size_t(x)] = bm.buffer[y * bm.pitch + x];
    return out;
}

// Built on first use, then the same pointer is returned for the life of the cache. Entries can
// name different faces, since each character goes through the fallback choice.
const FontCache::AsciiTable* FontCache::asciiTable(int face) {
    if (face < 0) return nullptr;
    if (const AsciiTable* t = m_impl->faces[size_t(face)].ascii.get()) return t;
    auto table = std::make_unique<AsciiTable>();
    for (uint32_t cp = 0; cp < 128; ++cp) {
        AsciiGlyph& g = table->glyphs[cp];
        g.face = faceForCodepoint(face, cp);  // may open the fallback face (the vector may grow)
        if (g.face < 0) continue;
        auto& f = m_impl->faces[size_t(g.face)];
        g.advanceUnits = m_impl->advanceUnitsOf(f, cp);
        g.unitsPerEm = f.unitsPerEm;
        g.kerns = f.hasKerning;
    }
    // The face is indexed afresh because the loop may have moved the vector's elements.
    m_impl->faces[size_t(face)].ascii = std::move(table);
    return m_impl->faces[size_t(face)].ascii.get();
}

// An unknown id gives an empty string. Otherwise the reference points into the faces vector and
// holds only until another face is opened.
const std::string& FontCache::getFacePath(int face) const {
    static const std::string none;
    return face >= 0 && size_t(face) < m_impl->faces.size() ? m_impl->faces[size_t(face)].path : none;
}

}  // namespace engine
