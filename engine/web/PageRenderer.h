#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/base/Types.h"
#include "engine/web/PageModel.h"

namespace engine {
class FontCache;
namespace web {

// Limits that keep a hostile page (huge, deeply nested, malformed) from taking the process down or holding
// the main thread; whatever is cut is logged once per page.
struct PageLimits {
    size_t maxHtmlBytes = 1 << 20;  // the rest of the page is dropped
    int maxDepth = 128;             // elements nested deeper are dropped (their text stays)
    int maxTableDepth = 4;          // tables inside this many tables are dropped (their text stays)
    size_t maxElements = 20000;     // tags after that many are dropped
    size_t maxItems = 40000;        // drawing items recorded
    size_t maxImages = 64;          // pictures a page may use
    float maxFontSize = 160;        // CSS font sizes are clamped to this
    float maxPageHeight = 200000;   // the laid-out page is cut at this height
    double maxLayoutSeconds = 2;    // the page worker abandons a parse and layout that takes longer
};

// Turns a page's HTML and CSS into a PageModel. One renderer holds one page at a time; the web view keeps
// one per view. The default backend is litehtml (engine/web/LitehtmlPageRenderer.cpp, the only file that
// sees its headers).
class PageRenderer {
  public:
    virtual ~PageRenderer() = default;

    // Parses a page; the previous one is dropped. `url` is the address relative references resolve against.
    virtual void setPage(const std::string& html, const std::string& url) = 0;
    // The natural size of a picture that arrived (absolute address); lay the page out again to use it.
    virtual void setImageSize(const std::string& url, const Size& size) = 0;
    // Lays the page out for a view `width` CSS pixels wide and `height` high and records it.
    virtual PageModel layout(float width, float height) = 0;

    // Off the main thread (the page worker): text is measured with `fonts` instead of the shared instance,
    // and each face id a glyph records is `faceOf(id of fonts)`, the id the drawing uses.
    virtual void setFonts(FontCache* fonts, std::function<int(int)> faceOf) = 0;
    // Log lines go to `sink` instead of the log (the worker hands them to the main thread).
    virtual void setLogSink(std::function<void(const std::string&)> sink) = 0;
    // `expired` is asked now and then while parsing and laying out; once it says true the work stops: the
    // parse reads no more text, a layout stops at once, and the page is replaced by a short message saying
    // it could not be shown (abandoned() is then true). Null: no budget.
    virtual void setBudget(std::function<bool()> expired) = 0;
    virtual bool abandoned() const = 0;

    static std::unique_ptr<PageRenderer> create(const PageLimits& limits = PageLimits());
};

// What a page that ran out of time shows.
extern const char kAbandonedPageText[];

// Cuts a page's HTML to the limits' size, depth and element count (the parser and layout recurse per
// level). Returns what was cut, "" when nothing was.
std::string capHtml(std::string& html, const PageLimits& limits);

}  // namespace web
}  // namespace engine
