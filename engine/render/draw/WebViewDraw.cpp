// Drawing hook of the web view: a white page area, then the page model's fills, pictures and text runs,
// clipped to the view's rectangle and shifted by its scroll.
#include <algorithm>
#include <cmath>

#include "engine/assets/Texture2D.h"
#include "engine/render/DrawRecorder.h"
#include "engine/ui/WebView.h"

namespace engine {

namespace {

std::vector<Vec2> quadOf(float x, float y, float w, float h) {
    return {Vec2(x, y), Vec2(x + w, y), Vec2(x + w, y + h), Vec2(x, y + h)};
}

// Page space (y down) to texture pixels of an image drawn upright into `box`.
AffineTransform boxToImage(const web::PageRect& box, float imageW, float imageH) {
    // Solved so that the box's left and top edges map to 0 and its far edges to the image size: a
    // box at x 100, 50 wide, with a 200-pixel image gives a = 4 and tx = -400, so 100 goes to 0
    // and 150 to 200. An empty side gets scale 0 instead of a division by zero.
    AffineTransform t;
    t.a = box.width > 0 ? imageW / box.width : 0;
    t.d = box.height > 0 ? imageH / box.height : 0;
    t.tx = -box.x * t.a;
    t.ty = -box.y * t.d;
    return t;
}

// A box with rounded corners as a convex polygon, corners of `steps` segments each, clockwise from the
// top-left corner's start (page space, y down). Boxes of the same steps give corresponding points.
std::vector<Vec2> roundedBox(const web::PageRect& b, float r, int steps = 6) {
    // The radius is held to half the shorter side so that opposite corners cannot overlap: a 40 by
    // 10 box asked for 8 gets 5. A negative limit or radius ends as 0.
    r = std::max(0.f, std::min(r, std::min(b.width, b.height) / 2));
    const float kHalfPi = 1.5707963f;
    struct Corner {
        float cx, cy, start;
    } corners[4] = {{b.x + r, b.y + r, 2 * kHalfPi},
                    {b.right() - r, b.y + r, 3 * kHalfPi},
                    {b.right() - r, b.bottom() - r, 0},
                    {b.x + r, b.bottom() - r, kHalfPi}};
    std::vector<Vec2> pts;
    // Both ends of each arc are included, so the result has 4 * (steps + 1) points, 28 by default,
    // even at radius 0 where a corner's points coincide. FRAME pairs points by index and needs
    // this fixed count.
    for (const Corner& c : corners)
        for (int i = 0; i <= steps; ++i) {
            float a = c.start + kHalfPi * float(i) / float(steps);
            pts.emplace_back(c.cx + r * std::cos(a), c.cy + r * std::sin(a));
        }
    return pts;
}

// Only the alpha is scaled; the item keeps its own red, green and blue. An item alpha of 128 under
// a view alpha of 0.5 gives about 0.25.
Color4F tinted(const Color4B& c, float alpha) {
    return Color4F(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f * alpha);
}

// Boxes that merely touch do not count as meeting (0..10 and 10..20 give false), and `out` is left
// unwritten whenever the result is false.
bool intersect(const web::PageRect& a, const web::PageRect& b, web::PageRect& out) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.right(), b.right()), y1 = std::min(a.bottom(), b.bottom());
    if (x1 <= x0 || y1 <= y0) return false;
    out = web::PageRect{x0, y0, x1 - x0, y1 - y0};
    return true;
}

}  // namespace

namespace ui {

// Items are recorded in list order, so a later one covers an earlier one. Their geometry stays in
// page pixels and goes through one matrix, `pm`, to the canvas.
void WebView::recordDraw(DrawRecorder& r, const DrawState& state) {
    const AffineTransform& m = state.m;
    const Color4F& color = state.color;
    WebView* view = this;
    Size cs = getContentSize();
    if (cs.width <= 0 || cs.height <= 0) return;
    std::vector<Vec2> area = quadOf(0, 0, cs.width, cs.height);
    r.fillNodePolygon(area.data(), 4, m, Color4F(1, 1, 1, color.a));
    const web::PageModel* page = view->getPage();
    // A stencil pass needs only the view's shape, which the white area has already supplied, so
    // the page's contents are left out of it.
    if (!page || r.isStencilPass()) return;

    // Everything the page draws stays inside the view's rectangle.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    // A scissor is an upright pixel rectangle, so it is taken as the bounds of all four
    // transformed corners; with a rotated or mirrored matrix no single corner is reliably the
    // minimum.
    for (const Vec2& q : area) {
        Vec2 p = m.apply(q);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    PixelRect saved = r.scissor();
    PixelRect clip = saved.intersect(PixelRect{int(std::floor(x0 + 0.5f)), int(std::floor(y0 + 0.5f)),
                                               int(std::floor(x1 + 0.5f)), int(std::floor(y1 + 0.5f))});
    if (clip.empty()) return;
    r.setScissor(clip);

    // Page CSS pixels (y down) to the view's node space (y up), scrolled.
    float s = view->getPageScale();
    // The negative d flips y, and ty puts the scrolled-to line at the view's top. With s = 2,
    // height 300 and scroll 100, page y 50 maps to -100 + 400 = 300, the top, and page y 200 to 0,
    // the bottom.
    AffineTransform toNode;
    toNode.a = s;
    toNode.d = -s;
    toNode.ty = cs.height + view->getScrollY();
    AffineTransform pm = m.concat(toNode);
    // The square root of the determinant is the mean scale, unaffected by rotation or the y flip:
    // 4 across and 1 down give 2.
    float k = std::sqrt(std::fabs(pm.a * pm.d - pm.b * pm.c));  // canvas pixels per page pixel
    web::PageRect visible{0, view->getScrollY() / s, std::max(page->width, cs.width / s), cs.height / s};

    for (const web::PageItem& item : page->items) {
        web::PageRect shown;
        bool repeated = item.repeatX || item.repeatY;
        // A repeating item is tested by its painting area because its box is just one tile, which
        // may be scrolled away while others show. Text passes through to its own vertical test
        // below.
        if (!intersect(repeated ? item.clip : item.box, visible, shown) && item.kind != web::PageItem::Kind::TEXT)
            continue;
        switch (item.kind) {
            case web::PageItem::Kind::FILL: {
                std::vector<Vec2> q = item.radius > 0
                                          ? roundedBox(item.box, item.radius)
                                          : quadOf(item.box.x, item.box.y, item.box.width, item.box.height);
                r.fillNodePolygon(q.data(), int(q.size()), pm, tinted(item.color, color.a));
                break;
            }
            case web::PageItem::Kind::FRAME: {
                // The ring between the outer edge and the inner one, as quads between matching points.
                float lw = item.lineWidth;
                web::PageRect inner{item.box.x + lw, item.box.y + lw, item.box.width - 2 * lw,
                                    item.box.height - 2 * lw};
                std::vector<Vec2> outer = roundedBox(item.box, item.radius);
                std::vector<Vec2> in = roundedBox(inner, std::max(0.f, item.radius - lw));
                Color4F c = tinted(item.color, color.a);
                // Borders that meet leave no hole, so the whole outer shape is filled: a box 10
                // wide with a line of 5 has an inner width of 0.
                if (inner.width <= 0 || inner.height <= 0) {
                    r.fillNodePolygon(outer.data(), int(outer.size()), pm, c);
                    break;
                }
                // The modulo joins the last point back to the first, closing the ring.
                for (size_t i = 0; i < outer.size(); ++i) {
                    size_t j = (i + 1) % outer.size();
                    Vec2 q[4] = {outer[i], outer[j], in[j], in[i]};
                    r.fillNodePolygon(q, 4, pm, c);
                }
                break;
            }
            case web::PageItem::Kind::IMAGE: {
                Texture2D* tex = view->getPageImage(item.url);
                if (!tex || item.box.width <= 0 || item.box.height <= 0) break;
                float tw = float(tex->getPixelsWide()), th = float(tex->getPixelsHigh());
                // The tiles of a repeated background that meet the visible part of its painting area (at most
                // kMaxTiles a frame: a one-pixel tile would otherwise cost a quad per pixel).
                constexpr long kMaxTiles = 16384;
                web::PageRect area;
                if (!intersect(item.clip, visible, area)) break;
                // With no repeat on an axis the range stays 0..0, the item's own box. Otherwise it
                // spans the tiles meeting `area`: for a box at 10, 20 wide, and an area of 55..95,
                // floor(2.25) = 2 and ceil(4.25) - 1 = 4. The ceil minus one leaves out a tile
                // that starts exactly on the far edge.
                long i0 = 0, i1 = 0, j0 = 0, j1 = 0;
                if (item.repeatX) {
                    i0 = long(std::floor((area.x - item.box.x) / item.box.width));
                    i1 = long(std::ceil((area.right() - item.box.x) / item.box.width)) - 1;
                }
                if (item.repeatY) {
                    j0 = long(std::floor((area.y - item.box.y) / item.box.height));
                    j1 = long(std::ceil((area.bottom() - item.box.y) / item.box.height)) - 1;
                }
                long drawn = 0;
                // The cap is tested in both loops, so reaching it ends the rows too; tiles skipped
                // by `continue` also count towards it.
                for (long j = j0; j <= j1 && drawn < kMaxTiles; ++j) {
                    for (long i = i0; i <= i1 && drawn < kMaxTiles; ++i, ++drawn) {
                        web::PageRect tile{item.box.x + float(i) * item.box.width,
                                           item.box.y + float(j) * item.box.height, item.box.width,
                                           item.box.height};
                        web::PageRect part;
                        if (!intersect(tile, item.clip, part)) continue;
                        std::vector<Vec2> q = quadOf(part.x, part.y, part.width, part.height);
                        // The mapping uses the whole tile, not the cut part, so a tile trimmed by
                        // the painting area shows the matching piece of the picture instead of a
                        // squeezed whole.
                        r.drawTexturedNodePolygon(q.data(), 4, pm, tex, boxToImage(tile, tw, th),
                                                  PixelRect{0, 0, int(tw), int(th)}, tinted(item.color, color.a));
                    }
                }
                break;
            }
            case web::PageItem::Kind::TEXT: {
                if (item.box.bottom() < visible.y || item.box.y > visible.bottom()) break;
                Color4F c = tinted(item.color, color.a);
                // Glyphs are rasterised at their size on the canvas, then `kk` brings their
                // metrics back to page pixels. Font size 16 with k = 2 gives px 32 and kk 2, so a
                // glyph image 20 wide covers 10 page pixels. Deriving kk from the clamped px keeps
                // the layout size right at the limits.
                float px = std::clamp(item.fontSize * k, 1.f, 512.f);
                float kk = px / std::max(0.01f, item.fontSize);  // glyph pixels per page pixel
                // Bold without a bold face: the run is drawn twice, a pixel apart.
                int passes = item.bold ? 2 : 1;
                for (int pass = 0; pass < passes; ++pass) {
                    float shift = pass * std::max(0.6f, item.fontSize / 16) * 0.75f;
                    for (const web::PageGlyph& g : item.glyphs) {
                        if (g.face < 0) continue;
                        const GlyphCache::Image& img = r.glyph(g.face, g.codepoint, px);
                        if (img.width <= 0 || img.height <= 0) continue;
                        // Page y grows downwards, so the image's top offset is subtracted from the
                        // baseline to place the glyph's upper edge.
                        web::PageRect dest{item.box.x + g.x + shift + img.left / kk,
                                           item.baseline - img.top / kk, img.width / kk, img.height / kk};
                        ImageView iv = img.view();
                        AffineTransform map = boxToImage(dest, float(img.width), float(img.height));
                        std::vector<Vec2> q = quadOf(dest.x, dest.y, dest.width, dest.height);
                        RasterVertex v[4];
                        for (int i = 0; i < 4; ++i) {
                            // The same page corner goes through both matrices, giving its canvas
                            // position and its glyph pixel.
                            Vec2 p = pm.apply(q[size_t(i)]), uv = map.apply(q[size_t(i)]);
                            v[i] = RasterVertex{p.x, p.y, uv.x, uv.y, c};
                        }
                        PixelRect clamp{0, 0, img.width, img.height};
                        r.fillVertices(v, 4, &iv, &clamp);
                    }
                }
                float thick = std::max(1.f, item.fontSize / 14);
                if (item.underline) {
                    std::vector<Vec2> q = quadOf(item.box.x, item.baseline + thick, item.box.width, thick);
                    r.fillNodePolygon(q.data(), 4, pm, c);
                }
                if (item.lineThrough) {
                    std::vector<Vec2> q =
                        quadOf(item.box.x, item.baseline - item.fontSize * 0.3f, item.box.width, thick);
                    r.fillNodePolygon(q.data(), 4, pm, c);
                }
                break;
            }
        }
    }
    // Every path after the scissor was narrowed leaves its loop or switch and arrives here, so
    // whatever is drawn next gets the caller's scissor back. A new early return above would have
    // to restore it too.
    r.setScissor(saved);
}

}  // namespace ui
}  // namespace engine
