#pragma once

#include <memory>
#include <string>

#include "engine/base/Types.h"
#include "engine/web/PageModel.h"

namespace engine {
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

    static std::unique_ptr<PageRenderer> create(const PageLimits& limits = PageLimits());
};

// Cuts a page's HTML to the limits' size, depth and element count (the parser and layout recurse per
// level). Returns what was cut, "" when nothing was.
std::string capHtml(std::string& html, const PageLimits& limits);

}  // namespace web
}  // namespace engine
