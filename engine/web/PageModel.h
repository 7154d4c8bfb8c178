#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace engine {
namespace web {

// A laid-out web page as plain data: what the page renderer recorded, in the order it is drawn. Page
// coordinates are CSS pixels from the page's top-left corner, y down. The software renderer draws it; tests
// read it (which page, which text runs, which images, which links at which rectangles).
struct PageRect {
    float x = 0, y = 0, width = 0, height = 0;
    float right() const { return x + width; }
    float bottom() const { return y + height; }
    bool contains(float px, float py) const { return px >= x && px < right() && py >= y && py < bottom(); }
};

// One glyph of a text run: its code point, the font face that draws it and its pen x from the run's x.
struct PageGlyph {
    uint32_t codepoint = 0;
    int face = -1;
    float x = 0;
};

struct PageItem {
    // FRAME: a border of one width and colour all round a box with rounded corners (other borders are
    // FILLs, one per side).
    enum class Kind { FILL, TEXT, IMAGE, FRAME };
    Kind kind = Kind::FILL;
    PageRect
        box;  // FILL, FRAME: the area (outer edge); TEXT: the run's line box; IMAGE: where the picture goes
    Color4B color = Color4B(0, 0, 0, 255);
    float radius = 0;     // FILL, FRAME: corner radius
    float lineWidth = 0;  // FRAME
    // TEXT
    std::string text;
    std::vector<PageGlyph> glyphs;
    float baseline = 0;  // page y of the baseline
    float fontSize = 0;
    bool bold = false;
    bool underline = false;
    bool lineThrough = false;
    // IMAGE: absolute address; `clip` bounds what of it shows (a background's painting area). A repeated
    // background is one item: `box` is one tile, repeated across and/or down over all of `clip`.
    std::string url;
    PageRect clip;
    bool repeatX = false, repeatY = false;
};

struct PageLink {
    std::string url;  // absolute address
    PageRect box;
};

struct PageModel {
    std::string url;    // the page's address
    std::string title;  // <title>
    float width = 0, height = 0;
    std::vector<PageItem> items;
    std::vector<PageLink> links;      // one rectangle per line of each link's text
    std::vector<std::string> images;  // absolute addresses of every picture the page uses, first use first
    bool capped = false;              // something was cut to the renderer's limits (logged)

    std::vector<const PageItem*> itemsOf(PageItem::Kind kind) const;
    // The first text run containing `text`, or null.
    const PageItem* findText(const std::string& text) const;
    // The link under a page point, or null.
    const PageLink* linkAt(float x, float y) const;
};

}  // namespace web
}  // namespace engine
