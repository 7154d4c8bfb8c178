#include "engine/assets/TextLayout.h"

#include <algorithm>

namespace engine {

std::vector<uint32_t> utf8ToCodepoints(const std::string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size(), i = 0;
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
    return out;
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

struct LineBuild {
    std::vector<PlacedGlyph> glyphs;  // pen.x relative to the line start
    float width = 0;                  // up to the end of the last non-space
    float pen = 0;                    // including trailing spaces
    uint32_t prev = 0;
    bool wrapped = false;  // started by wrapping, not by a line break
};

}  // namespace

TextLayout TextLayout::layout(const std::vector<uint32_t>& text, GlyphMeasure& measure, float lineHeight,
                              float ascender, float wrapWidth, const Size& box, TextHAlignment h,
                              TextVAlignment v) {
    TextLayout out;
    out.lineHeight = lineHeight;
    std::vector<LineBuild> lines;
    if (!text.empty()) {
        lines.emplace_back();
        // Most labels are one line: room for every glyph up front.
        lines.back().glyphs.reserve(text.size());
        out.glyphs.reserve(text.size());
    }
    const float eps = 0.01f;
    std::vector<float> adv;  // advances of the current word, reused across words

    auto place = [&](LineBuild& line, uint32_t cp, float adv) {
        if (line.prev) line.pen += measure.kerning(line.prev, cp);
        PlacedGlyph g;
        g.codepoint = cp;
        g.pen = Vec2(line.pen, 0);
        g.advance = adv;
        line.glyphs.push_back(g);
        line.pen += adv;
        line.width = line.pen;
        line.prev = cp;
    };

    size_t i = 0;
    while (i < text.size()) {
        uint32_t c = text[i];
        if (c == '\n') {
            lines.emplace_back();
            ++i;
            continue;
        }
        if (c == '\r') {
            ++i;
            continue;
        }
        if (isSpace(c)) {
            LineBuild& line = lines.back();
            // Spaces never start a wrapped line and do not make a line overflow.
            if (!(line.wrapped && line.glyphs.empty())) line.pen += measure.advance(c);
            line.prev = 0;
            ++i;
            continue;
        }
        // A word: a run of non-space characters that are not CJK, or one CJK character.
        size_t end = i + 1;
        if (!isCjkBreakable(c))
            while (end < text.size() && !isSpace(text[end]) && text[end] != '\n' && text[end] != '\r' &&
                   !isCjkBreakable(text[end]))
                ++end;
        adv.assign(end - i, 0.f);
        float wordWidth = 0;
        for (size_t k = i; k < end; ++k) {
            adv[k - i] = measure.advance(text[k]);
            wordWidth += adv[k - i];
        }
        if (wrapWidth > 0) {
            LineBuild& line = lines.back();
            bool hasContent = !line.glyphs.empty();
            if (hasContent && line.pen + wordWidth > wrapWidth + eps) {
                lines.emplace_back();
                lines.back().wrapped = true;
            }
        }
        for (size_t k = i; k < end; ++k) {
            LineBuild* line = &lines.back();
            if (wrapWidth > 0 && !line->glyphs.empty() && line->pen + adv[k - i] > wrapWidth + eps) {
                lines.emplace_back();
                line = &lines.back();
                line->wrapped = true;
            }
            place(*line, text[k], adv[k - i]);
        }
        i = end;
    }

    float widest = 0;
    for (auto& l : lines)
        widest = std::max(widest, l.width);
    float width = box.width > 0 ? box.width : widest;
    float textHeight = float(lines.size()) * lineHeight;
    float height = box.height > 0 ? box.height : textHeight;
    float top = v == TextVAlignment::TOP      ? height
                : v == TextVAlignment::CENTER ? (height + textHeight) / 2
                                              : textHeight;
    out.size = Size(width, height);
    for (size_t li = 0; li < lines.size(); ++li) {
        auto& l = lines[li];
        float dx = h == TextHAlignment::LEFT     ? 0
                   : h == TextHAlignment::CENTER ? (width - l.width) / 2
                                                 : width - l.width;
        TextLine tl;
        tl.firstGlyph = out.glyphs.size();
        tl.glyphCount = l.glyphs.size();
        tl.width = l.width;
        tl.baseline = top - float(li) * lineHeight - ascender;
        for (auto& g : l.glyphs) {
            PlacedGlyph p = g;
            p.pen = Vec2(g.pen.x + dx, tl.baseline);
            p.line = int(li);
            out.glyphs.push_back(p);
        }
        out.lines.push_back(tl);
    }
    return out;
}

}  // namespace engine
