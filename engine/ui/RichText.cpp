/*
 * Turns a list of text and image elements into positioned pieces, each with its own renderer.
 * Every change to the elements or settings runs formatText(), which rebuilds everything in two
 * passes. The first measures the elements and splits them into lines; the second, knowing the line
 * heights, stacks the lines from the top and creates the renderers. Pieces refer to elements by
 * plain pointer, so the list must be laid out again after an element is removed.
 */
#include "engine/ui/RichText.h"

#include <algorithm>

#include "engine/assets/FontCache.h"
#include "engine/assets/TextLayout.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/WidgetRenderers.h"

namespace engine {
namespace ui {

namespace {
// Writes one code point as one to four bytes. For example, 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Encodes the half-open range from..to, so to itself is left out.
std::string encode(const std::vector<uint32_t>& cps, size_t from, size_t to) {
    std::string s;
    for (size_t i = from; i < to; ++i)
        appendUtf8(s, cps[i]);
    return s;
}

// A line being filled. Its width is also the x where the next piece goes; a height of 0 means
// nothing has given it room yet.
struct Line {
    std::vector<RichText::Piece> pieces;
    float width = 0;
    float height = 0;
};
}  // namespace

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity,
                                         const std::string& text, const std::string& fontName,
                                         float fontSize) {
    auto* e = new RichElementText(tag, color, opacity, text, fontName, fontSize);
    // The new element is autoreleased, so a caller that wants to keep it must hold a reference or
    // add it to a RichText.
    e->autorelease();
    return e;
}

RichElementImage* RichElementImage::create(int tag, const Color3B& color, uint8_t opacity,
                                           const std::string& filePath) {
    auto* e = new RichElementImage(tag, color, opacity, filePath);
    e->autorelease();
    return e;
}

RichText* RichText::create() {
    return createAutoreleased<RichText>();
}

RichText::RichText() = default;
RichText::~RichText() = default;

void RichText::pushBackElement(RichElement* element) {
    if (!element) return;
    m_elements.emplace_back(element);
    formatText();
}

void RichText::insertElement(RichElement* element, size_t index) {
    if (!element) return;
    // An index past the end appends.
    m_elements.insert(m_elements.begin() + std::min(index, m_elements.size()), RefPtr<RichElement>(element));
    formatText();
}

void RichText::removeElement(size_t index) {
    if (index >= m_elements.size()) return;
    m_elements.erase(m_elements.begin() + index);
    formatText();
}

void RichText::removeElement(RichElement* element) {
    auto it = std::find(m_elements.begin(), m_elements.end(), element);
    if (it == m_elements.end()) return;
    m_elements.erase(it);
    formatText();
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
    m_ignoreSize = ignore;
    formatText();
}

void RichText::setVerticalSpace(float space) {
    m_verticalSpace = space;
    formatText();
}

void RichText::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    // A size set during layout is a result, not a request, so it must neither replace m_customSize
    // nor start another layout.
    if (m_formatting) return;
    // Remembered even while the size is ignored, so it gives the wrap width once ignoring is
    // switched off.
    m_customSize = size;
    if (!m_ignoreSize) formatText();
}

void RichText::formatText() {
    m_formatting = true;
    m_protectedChildren.clear();
    m_pieces.clear();
    // 0 turns wrapping off; "\n" in a text still starts a new line.
    const float maxWidth = m_ignoreSize ? 0.0f : m_customSize.width;
    std::vector<Line> lines(1);
    auto newLine = [&]() { lines.emplace_back(); };
    auto place = [&](RichText::Piece piece, float w, float h) {
        Line& l = lines.back();
        // Only x and the size are known here. The y is filled in by the second pass, once the
        // line's height is final.
        piece.rect = Rect(l.width, 0, w, h);
        l.width += w;
        l.height = std::max(l.height, h);
        l.pieces.push_back(std::move(piece));
    };

    FontCache* fonts = FontCache::getInstance();
    for (auto& ep : m_elements) {
        RichElement* el = ep.get();
        if (el->getType() == RichElement::Type::IMAGE) {
            auto* img = static_cast<RichElementImage*>(el);
            Size s = textureRefSize(TextureRef{img->getFilePath(), TextureResType::LOCAL});
            if (s.width <= 0 && s.height <= 0) continue;
            // An image never wraps away from an empty line, so one wider than the limit gets a
            // line of its own and sticks out.
            if (maxWidth > 0 && lines.back().width > 0 && lines.back().width + s.width > maxWidth) newLine();
            Piece p;
            p.element = el;
            place(p, s.width, s.height);
            continue;
        }
        auto* run = static_cast<RichElementText*>(el);
        const std::string& font = run->getFontName();
        std::string path =
            isTrueTypeFontFile(font) ? fonts->resolveFontFile(font) : fonts->resolveSystemFont(font);
        int face = fonts->faceForPath(path);
        float size = run->getFontSize();
        // Without a usable face the font size stands in for the line height, and half of it for
        // each character's advance.
        float lineHeight = face >= 0 ? fonts->getMetrics(face, size).lineHeight : size;
        auto advance = [&](uint32_t cp) {
            return face >= 0 ? fonts->getAdvance(fonts->faceForCodepoint(face, cp), cp, size) : size / 2;
        };
        std::vector<uint32_t> cps = utf8ToCodepoints(run->getText());
        // The pending piece runs from start to i and is pieceWidth wide. lastBreak is the latest
        // index where it may be split, and widthAtBreak is the width up to there.
        size_t start = 0;
        float pieceWidth = 0;
        size_t lastBreak = 0;
        float widthAtBreak = 0;
        auto flush = [&](size_t from, size_t to, float w) {
            if (to <= from) return;
            Piece p;
            p.element = el;
            p.text = encode(cps, from, to);
            place(p, w, lineHeight);
        };
        for (size_t i = 0; i < cps.size(); ++i) {
            uint32_t cp = cps[i];
            if (cp == '\n') {
                flush(start, i, pieceWidth);
                // A blank line still takes the height of the run's font, so "a\n\nb" leaves a gap
                // between a and b.
                if (lines.back().height == 0) lines.back().height = lineHeight;
                newLine();
                start = lastBreak = i + 1;
                pieceWidth = widthAtBreak = 0;
                continue;
            }
            float adv = advance(cp);
            // Spaces never cause a wrap and may hang past the edge. The check for a non-empty line
            // stops a character wider than the limit from wrapping forever onto new lines.
            if (maxWidth > 0 && lines.back().width + pieceWidth + adv > maxWidth &&
                lines.back().width + pieceWidth > 0 && cp != ' ') {
                // With advances of 10 and a limit of 70, "hello big" overflows at the i of "big".
                // "hello " is flushed with width 60, and the b, 10 wide, is carried over to the
                // next line.
                if (lastBreak > start) {
                    flush(start, lastBreak, widthAtBreak);
                    start = lastBreak;
                    pieceWidth -= widthAtBreak;
                } else {
                    // There is no break point, so the word is cut before this character. If the
                    // piece is still empty, nothing is flushed and the text simply starts on the
                    // new line.
                    flush(start, i, pieceWidth);
                    start = i;
                    pieceWidth = 0;
                }
                newLine();
                // Spaces at the start of a wrapped line are dropped.
                while (start < i && cps[start] == ' ') {
                    pieceWidth -= advance(cps[start]);
                    ++start;
                }
                // The old break point lies on the finished line and must not be used again.
                lastBreak = start;
                widthAtBreak = 0;
            }
            pieceWidth += adv;
            if (cp == ' ') {
                // A line may break after a space but before a CJK character, which is why the
                // width stored below leaves out that character's advance.
                lastBreak = i + 1;
                widthAtBreak = pieceWidth;
            } else if (isCjkBreakable(cp) && i > start) {
                lastBreak = i;
                widthAtBreak = pieceWidth - adv;
            }
        }
        // The rest of the run is placed without closing the line, so the next element continues on
        // it.
        flush(start, cps.size(), pieceWidth);
    }
    // Drops the empty line that a final "\n" opens, so it adds neither height nor spacing.
    if (lines.size() > 1 && lines.back().pieces.empty() && lines.back().height == 0) lines.pop_back();

    float totalHeight = 0, widest = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        totalHeight += lines[i].height + (i > 0 ? m_verticalSpace : 0);
        widest = std::max(widest, lines[i].width);
    }
    // Calls the base version directly, so the measured size is not stored as the requested one.
    if (m_ignoreSize) Widget::setContentSize(Size(widest, totalHeight));
    float cursor = m_ignoreSize ? totalHeight : m_contentSize.height;
    m_lineCount = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        Line& line = lines[li];
        // With no content the single starting line is skipped, and the line count stays 0.
        if (line.pieces.empty() && line.height == 0) continue;
        ++m_lineCount;
        float bottom = cursor - line.height;
        for (Piece& p : line.pieces) {
            p.rect.origin.y = bottom;
            p.line = int(li);
            Node* r = nullptr;
            if (p.element->getType() == RichElement::Type::IMAGE) {
                r = Sprite::create(static_cast<RichElementImage*>(p.element)->getFilePath());
            } else {
                auto* run = static_cast<RichElementText*>(p.element);
                r = makeTextLabel(p.text, run->getFontName(), run->getFontSize());
            }
            if (r) {
                r->setAnchorPoint(Vec2::ZERO);
                r->setPosition(p.rect.origin);
                r->setColor(p.element->getColor());
                r->setOpacity(p.element->getOpacity());
                addProtectedChild(r);
            }
            // The piece is recorded even when no renderer was made, so m_pieces still describes
            // the whole layout and its renderer can be null.
            p.renderer = r;
            m_pieces.push_back(p);
        }
        cursor = bottom - m_verticalSpace;
    }
    m_formatting = false;
}

}  // namespace ui
}  // namespace engine
