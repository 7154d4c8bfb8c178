#include "engine/assets/TextLayout.h"

#include <algorithm>

namespace engine {

std::vector<uint32_t> utf8ToCodepoints(const std::string& text) {
    std::vector<uint32_t> out;
    utf8ToCodepoints(text, out);
    return out;
}

void utf8ToCodepoints(const std::string& text, std::vector<uint32_t>& out) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size(), i = 0;
    // Most texts are ASCII: one byte per code point, copied without decoding.
    while (i < n && s[i] < 0x80)
        ++i;
    out.reserve(n);
    out.assign(s, s + i);
    while (i < n) {
        unsigned char c = s[i];
        uint32_t cp = 0;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + size_t(k) >= n || (s[i + size_t(k)] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + size_t(k)] & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
}

bool isCjkBreakable(uint32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) ||  // radicals, punctuation, kana, ideographs
           (c >= 0xAC00 && c <= 0xD7AF) ||  // hangul
           (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
           (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms
           (c >= 0x20000 && c <= 0x2FFFF);  // extension ideographs
}

namespace {

bool isSpace(uint32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000;
}

// isCjkBreakable without the call for the code points below every CJK range (Latin text).
inline bool breaksAlone(uint32_t c) {
    return c >= 0x2E80 && isCjkBreakable(c);
}

// The line being built (only the last line ever grows). Its glyphs are the layout's glyphs from
// firstGlyph on, with pen.x relative to the line start until the lines are aligned.
struct LineBuild {
    size_t firstGlyph = 0;
    float width = 0;  // up to the end of the last non-space
    float pen = 0;    // including trailing spaces
    uint32_t prev = 0;
    bool wrapped = false;  // started by wrapping, not by a line break
};

}  // namespace

void GlyphMeasure::measureWord(const uint32_t* text, size_t n, float* advances, float* kerns) {
    for (size_t k = 0; k < n; ++k) {
        advances[k] = advance(text[k]);
        if (k > 0) kerns[k] = kerning(text[k - 1], text[k]);
    }
}

TextLayout TextLayout::layout(const std::vector<uint32_t>& text, GlyphMeasure& measure, float lineHeight,
                              float ascender, float wrapWidth, const Size& box, TextHAlignment h,
                              TextVAlignment v) {
    TextLayout out;
    layout(out, text, measure, lineHeight, ascender, wrapWidth, box, h, v);
    return out;
}

void TextLayout::layout(TextLayout& out, const std::vector<uint32_t>& text, GlyphMeasure& measure,
                        float lineHeight, float ascender, float wrapWidth, const Size& box, TextHAlignment h,
                        TextVAlignment v) {
    out.size = Size();
    out.glyphs.clear();
    out.lines.clear();
    out.lineHeight = lineHeight;
    LineBuild line;
    auto glyphsOnLine = [&] { return out.glyphs.size() - line.firstGlyph; };
    // Closes the current line into out.lines (baseline set when aligning) and starts the next.
    auto newLine = [&](bool wrapped) {
        TextLine done;
        done.firstGlyph = line.firstGlyph;
        done.glyphCount = glyphsOnLine();
        done.width = line.width;
        out.lines.push_back(done);
        line = LineBuild();
        line.firstGlyph = out.glyphs.size();
        line.wrapped = wrapped;
    };
    if (text.empty()) {
        out.size = Size(box.width > 0 ? box.width : 0, box.height > 0 ? box.height : 0);
        return;
    }
    out.glyphs.reserve(text.size());
    const float eps = 0.01f;
    // Advances and kerning of the current word; words longer than the inline buffers use the vectors.
    float shortWord[32], shortKerns[32];
    std::vector<float> longWord, longKerns;

    // kern: the kerning after line.prev, used only when the line has a previous glyph.
    auto place = [&](uint32_t cp, float adv, float kern) {
        if (line.prev) line.pen += kern;
        PlacedGlyph g;
        g.codepoint = cp;
        g.pen = Vec2(line.pen, 0);
        g.advance = adv;
        out.glyphs.push_back(g);
        line.pen += adv;
        line.width = line.pen;
        line.prev = cp;
    };

    size_t i = 0;
    while (i < text.size()) {
        uint32_t c = text[i];
        if (c == '\n') {
            newLine(false);
            ++i;
            continue;
        }
        if (c == '\r') {
            ++i;
            continue;
        }
        if (isSpace(c)) {
            // Spaces never start a wrapped line and do not make a line overflow.
            if (!(line.wrapped && glyphsOnLine() == 0)) line.pen += measure.advance(c);
            line.prev = 0;
            ++i;
            continue;
        }
        // A word: a run of non-space characters that are not CJK, or one CJK character.
        size_t end = i + 1;
        if (!breaksAlone(c))
            while (end < text.size() && !isSpace(text[end]) && text[end] != '\n' && text[end] != '\r' &&
                   !breaksAlone(text[end]))
                ++end;
        float* adv = shortWord;
        float* kerns = shortKerns;
        if (end - i > sizeof shortWord / sizeof shortWord[0]) {
            longWord.assign(end - i, 0.f);
            longKerns.assign(end - i, 0.f);
            adv = longWord.data();
            kerns = longKerns.data();
        }
        measure.measureWord(text.data() + i, end - i, adv, kerns);
        float wordWidth = 0;
        for (size_t k = i; k < end; ++k)
            wordWidth += adv[k - i];
        if (wrapWidth > 0 && glyphsOnLine() > 0 && line.pen + wordWidth > wrapWidth + eps) newLine(true);
        for (size_t k = i; k < end; ++k) {
            if (wrapWidth > 0 && glyphsOnLine() > 0 && line.pen + adv[k - i] > wrapWidth + eps) newLine(true);
            // Inside the word the previous glyph on the line is text[k - 1] (a wrap clears it); the first
            // glyph may follow the last one of the word before (CJK runs have no space between).
            float kern = 0;
            if (line.prev) kern = k > i ? kerns[k - i] : measure.kerning(line.prev, text[k]);
            place(text[k], adv[k - i], kern);
        }
        i = end;
    }
    newLine(false);  // closes the last line

    float widest = 0;
    for (auto& l : out.lines)
        widest = std::max(widest, l.width);
    float width = box.width > 0 ? box.width : widest;
    float textHeight = float(out.lines.size()) * lineHeight;
    float height = box.height > 0 ? box.height : textHeight;
    float top = v == TextVAlignment::TOP      ? height
                : v == TextVAlignment::CENTER ? (height + textHeight) / 2
                                              : textHeight;
    out.size = Size(width, height);
    for (size_t li = 0; li < out.lines.size(); ++li) {
        TextLine& tl = out.lines[li];
        float dx = h == TextHAlignment::LEFT     ? 0
                   : h == TextHAlignment::CENTER ? (width - tl.width) / 2
                                                 : width - tl.width;
        tl.baseline = top - float(li) * lineHeight - ascender;
        for (size_t g = tl.firstGlyph; g < tl.firstGlyph + tl.glyphCount; ++g) {
            PlacedGlyph& p = out.glyphs[g];
            p.pen = Vec2(p.pen.x + dx, tl.baseline);
            p.line = int(li);
        }
    }
}

}  // namespace engine
