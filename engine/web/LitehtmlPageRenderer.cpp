// The litehtml backend of the page renderer: litehtml parses, styles and lays the page out and calls back
// into this container, which measures text with the engine's fonts and records drawing into a PageModel.
// This is the only file that includes litehtml's headers.
#include <litehtml/litehtml.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "engine/assets/FontCache.h"
#include "engine/assets/TextLayout.h"
#include "engine/base/Log.h"
#include "engine/web/PageRenderer.h"
#include "engine/web/PageUrl.h"

namespace engine {
namespace web {

namespace {

// The user-agent style sheet: block elements, margins, headings, lists, tables and links.
const char kMasterCss[] = R"CSS(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, nav, section, article, aside, main,
figure, figcaption, details, summary { display: block; }
head, script, style, title, meta, link, base, noscript, template { display: none; }
html { color: #000000; }
body { margin: 8px; font-family: sans-serif; font-size: 16px; line-height: normal; }
li { display: list-item; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
tr { display: table-row; vertical-align: inherit; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
col { display: table-column; }
colgroup { display: table-column-group; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
caption { display: table-caption; text-align: center; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { margin: 1.33em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
p, blockquote, ul, ol, dl, fieldset, figure { margin: 1em 0; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
b, strong { font-weight: bold; }
i, cite, em, var, address { font-style: italic; }
pre, tt, code, kbd, samp { font-family: monospace; }
pre { white-space: pre; margin: 1em 0; }
big { font-size: 1.17em; }
small, sub, sup { font-size: 0.83em; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
s, strike, del { text-decoration: line-through; }
u, ins { text-decoration: underline; }
hr { border: 1px inset #a0a0a0; margin: 0.5em auto; }
ol, ul, menu, dir { padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ol ul, ul ol, ul ul, ol ol { margin-top: 0; margin-bottom: 0; }
dd { margin-left: 40px; }
center { text-align: center; }
a:link, a { color: #0645ad; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
br { display: block; }
input, button, select, textarea { display: inline-block; }
)CSS";

// One font as handed to litehtml, which knows it by a handle that is its index in m_fonts plus
// one. Ascent and descent are whole pixels, both counted as positive distances from the baseline.
struct Font {
    int face = -1;
    float size = 16;
    bool bold = false;
    unsigned decoration = 0;
    int ascent = 0, descent = 0;
};

// Line breaking of Chinese text: each ideograph is a word of its own (a line may break between any two),
// except that closing marks (。，、）」 and the like) never start a line and opening ones (（「 and the like)
// never end one, as Chinese typesetting wants.
bool isWide(uint32_t c) {
    // The curly quotes and the ellipsis used as marks below (U+2018 to U+201D, U+2026) lie outside
    // these ranges, so split_text has to ask about marks separately from width.
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Many of these are also wide by isWide, so split_text tests for them first; otherwise a full stop
// after an ideograph would start a word of its own and could begin a line.
bool isClosingMark(uint32_t c) {
    static const uint32_t kMarks[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF01, 0xFF09,
                                      0xFF3D, 0xFF5D, 0x300D, 0x300F, 0x300B, 0x3009, 0x3011, 0x3015, 0x3017,
                                      0x3019, 0x301B, 0x201D, 0x2019, 0x30FB, 0x30FC, 0x2026, 0xFF05, 0xFF5E,
                                      0x3005, 0x309D, 0x309E, 0x30FD, 0x30FE};
    return std::find(std::begin(kMarks), std::end(kMarks), c) != std::end(kMarks);
}

// Asked about the character being added and, through lastOpening, about the last one already in
// the word.
bool isOpeningMark(uint32_t c) {
    static const uint32_t kMarks[] = {0xFF08, 0xFF3B, 0xFF5B, 0x300C, 0x300E, 0x300A, 0x3008,
                                      0x3010, 0x3014, 0x3016, 0x3018, 0x301A, 0x201C, 0x2018};
    return std::find(std::begin(kMarks), std::end(kMarks), c) != std::end(kMarks);
}

// The next UTF-8 character at `p` (advanced past it); malformed bytes count as one character each.
uint32_t nextCodepoint(const char*& p) {
    // The text must end in NUL. A sequence cut short by the end fails the continuation test at
    // that NUL, so the loop stops there and never reads beyond it.
    auto b = [&](int i) { return static_cast<unsigned char>(p[i]); };
    uint32_t c = b(0);
    // The high bits of the lead byte give the length. Bytes E3 80 82 have 0xE3 >> 4 == 14, so
    // three bytes, and combine to 0x3000 | 0 | 2 = 0x3002, a closing mark. A stray continuation
    // byte counts as length 1 and is returned as its raw value.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    for (int i = 1; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80) n = 1;
    if (n == 2) c = ((c & 0x1F) << 6) | (b(1) & 0x3F);
    if (n == 3) c = ((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    if (n == 4) c = ((c & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    p += n;
    return c;
}

// Only the first name of a CSS font list is used: a list of "My Font" in quotes followed by serif
// gives My Font. Null or blank input gives an empty string.
std::string firstFamily(const char* faceName) {
    std::string s = faceName ? faceName : "";
    s = s.substr(0, s.find(','));
    std::string out;
    for (char c : s)
        if (c != '"' && c != '\'') out += c;
    size_t b = out.find_first_not_of(' '), e = out.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
}

// Thrown by the container's callbacks while litehtml lays out or draws, once the budget is spent: the layout
// unwinds out of litehtml (its tree is shared pointers and vectors) to LitehtmlPageRenderer::layout.
struct OverBudget {};

// Serves both phases of a page. Parsing fills the picture list, the title and the fonts; each
// layout then starts a new model with begin() and fills it through the drawing callbacks. What
// parsing gathered must outlive begin(), so it is kept in members beside the model and copied in.
class Container : public litehtml::document_container {
  public:
    explicit Container(const PageLimits& limits) : m_limits(limits) {}

    // Null selects the shared font cache. Cached face ids belong to the previous cache, so the map
    // is emptied. Fonts already created keep the face numbers of the cache they came from, so this
    // belongs before the page is parsed.
    void setFonts(FontCache* fonts, std::function<int(int)> faceOf) {
        m_fontCache = fonts ? fonts : FontCache::getInstance();
        m_faceOf = std::move(faceOf);
        m_faceMap.clear();
    }
    // Starts a new allowance: the spent state and the call counter are cleared with it. A null
    // function means no limit, which is how the short message of an abandoned page is laid out.
    void setBudget(std::function<bool()> expired) {
        m_expired = std::move(expired);
        m_stopped = false;
        m_checks = 0;
    }
    // While parsing, the budget only makes the callbacks skip work: litehtml holds the parser's C tree then.
    void setParsing(bool parsing) { m_parsing = parsing; }
    // Whether the budget is spent (asked of `expired` every 64th time: reading the clock costs).
    bool expired() {
        // Once spent, the budget stays spent until setBudget, so callers get the same answer
        // without asking the clock again.
        if (m_stopped) return true;
        // The counter is raised before the test, so calls 1 to 63 answer false and call 64 is the
        // first to ask.
        if (!m_expired || (++m_checks & 63) != 0) return false;
        m_stopped = m_expired();
        return m_stopped;
    }
    // Asks at once, whatever the counter says, for the few checkpoints between parsing steps. It
    // shares the spent state with expired(), so either one stops both.
    bool expiredNow() {
        if (!m_stopped && m_expired) m_stopped = m_expired();
        return m_stopped;
    }

    // Must run before each layout: the drawing callbacks append to the model, and the size set
    // here is what litehtml reads back through get_client_rect and get_media_features.
    void begin(const std::string& url, float width, float height) {
        m_baseUrl = url;
        m_width = width;
        m_height = height;
        // The model is replaced in place, so a reference from model() stays valid. Pictures and
        // title were reported while parsing; without copying them in, a second layout would lose
        // them.
        m_model = PageModel();
        m_model.url = url;
        m_model.images = m_images;
        m_model.title = m_title;
        m_itemsCapped = false;
        // With no item recorded yet there is no run to continue.
        m_lastFont = 0;
        m_faceMap.clear();
    }
    PageModel& model() { return m_model; }
    // Keyed by full address, the same form load_image stores, so a size set under a relative
    // address would not be found.
    std::map<std::string, Size>& imageSizes() { return m_sizes; }
    const std::string& baseUrl() const { return m_baseUrl; }
    // Prepares for another parse. Without it a page parsed again in a reduced form would keep the
    // pictures and the title of its first parse. Picture sizes are cleared separately by the
    // callers that need it.
    void resetPage(const std::string& url) {
        m_baseUrl = url;
        m_images.clear();
        m_title.clear();
    }
    bool itemsCapped() const { return m_itemsCapped; }
    bool imagesCapped() const { return m_imagesCapped; }

    // Fonts
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style, unsigned int decoration,
                                   litehtml::font_metrics* fm) override {
        FontCache* fonts = m_fontCache;
        Font f;
        // Only the first family of the list is looked up here; characters its face lacks are
        // sorted out later, one by one, in shape().
        f.face = fonts->systemFontFace(firstFamily(faceName));
        f.size = std::clamp(float(size), 1.f, m_limits.maxFontSize);
        f.bold = weight >= 600;
        f.decoration = decoration;
        // Both distances are rounded up so that glyphs fit the line box. An ascender of 14.2 and a
        // descender of -3.6 give 15 and 4; with a line height of 18.3 the height is max(19, 19) =
        // 19.
        FontMetrics m = fonts->getMetrics(f.face, f.size);
        f.ascent = int(std::ceil(m.ascender));
        f.descent = int(std::ceil(-m.descender));
        if (fm) {
            fm->ascent = f.ascent;
            fm->descent = f.descent;
            fm->height = std::max(int(std::ceil(m.lineHeight)), f.ascent + f.descent);
            // Taken as half the font size, not measured from the face.
            fm->x_height = int(std::lround(f.size * 0.5f));
            // Spaces of decorated text are drawn too, so that an underline runs on between the
            // words; for other text they would only add work.
            fm->draw_spaces = decoration != 0;
        }
        // Handles start at 1, which leaves 0 free to mean no font, as m_lastFont uses it. Entries
        // are never removed, so a handle stays valid.
        m_fonts.push_back(f);
        return m_fonts.size();
    }
    void delete_font(litehtml::uint_ptr) override {}  // fonts live as long as the page

    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override {
        // While parsing, an exception would pass through the parser, so a width of 0 is returned
        // instead. The wrong width does no harm: the spent budget makes setPage replace the
        // document before it is laid out.
        if (expired()) {
            if (!m_parsing) throw OverBudget();
            return 0;
        }
        std::vector<PageGlyph> glyphs;
        // Rounded up, as litehtml works in whole pixels and a word must not be wider than the room
        // it was given. The glyphs are made only to be measured.
        return int(std::ceil(shape(text, font(hFont), glyphs)));
    }

    void draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override {
        if (expired() && !m_parsing) throw OverBudget();
        const Font& f = font(hFont);
        Color4B c = toColor(color);
        // Words of one line in one style join into one run (litehtml draws word by word).
        if (!m_model.items.empty() && m_lastFont == hFont) {
            // The run can take the word when colour, line and height agree and the word starts
            // within one font size of the run's end. Decoration and weight need no test, since an
            // equal handle means the same Font.
            PageItem& last = m_model.items.back();
            float gap = float(pos.x) - last.box.right();
            if (last.kind == PageItem::Kind::TEXT && last.color == c && last.box.y == float(pos.y) &&
                last.box.height == float(pos.height) && gap > -0.5f && gap < f.size) {
                // Shaped widths are fractions while litehtml places words on whole pixels. A word
                // from 10 to 49.6 followed directly by one at 50 leaves a gap of 0.4, which is
                // rounding and not a space; from half a pixel on, a space is put into the text.
                if (gap >= 0.5f && last.text.back() != ' ' && text[0] != ' ') last.text += ' ';
                last.text += text;
                float x0 = float(pos.x) - last.box.x;
                size_t first = last.glyphs.size();
                // shape() counts from 0 for each call, while glyph positions are relative to the
                // left edge of the run's box. For a run at 10 and a word at 54 the new glyphs move
                // by 44, and the box becomes 44 plus the word's width.
                float width = shape(text, f, last.glyphs);
                for (size_t i = first; i < last.glyphs.size(); ++i)
                    last.glyphs[i].x += x0;
                last.box.width = x0 + width;
                return;
            }
        }
        m_lastFont = hFont;
        PageItem item;
        item.kind = PageItem::Kind::TEXT;
        item.text = text;
        float width = shape(text, f, item.glyphs);
        // The width is the shaped one and not litehtml's rounded one, so that the gap to the next
        // word is measured from where the glyphs really end.
        item.box = PageRect{float(pos.x), float(pos.y), width, float(pos.height)};
        item.baseline = float(pos.bottom() - f.descent);
        item.fontSize = f.size;
        item.bold = f.bold;
        item.underline = (f.decoration & litehtml::font_decoration_underline) != 0;
        item.lineThrough = (f.decoration & litehtml::font_decoration_linethrough) != 0;
        item.color = c;
        add(std::move(item));
    }

    // Cuts text into the words litehtml may break lines between. 你好，世界 comes out as 你 / 好， / 世 /
    // 界: the comma joins the word before it. In abc（你 the bracket starts a new word and keeps 你
    // with it, giving abc / （你. Latin letters stay together until a space or a wide character.
    void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& onWord,
                    const std::function<void(const litehtml::tchar_t*)>& onSpace) override {
        if (expired()) return;  // the page's text after this point is left out
        std::string word;
        bool breakAfter = false;  // the word so far may end before the next character
        // The word's characters are valid only during the call, since the buffer is cleared right
        // after it. An empty word is not reported, so several flushes in a row do no harm.
        auto flush = [&] {
            if (!word.empty()) onWord(word.c_str());
            word.clear();
            breakAfter = false;
        };
        for (const char* p = text; p && *p;) {
            const char* start = p;
            uint32_t c = nextCodepoint(p);
            std::string ch(start, p);
            // Each white-space character is reported on its own, so litehtml can collapse or keep
            // them as the style asks.
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                flush();
                onSpace(ch.c_str());
                continue;
            }
            // Must come before the flushes below: after an ideograph breakAfter is already set,
            // and the mark would be cut off from it. Several closing marks in a row all stay with
            // the same word.
            if (isClosingMark(c)) {
                word += ch;  // stays on the line of what it closes
                breakAfter = true;
                continue;
            }
            bool wide = isWide(c);
            // Ends the word when the last character allows a break, or when a wide character
            // follows narrow ones, as in abc你. A word that ends in an opening mark is not cut,
            // because the mark would then be left at the end of a line.
            if (breakAfter || (wide && !word.empty() && !isOpeningMark(c) && !lastOpening(word))) flush();
            // An opening mark starts a new word, unless it follows another opening mark: nested
            // brackets stay together.
            if (isOpeningMark(c) && !word.empty() && !lastOpening(word)) flush();
            word += ch;
            // A narrow character clears the flag, so the letters after it are added to the same
            // word.
            breakAfter = wide && !isOpeningMark(c);
        }
        flush();
    }

    // 12 points give 16 pixels, at 96 pixels to 72 points.
    int pt_to_px(int pt) const override { return int(std::lround(pt * 96.0 / 72.0)); }
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }

    // Discs and squares become fills, circles a one-pixel frame, and the other kinds text. The
    // bullet shapes need no font; a number without one is left out.
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker) override {
        using T = litehtml::list_style_type;
        if (marker.marker_type == T::list_style_type_none) return;
        const litehtml::position& p = marker.pos;
        PageRect box = toRect(p);
        // Half the shorter side as corner radius turns a square box into a circle.
        float round = std::min(box.width, box.height) / 2;
        if (marker.marker_type == T::list_style_type_disc ||
            marker.marker_type == T::list_style_type_square) {
            fill(box, toColor(marker.color), marker.marker_type == T::list_style_type_disc ? round : 0);
            return;
        }
        if (marker.marker_type == T::list_style_type_circle) {
            PageItem item;
            item.kind = PageItem::Kind::FRAME;
            item.box = box;
            item.color = toColor(marker.color);
            item.radius = round;
            item.lineWidth = 1;
            m_lastFont = 0;
            add(std::move(item));
            return;
        }
        // Numbered kinds all count in decimal here.
        if (!marker.font) return;
        const Font& f = font(marker.font);
        PageItem item;
        item.kind = PageItem::Kind::TEXT;
        item.text = std::to_string(marker.index) + ".";
        float width = shape(item.text.c_str(), f, item.glyphs);
        // Numbers are aligned to the right so that their dots line up: a label 12 wide in a box
        // ending at 40 covers 26 to 38, two pixels short of the edge. Longer numbers grow to the
        // left.
        item.box = PageRect{float(p.right()) - width - 2, float(p.y), width, float(p.height)};
        item.baseline = float(p.bottom());
        item.fontSize = f.size;
        item.color = toColor(marker.color);
        add(std::move(item));
    }

    // Pictures
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override {
        // Nothing is loaded here. The address is only listed, once and in the order first met, and
        // the size arrives later through setImageSize.
        std::string url = resolve(src, baseurl);
        if (url.empty() || std::find(m_images.begin(), m_images.end(), url) != m_images.end()) return;
        // Tested after the search for duplicates, so a repeat of a listed picture does not mark
        // the page as capped.
        if (m_images.size() >= m_limits.maxImages) {
            m_imagesCapped = true;
            return;
        }
        m_images.push_back(url);
        // Pictures may be reported after begin() has filled the model, so its copy is brought up
        // to date.
        m_model.images = m_images;
    }
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                        litehtml::size& sz) override {
        // A picture whose size is not known yet counts as 0 by 0; a layout after setImageSize
        // gives it its room. The address is resolved the same way as in load_image, or the lookup
        // would miss.
        auto it = m_sizes.find(resolve(src, baseurl));
        sz.width = it == m_sizes.end() ? 0 : int(it->second.width);
        sz.height = it == m_sizes.end() ? 0 : int(it->second.height);
    }

    void draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) override {
        PageRect clip = toRect(bg.clip_box);
        if (bg.image.empty()) {
            if (bg.color.alpha > 0)
                fill(clip, toColor(bg.color), bg.is_root ? 0 : cornerRadius(bg.border_radius, clip));
            return;
        }
        std::string url = resolve(bg.image.c_str(), bg.baseurl.c_str());
        // A picture of unknown size has no tile to draw. This also keeps the divisions by w and h
        // below from dividing by zero.
        if (url.empty() || bg.image_size.width <= 0 || bg.image_size.height <= 0) return;
        float w = float(bg.image_size.width), h = float(bg.image_size.height);
        float x0 = float(bg.position_x), y0 = float(bg.position_y);  // page coordinates already
        bool rx = bg.repeat == litehtml::background_repeat_repeat ||
                  bg.repeat == litehtml::background_repeat_repeat_x;
        bool ry = bg.repeat == litehtml::background_repeat_repeat ||
                  bg.repeat == litehtml::background_repeat_repeat_y;
        // Tiles start left of and above the painting area so that it is covered whole; the drawing repeats
        // them over what is on the screen (a small tile on a long page would be millions of items).
        if (rx) x0 -= std::ceil((x0 - clip.x) / w) * w;
        // The start ends up at the painting area's edge or less than one tile before it. With x0 =
        // 100, clip.x = 30 and w = 40, 70 / 40 rounds up to 2 and x0 becomes 20. It works from the
        // other side too: x0 = -100 gives -3 and again 20.
        if (ry) y0 -= std::ceil((y0 - clip.y) / h) * h;
        PageItem item;
        item.kind = PageItem::Kind::IMAGE;
        item.url = url;
        item.box = PageRect{x0, y0, w, h};
        item.clip = clip;
        item.repeatX = rx;
        item.repeatY = ry;
        item.color = Color4B(255, 255, 255, 255);
        // m_lastFont may stay as it is: draw_text also checks the kind of the last item, so words
        // do not join across a picture.
        add(std::move(item));
    }

    void draw_borders(litehtml::uint_ptr, const litehtml::borders& b, const litehtml::position& p,
                      bool) override {
        // Styles other than none and hidden count as shown and are drawn as solid lines.
        auto shown = [](const litehtml::border& side) {
            return side.width > 0 && side.style != litehtml::border_style_none &&
                   side.style != litehtml::border_style_hidden;
        };
        float x = float(p.x), y = float(p.y), w = float(p.width), h = float(p.height);
        float radius = cornerRadius(b.radius, toRect(p));
        auto same = [&](const litehtml::border& side) {
            return shown(side) && side.width == b.top.width && toColor(side.color) == toColor(b.top.color);
        };
        // A single rounded frame has one colour and one line width, so it can stand only for four
        // equal sides. Other borders become up to four straight strips, even when the box has a
        // radius.
        if (radius > 0 && same(b.top) && same(b.right) && same(b.bottom) && same(b.left)) {
            PageItem item;
            item.kind = PageItem::Kind::FRAME;
            item.box = toRect(p);
            item.color = toColor(b.top.color);
            item.radius = radius;
            item.lineWidth = float(b.top.width);
            m_lastFont = 0;
            if (item.color.a > 0) add(std::move(item));
            return;
        }
        // The strips lie inside the border box. With y = 10, h = 50 and a bottom width of 3, the
        // bottom strip starts at 57.
        if (shown(b.top)) fill(PageRect{x, y, w, float(b.top.width)}, toColor(b.top.color));
        if (shown(b.bottom))
            fill(PageRect{x, y + h - float(b.bottom.width), w, float(b.bottom.width)},
                 toColor(b.bottom.color));
        if (shown(b.left)) fill(PageRect{x, y, float(b.left.width), h}, toColor(b.left.color));
        if (shown(b.right))
            fill(PageRect{x + w - float(b.right.width), y, float(b.right.width), h}, toColor(b.right.color));
    }

    void set_caption(const litehtml::tchar_t* caption) override {
        // Kept outside the model as well, since begin() replaces the model before each layout.
        m_title = caption ? caption : "";
        m_model.title = m_title;
    }
    void set_base_url(const litehtml::tchar_t* base) override {
        if (base && *base) m_baseUrl = resolveUrl(m_baseUrl, base);
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}
    // Goes byte by byte, so it is meant for ASCII letters; the bytes of longer characters pass
    // unchanged in the C locale. Other transforms leave the text as it is.
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        for (char& c : text) {
            if (tt == litehtml::text_transform_uppercase)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            if (tt == litehtml::text_transform_lowercase)
                c = char(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    // Style sheets of other addresses are not fetched: a page brings its styles inline.
    void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
    // Clips are not recorded, so content that overflows its box stays in the model whole.
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
    void del_clip() override {}
    void get_client_rect(litehtml::position& client) const override {
        client = litehtml::position(0, 0, int(m_width), int(m_height));
    }
    // Null leaves the choice to litehtml, which then makes its own element for the tag.
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        return nullptr;
    }
    // These values decide which media queries apply. They follow the size given to begin(), so
    // litehtml has to be told to look again after it changes.
    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = int(m_width);
        media.height = media.device_height = int(m_height);
        media.color = 8;
        media.color_index = 256;
        media.monochrome = 0;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "zh";
        culture = "CN";
    }

    std::string resolve(const char* src, const char* baseurl) const {
        // An empty result means no address, and callers test for it. A given base may itself be
        // relative, so it is resolved against the page's base before the source is resolved
        // against it.
        if (!src || !*src) return std::string();
        std::string base = baseurl && *baseurl ? resolveUrl(m_baseUrl, baseurl) : m_baseUrl;
        return resolveUrl(base, src);
    }

  private:
    // Whether a word ends with an opening mark (which keeps the next character with it).
    static bool lastOpening(const std::string& word) {
        // Walks back over continuation bytes to the lead byte of the last character. For an ASCII
        // letter followed by （ (bytes EF BC 88) i goes from 4 to 2, and decoding starts at index
        // 1. An empty word has no last character and gives false.
        size_t i = word.size();
        while (i > 0 && (static_cast<unsigned char>(word[i - 1]) & 0xC0) == 0x80)
            --i;
        if (i == 0) return false;
        const char* p = word.c_str() + i - 1;
        return isOpeningMark(nextCodepoint(p));
    }

    const Font& font(litehtml::uint_ptr h) const {
        static const Font kNone;
        // Handle 0 and unknown handles get a default font, so callers need no check of their own.
        return h >= 1 && h <= m_fonts.size() ? m_fonts[h - 1] : kNone;
    }

    // Places the glyphs of a run (each from the face that has it, the CJK fallback included); returns its
    // width.
    float shape(const char* text, const Font& f, std::vector<PageGlyph>& glyphs) {
        // Glyphs are appended, not replaced, which lets draw_text extend a run in place. Positions
        // start at 0 for each call.
        FontCache* fonts = m_fontCache;
        float x = 0;
        uint32_t prev = 0;
        int prevFace = -1;
        for (uint32_t cp : utf8ToCodepoints(text ? text : "")) {
            int face = fonts->faceForCodepoint(f.face, cp);
            // Kerning pairs belong to one face, so none is applied where the fallback face takes
            // over or at the start of the text.
            if (face == prevFace && prev) x += fonts->getKerning(face, prev, cp, f.size);
            // Measuring uses the cache's face number, while the stored glyph carries the number
            // the drawing knows.
            glyphs.push_back(PageGlyph{cp, drawnFace(face), x});
            x += fonts->getAdvance(face, cp, f.size);
            prev = cp;
            prevFace = face;
        }
        return x;
    }

    // The id the drawing knows a face of m_fontCache by.
    int drawnFace(int face) {
        // Without a mapping the two numbers are the same; a negative face has no slot in the map
        // and is passed on.
        if (!m_faceOf || face < 0) return face;
        if (size_t(face) >= m_faceMap.size()) m_faceMap.resize(size_t(face) + 1, kUnmapped);
        // The reference is taken after the resize, which may move the elements. Each face is asked
        // about once, then answered from the map.
        int& mapped = m_faceMap[size_t(face)];
        if (mapped == kUnmapped) mapped = m_faceOf(face);
        return mapped;
    }

    void fill(const PageRect& r, const Color4B& c, float radius = 0) {
        // Returns before m_lastFont is touched, so an invisible background between two words does
        // not split their run.
        if (r.width <= 0 || r.height <= 0 || c.a == 0) return;
        m_lastFont = 0;
        PageItem item;
        item.kind = PageItem::Kind::FILL;
        item.box = r;
        item.color = c;
        item.radius = radius;
        add(std::move(item));
    }
    void add(PageItem&& item) {
        // Only the top edge is tested: an item that starts above the limit and reaches past it is
        // kept whole. Items dropped here do not count as capped.
        if (item.box.y > m_limits.maxPageHeight) return;
        if (m_model.items.size() >= m_limits.maxItems) {
            m_itemsCapped = true;
            return;
        }
        m_model.items.push_back(std::move(item));
    }
    // One radius for all corners: theirs when they agree, else the smallest; at most half the box.
    static float cornerRadius(const litehtml::border_radiuses& r, const PageRect& box) {
        // Radii of 12, 12, 4 and 12 give 4, and one square corner makes all of them square. A
        // radius of 30 on a box of 100 by 20 is held to 10. Only the horizontal radii are read.
        int v = std::min({r.top_left_x, r.top_right_x, r.bottom_right_x, r.bottom_left_x});
        if (v <= 0) return 0;
        return std::min(float(v), std::min(box.width, box.height) / 2);
    }
    static Color4B toColor(const litehtml::web_color& c) { return Color4B(c.red, c.green, c.blue, c.alpha); }
    static PageRect toRect(const litehtml::position& p) {
        return PageRect{float(p.x), float(p.y), float(p.width), float(p.height)};
    }

    // Marks a face that was not asked about yet. It has to differ from -1, which a mapping may
    // return and which is then remembered like other answers.
    static constexpr int kUnmapped = -1000000;
    PageLimits m_limits;
    FontCache* m_fontCache = FontCache::getInstance();
    std::function<int(int)> m_faceOf;
    // Indexed by the cache's face number; grows as faces are met.
    std::vector<int> m_faceMap;
    std::function<bool()> m_expired;
    bool m_stopped = false, m_parsing = false;
    unsigned m_checks = 0;
    std::string m_baseUrl;
    float m_width = 0, m_height = 0;
    PageModel m_model;
    std::vector<Font> m_fonts;
    // Full addresses without duplicates, at most maxImages of them.
    std::vector<std::string> m_images;
    std::string m_title;
    std::map<std::string, Size> m_sizes;
    bool m_itemsCapped = false, m_imagesCapped = false;
    litehtml::uint_ptr m_lastFont = 0;  // font of the last text run recorded, 0 after anything else
};

// Rectangles of a link: the boxes of the words and pictures inside it, joined along each line.
void linkBoxes(const litehtml::element::ptr& el, std::vector<PageRect>& boxes, int depth) {
    // Bounds the recursion; anything nested deeper inside the link adds no box.
    if (depth > 64) return;
    size_t n = el->get_children_count();
    // A picture counts as one box even when it has children. Inner elements give no box of their
    // own, only their leaves do.
    if (n == 0 || el->is_replaced()) {
        litehtml::position p = el->get_placement();
        if (p.width <= 0 || p.height <= 0) return;
        PageRect r{float(p.x), float(p.y), float(p.width), float(p.height)};
        if (!boxes.empty()) {
            PageRect& last = boxes.back();
            // Boxes on one line join when they touch or leave a gap of at most one pixel. A box
            // from 10 to 40 and one from 41 to 61 become one of width 51. The maximum keeps the
            // width when the new box lies within the old one. A word on the next line, or of
            // another height, starts a new box.
            if (last.y == r.y && last.height == r.height && r.x <= last.right() + 1 && r.x >= last.x) {
                last.width = std::max(last.right(), r.right()) - last.x;
                return;
            }
        }
        boxes.push_back(r);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        linkBoxes(el->get_child(int(i)), boxes, depth + 1);
}

// Keeps one parsed document and lays it out as often as asked. setPage cuts the HTML, parses it
// and checks the resulting tree; layout() renders and draws that document through the container.
// Once the picture sizes are known, another layout() uses them without parsing again. A page that
// runs out of budget is replaced by a message, and layout() then works on that.
class LitehtmlPageRenderer : public PageRenderer {
  public:
    explicit LitehtmlPageRenderer(const PageLimits& limits) : m_limits(limits), m_container(limits) {
        // The context is shared by all pages of this renderer, so the style sheet is parsed once,
        // before the first document is made.
        m_context.load_master_stylesheet(kMasterCss);
    }

    void setFonts(FontCache* fonts, std::function<int(int)> faceOf) override {
        m_container.setFonts(fonts, std::move(faceOf));
    }
    void setLogSink(std::function<void(const std::string&)> sink) override { m_sink = std::move(sink); }
    // Parsing and the layouts after it draw on the same allowance. Abandoning a page removes the
    // budget, so it has to be set again if the next page is to have one.
    void setBudget(std::function<bool()> expired) override { m_container.setBudget(std::move(expired)); }
    bool abandoned() const override { return m_abandoned; }

    void setPage(const std::string& html, const std::string& url) override {
        // The old document goes first, while the container it calls back into still holds the
        // state of its page.
        m_document.reset();
        m_abandoned = false;
        m_url = url;
        m_container.resetPage(url);
        m_container.imageSizes().clear();
        // capHtml works in place, so it gets a copy.
        std::string text = html;
        m_cut = capHtml(text, m_limits);
        if (!m_cut.empty())
            note(stringFormat("WebView: page %s cut to the renderer's limits (%s)", url.c_str(), m_cut.c_str()));
        // The view's size is not known yet. Media queries are judged again in layoutDocument,
        // where it is.
        m_container.begin(url, 0, 0);
        // Stays on during the passes below, since they parse too.
        m_container.setParsing(true);
        m_document = litehtml::document::createFromUTF8(text.c_str(), &m_container, &m_context);
        // The cut counts tags the way the parser mostly does; the tree the parser built is what lays out. A
        // page whose tree still nests tables (or anything) past the limits is shown without its tables, and
        // failing that as plain text.
        for (int pass = 0; pass < 2 && m_document && !m_container.expiredNow() && !withinLimits(); ++pass) {
            // The second pass starts from the text without tables. The loop condition asks the
            // budget before it walks the tree, so a page that is out of time is not examined
            // further.
            text = pass == 0 ? withoutTables(text) : plainText(text);
            // The word is added to m_cut by the first pass and found there by the second, so one
            // page is noted once.
            if (m_cut.find("structure") == std::string::npos) {
                m_cut += std::string(m_cut.empty() ? "" : ", ") + "structure";
                note(stringFormat("WebView: page %s nests past the renderer's limits; it is shown %s", url.c_str(),
                                  pass == 0 ? "without its tables" : "as plain text"));
            }
            m_container.resetPage(url);
            m_document = litehtml::document::createFromUTF8(text.c_str(), &m_container, &m_context);
        }
        m_container.setParsing(false);
        // Each page may report its limits once, however often it is laid out.
        m_reportedItems = m_reportedImages = false;
        // A budget spent while parsing raised no exception; the callbacks only left text out. The
        // tree is then incomplete and is replaced here.
        if (m_container.expiredNow()) abandon();
    }

    void setImageSize(const std::string& url, const Size& size) override {
        // The address must be one listed in the model's images. The size counts from the next
        // layout on.
        m_container.imageSizes()[url] = size;
    }

    PageModel layout(float width, float height) override {
        try {
            return layoutDocument(width, height);
        } catch (const OverBudget&) {
            abandon();
            // Cannot run out again: abandon() has removed the budget, so expired() answers false
            // throughout.
            return layoutDocument(width, height);
        }
    }

  private:
    PageModel layoutDocument(float width, float height) {
        // Comes first, because media_changed and render ask the container for the size set here.
        m_container.begin(m_url, width, height);
        if (!m_document) return m_container.model();
        m_document->media_changed();
        // litehtml gets a width of at least one pixel, also for an empty view.
        m_document->render(std::max(1, int(width)));
        PageModel& model = m_container.model();
        model.width = float(m_document->width());
        model.height = std::min(float(m_document->height()), m_limits.maxPageHeight);
        // The clip is widened to the document, so content that sticks out is recorded. For a view
        // of 400 and a table that needs 620, the clip is 620 wide.
        litehtml::position clip(0, 0, std::max(int(width), m_document->width()), int(model.height));
        // Drawing from origin (0, 0) makes the recorded positions page coordinates. The first
        // argument is a drawing handle, which the container ignores.
        m_document->draw(0, 0, 0, &clip);
        collectLinks(model);
        model.capped = !m_cut.empty() || m_container.itemsCapped() || m_container.imagesCapped();
        if (m_container.itemsCapped() && !m_reportedItems) {
            m_reportedItems = true;
            note(stringFormat("WebView: page %s cut at %zu drawing items", m_url.c_str(), m_limits.maxItems));
        }
        if (m_container.imagesCapped() && !m_reportedImages) {
            m_reportedImages = true;
            note(stringFormat("WebView: page %s shows only its first %zu pictures", m_url.c_str(),
                              m_limits.maxImages));
        }
        // The message itself reaches no limit, so the flag is set by hand.
        if (m_abandoned) model.capped = true;
        return model;
    }

    // The page ran out of time: its document (in whatever state the unwinding left it) is replaced by a
    // short message, laid out without a budget.
    void abandon() {
        m_abandoned = true;
        // The order matters: the unfinished document is released first, and the budget is lifted
        // before the message is parsed, since split_text would otherwise leave its text out. m_url
        // stays, so the model still names the page that was asked for.
        m_document.reset();
        m_container.setBudget(nullptr);
        m_container.setParsing(false);
        m_container.resetPage(m_url);
        m_container.imageSizes().clear();
        std::string message = std::string("<body><p>") + kAbandonedPageText + "</p></body>";
        m_document = litehtml::document::createFromUTF8(message.c_str(), &m_container, &m_context);
    }

    void note(const std::string& line) {
        if (m_sink)
            m_sink(line);
        else
            log("%s", line.c_str());
    }

    // Whether the parsed tree nests tables (by their display, so styled ones count) and elements within the
    // limits; a walk with its own stack, as the tree may be deep.
    bool withinLimits() const {
        struct Entry {
            litehtml::element::ptr el;
            int depth, tables;
        };
        // Each entry carries the counts of its own path from the root, so tables side by side do
        // not add up; only tables within tables do.
        std::vector<Entry> stack{{m_document->root(), 0, 0}};
        while (!stack.empty()) {
            Entry e = stack.back();
            stack.pop_back();
            if (!e.el) continue;
            litehtml::style_display d = e.el->get_display();
            int tables = e.tables + (d == litehtml::display_table || d == litehtml::display_inline_table ? 1 : 0);
            // capHtml does not count p, li, td and their like as nesting, so a page within its
            // limits can still build a tree deeper than maxDepth. The doubled bound leaves room
            // for them.
            if (tables > m_limits.maxTableDepth || e.depth > 2 * m_limits.maxDepth) return false;
            for (int i = 0, n = int(e.el->get_children_count()); i < n; ++i)
                stack.push_back({e.el->get_child(i), e.depth + 1, tables});
        }
        return true;
    }
    // The page with every table tag taken out (their text stays).
    static std::string withoutTables(const std::string& html) {
        static const char* const kTableTags[] = {"table", "tbody", "thead", "tfoot", "tr",
                                                 "td",    "th",    "caption", "col", "colgroup"};
        std::string out;
        out.reserve(html.size());
        for (size_t i = 0; i < html.size();) {
            size_t lt = html.find('<', i);
            if (lt == std::string::npos) {
                out.append(html, i, std::string::npos);
                break;
            }
            out.append(html, i, lt - i);
            // Skips the slash of a closing tag, so opening and closing tags give the same name.
            size_t nameStart = lt + 1 + (lt + 1 < html.size() && html[lt + 1] == '/' ? 1 : 0);
            size_t nameEnd = nameStart;
            // The whole name is read before it is compared, so track is not taken for tr.
            while (nameEnd < html.size() && std::isalnum(static_cast<unsigned char>(html[nameEnd])))
                ++nameEnd;
            std::string name = html.substr(nameStart, nameEnd - nameStart);
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            bool table = nameEnd > nameStart && std::any_of(std::begin(kTableTags), std::end(kTableTags),
                                                            [&](const char* t) { return name == t; });
            size_t gt = html.find('>', nameEnd);
            if (table) {
                // A table tag that never ends takes the rest of the page with it.
                i = gt == std::string::npos ? html.size() : gt + 1;
                // The space keeps the text of neighbouring cells apart: cells a and b come out as
                // two words and not as ab.
                out += ' ';
            } else {
                // Only the bracket is copied; the rest of the tag follows as ordinary text in the
                // next round.
                out += '<';
                i = lt + 1;
            }
        }
        return out;
    }
    // The page's text alone, escaped: no element nests.
    static std::string plainText(const std::string& html) {
        // With each opening bracket escaped the parser finds no tag inside, so the tree stays flat
        // whatever the page holds. Tags appear as written, and so do entities, because the
        // ampersand is escaped too. The style keeps line breaks and wraps long lines.
        std::string out = "<pre style='white-space:pre-wrap'>";
        for (char c : html) {
            if (c == '<')
                out += "&lt;";
            else if (c == '&')
                out += "&amp;";
            else
                out += c;
        }
        return out + "</pre>";
    }

    // Runs after render(), because the boxes come from the finished layout.
    void collectLinks(PageModel& model) {
        litehtml::element::ptr root = m_document->root();
        if (!root) return;
        for (const litehtml::element::ptr& a : root->select_all("a[href]")) {
            const char* href = a->get_attr("href");
            std::string url = m_container.resolve(href, nullptr);
            // Links to a place in the same page are left out. The raw attribute is tested, since
            // resolving has already turned it into a full address.
            if (url.empty() || (href && href[0] == '#')) continue;
            std::vector<PageRect> boxes;
            // An inline link can wrap, and one box around it would also cover text of its
            // neighbours; it gets a box for each piece of line.
            if (a->get_display() == litehtml::display_inline) {
                linkBoxes(a, boxes, 0);
            } else {
                // The whole box is the target, padding and border included.
                litehtml::position p = a->get_placement();
                // The placement covers the content alone. With x = 20, a width of 100, and 5 of
                // padding and 1 of border on both sides, the target starts at 14 and is 112 wide.
                litehtml::margins pad = a->get_paddings(), border = a->get_borders();
                p.x -= pad.left + border.left;
                p.y -= pad.top + border.top;
                p.width += pad.left + pad.right + border.left + border.right;
                p.height += pad.top + pad.bottom + border.top + border.bottom;
                boxes.push_back(PageRect{float(p.x), float(p.y), float(p.width), float(p.height)});
            }
            for (const PageRect& r : boxes)
                model.links.push_back(PageLink{url, r});
            // Checked after a link is complete, so the list may run over the limit by the boxes of
            // that link.
            if (model.links.size() > m_limits.maxItems) break;
        }
    }

    PageLimits m_limits;
    litehtml::context m_context;
    Container m_container;
    // Declared after the context and the container it refers to: members are destroyed in reverse
    // order, so the document goes before them.
    litehtml::document::ptr m_document;
    // m_cut names the limits the page ran into, separated by commas; while it is not empty, each
    // layout is marked as capped.
    std::string m_url, m_cut;
    bool m_reportedItems = false, m_reportedImages = false, m_abandoned = false;
    std::function<void(const std::string&)> m_sink;
};

}  // namespace

const char kAbandonedPageText[] = "This page is too large to show.";

std::unique_ptr<PageRenderer> PageRenderer::create(const PageLimits& limits) {
    return std::make_unique<LitehtmlPageRenderer>(limits);
}

}  // namespace web
}  // namespace engine
