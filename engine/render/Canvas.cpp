/*
 * Paints polygons in software onto an RGBA8 pixel buffer, with a stencil of one byte per pixel for
 * nested clips. fillPolygon picks the colour source (texture, one colour or interpolated colours)
 * and hands a row painter to spans, which finds the covered pixels of each row inside the scissor.
 * While m_writingStencil is set, the same fills mark the stencil instead of painting; otherwise an
 * open clip lets through only pixels whose byte equals m_clipLevel. popClip hands a level's pixels
 * back to the level below. The scissor stays within m_bounds, so a canvas made as a band of
 * another writes only its own rows of the shared memory.
 */
#include "engine/render/Canvas.h"

#include "engine/render/BlendSpan.h"
#include "engine/render/RasterPlanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Gives x / 255 rounded down without a division, for any product of two bytes: 254 gives 0, 255
// gives 1 and 255 * 255 gives 255.
inline int div255(int x) {
    return (x + 1 + (x >> 8)) >> 8;
}

// Source-over with colour not premultiplied by alpha. The weights a and ia add up to 255, so no
// channel can overflow: 200 at alpha 128 over 100 is (25600 + 12700) / 255 = 150. The arithmetic
// equals that of blend::pixel, so a sprite looks the same whether it takes the fast path or this
// one.
inline void blendPixel(uint8_t* d, int r, int g, int b, int a) {
    if (a <= 0) return;
    if (a >= 255) {
        d[0] = uint8_t(r);
        d[1] = uint8_t(g);
        d[2] = uint8_t(b);
        d[3] = 255;
        return;
    }
    int ia = 255 - a;
    d[0] = uint8_t(div255(r * a + d[0] * ia));
    d[1] = uint8_t(div255(g * a + d[1] * ia));
    d[2] = uint8_t(div255(b * a + d[2] * ia));
    d[3] = uint8_t(a + div255(d[3] * ia));
}

// Adds the source scaled by its alpha. The sum must stop at 255 or the byte would wrap: 200 at
// alpha 128 adds 100, and over 200 that gives 255, not 44.
inline void addPixel(uint8_t* d, int r, int g, int b, int a) {
    if (a <= 0) return;
    d[0] = uint8_t(std::min(255, d[0] + div255(r * a)));
    d[1] = uint8_t(std::min(255, d[1] + div255(g * a)));
    d[2] = uint8_t(std::min(255, d[2] + div255(b * a)));
    d[3] = uint8_t(std::min(255, d[3] + a));
}

using raster::Gradients;
using raster::Plane;
using raster::fitGradients;
using raster::to8;

}  // namespace

// Rectangles that do not meet give all zeros: x from 0 to 10 against 20 to 30 would otherwise
// leave x0 = 20 and x1 = 10.
PixelRect PixelRect::intersect(const PixelRect& o) const {
    PixelRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    if (r.empty()) r = PixelRect{0, 0, 0, 0};
    return r;
}

Canvas::Canvas(int width, int height) {
    resize(width, height);
}

Canvas::Canvas(uint8_t* pixels, int width, int height, int pitch) {
    rebind(pixels, width, height, pitch);
}

// A view of rows y0 to y1 (exclusive) that copies no pixels. Its pointers still start at row 0, so
// drawing uses the coordinates of the whole canvas. The whole must outlive the view and must not
// be resized or rebound meanwhile, since that can replace the memory behind these pointers.
Canvas::Canvas(Canvas& whole, int y0, int y1) {
    m_data = whole.m_data;
    m_width = whole.m_width;
    m_height = whole.m_height;
    m_pitch = whole.m_pitch;
    m_stencil = whole.m_stencil;
    m_bounds = PixelRect{0, std::clamp(y0, 0, m_height), m_width, std::clamp(y1, 0, m_height)};
    resetScissor();
}

void Canvas::resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    m_own.assign(size_t(width) * size_t(height) * 4, 0);
    m_data = m_own.data();
    m_width = width;
    m_height = height;
    m_pitch = width * 4;
    m_ownStencil.assign(size_t(width) * size_t(height), 0);
    m_stencil = m_ownStencil.data();
    m_bounds = PixelRect{0, 0, width, height};
    resetScissor();
    m_clipLevel = 0;
}

// Draws into memory the caller owns and must keep alive; its contents are left as they are. The
// pitch is in bytes and may include padding, while the stencil is the canvas's own and always has
// m_width bytes per row.
void Canvas::rebind(uint8_t* pixels, int width, int height, int pitch) {
    m_own.clear();
    m_data = pixels;
    m_width = width;
    m_height = height;
    m_pitch = pitch;
    m_ownStencil.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0);
    m_stencil = m_ownStencil.data();
    m_bounds = PixelRect{0, 0, width, height};
    resetScissor();
    m_clipLevel = 0;
}

// Checked against the full canvas, not m_bounds, so a band can also read rows outside its own.
Color4B Canvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return Color4B(0, 0, 0, 0);
    const uint8_t* p = m_data + size_t(y) * m_pitch + size_t(x) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

// Ignores the scissor and covers the full width of the rows in m_bounds. Stencil bytes and clip
// level go back to 0 together: a byte left from an old clip would otherwise match a later level.
void Canvas::clear(const Color4B& c) {
    // Fill the first row pixel by pixel, then copy it: rows are the bulk of a frame's clearing.
    if (!m_bounds.empty()) {
        uint8_t* first = m_data + size_t(m_bounds.y0) * m_pitch;
        for (int x = 0; x < m_width; ++x) {
            first[x * 4] = c.r;
            first[x * 4 + 1] = c.g;
            first[x * 4 + 2] = c.b;
            first[x * 4 + 3] = c.a;
        }
        for (int y = m_bounds.y0 + 1; y < m_bounds.y1; ++y)
            memcpy(m_data + size_t(y) * m_pitch, first, size_t(m_width) * 4);
        std::fill(m_stencil + size_t(m_bounds.y0) * m_width, m_stencil + size_t(m_bounds.y1) * m_width, 0);
    }
    m_clipLevel = 0;
    m_writingStencil = false;
    m_filled = 0;
}

// Trimming here is what keeps fills inside the buffer, because spans checks the scissor alone.
void Canvas::setScissor(const PixelRect& rect) {
    m_scissor = rect.intersect(m_bounds);
}

void Canvas::resetScissor() {
    m_scissor = m_bounds;
}

// A stencil byte holds the deepest clip level its pixel belongs to, which limits the levels to
// 255. Level 2 can only take pixels that are already at 1, so a nested clip never reaches outside
// its parent.
void Canvas::beginClip(bool inverted) {
    if (m_clipLevel >= 255) return;
    ++m_clipLevel;
    m_writingStencil = true;
    m_invertedWrite = inverted;
    // An inside-out rectangle, so that the first marked span sets all four sides through min and
    // max.
    m_stencilDirty = PixelRect{m_width, m_height, 0, 0};
    if (inverted) {
        // The whole current level joins the new one; the shapes then cut holes in it.
        uint8_t from = uint8_t(m_clipLevel - 1), to = uint8_t(m_clipLevel);
        for (uint8_t *s = m_stencil + size_t(m_bounds.y0) * m_width,
                     *e = m_stencil + size_t(m_bounds.y1) * m_width;
             s < e; ++s)
            if (*s == from) *s = to;
        m_stencilDirty = m_bounds;
    }
}

void Canvas::popClip() {
    if (m_clipLevel <= 0) return;
    m_writingStencil = false;
    uint8_t from = uint8_t(m_clipLevel), to = uint8_t(m_clipLevel - 1);
    // Pixels outside the dirty rectangle never received this level, so they need no visit.
    PixelRect d = m_stencilDirty.intersect(m_bounds);
    for (int y = d.y0; y < d.y1; ++y) {
        uint8_t* s = m_stencil + size_t(y) * m_width;
        for (int x = d.x0; x < d.x1; ++x)
            if (s[x] == from) s[x] = to;
    }
    --m_clipLevel;
    // The rectangle of the level below was overwritten when the nested clip began, so its own pop
    // has to scan all rows.
    m_stencilDirty = m_bounds;
}

// Calls shade(y, xs, xe) for each non-empty row, with xe exclusive. Each row is filled from its
// leftmost to its rightmost edge crossing, so the polygon must be convex; a notch would be filled
// in. m_filled counts these pixels before any stencil test.
template <typename Shade>
void Canvas::spans(const RasterVertex* v, int n, Shade&& shade) {
    float miny = v[0].y, maxy = v[0].y;
    for (int i = 1; i < n; ++i) {
        miny = std::min(miny, v[i].y);
        maxy = std::max(maxy, v[i].y);
    }
    if (!(maxy > miny)) return;
    // A row counts when its centre lies in [miny, maxy). For 2.3 to 5.5 that is rows 2, 3 and 4;
    // row 5, centred on 5.5, goes to the polygon that starts there.
    int ys = std::max(m_scissor.y0, int(std::ceil(miny - 0.5f)));
    int ye = std::min(m_scissor.y1, int(std::ceil(maxy - 0.5f)));
    if (ys >= ye) return;
    // Edges with their endpoints ordered by y, so an edge shared by two polygons gives the same x in both;
    // set up once per polygon instead of once per row (the per-row set-up was a fifth of a sprite frame).
    struct Edge {
        float px, py, qx, qy;
    };
    Edge small[16];
    std::vector<Edge> big;
    Edge* edges = small;
    if (n > 16) {
        big.resize(size_t(n));
        edges = big.data();
    }
    for (int i = 0; i < n; ++i) {
        const RasterVertex& a = v[i];
        const RasterVertex& b = v[i + 1 == n ? 0 : i + 1];
        const RasterVertex& p = a.y < b.y ? a : b;
        const RasterVertex& q = a.y < b.y ? b : a;
        edges[i] = Edge{p.x, p.y, q.x, q.y};
    }
    for (int y = ys; y < ye; ++y) {
        float yc = float(y) + 0.5f;
        float xl = 1e30f, xr = -1e30f;
        for (int i = 0; i < n; ++i) {
            const Edge& e = edges[i];
            // Half-open, so a horizontal edge never matches and the division below cannot be by
            // zero.
            if (!(e.py <= yc && e.qy > yc)) continue;
            float x = e.px + (yc - e.py) * (e.qx - e.px) / (e.qy - e.py);
            xl = std::min(xl, x);
            xr = std::max(xr, x);
        }
        // A row that no edge crosses keeps the starting values 1e30 and -1e30 and is skipped here.
        if (!(xr > xl)) continue;
        // The same centre rule across: an edge at x = 3.5 gives pixel 3 to the polygon on its
        // right only, so neighbours do not blend a shared pixel twice.
        int xs = std::max(m_scissor.x0, int(std::ceil(xl - 0.5f)));
        int xe = std::min(m_scissor.x1, int(std::ceil(xr - 0.5f)));
        if (xs < xe) {
            m_filled += uint64_t(xe - xs);
            shade(y, xs, xe);
            if (m_writingStencil) {
                m_stencilDirty.x0 = std::min(m_stencilDirty.x0, xs);
                m_stencilDirty.x1 = std::max(m_stencilDirty.x1, xe);
                m_stencilDirty.y0 = std::min(m_stencilDirty.y0, y);
                m_stencilDirty.y1 = std::max(m_stencilDirty.y1, y + 1);
            }
        }
    }
}

void Canvas::fillPolygon(const RasterVertex* v, int n, const ImageView* tex, const PixelRect* texClamp,
                         bool additive) {
    if (n < 3 || m_scissor.empty()) return;
    const bool writing = m_writingStencil;
    const uint8_t level = uint8_t(m_clipLevel);
    // Marking: a covered pixel moves from the level below into the new one (or back, when inverted).
    const uint8_t markFrom = m_invertedWrite ? level : uint8_t(level - 1);
    // At level 2 a plain clip turns 1 into 2 and an inverted one turns 2 into 1. A marked pixel no
    // longer equals markFrom, so overlapping shapes mark it once.
    const uint8_t markTo = m_invertedWrite ? uint8_t(level - 1) : level;
    const int threshold = m_alphaThreshold;
    const bool test = !writing && level > 0;
    Gradients g = fitGradients(v, n);

    auto mark = [&](uint8_t* st, int alpha) {
        if (*st == markFrom && alpha > threshold) *st = markTo;
    };

    if (tex && tex->pixels && tex->width > 0 && tex->height > 0) {
        Plane pu = g.plane(v[0].u, v[g.i1].u, v[g.i2].u);
        Plane pv = g.plane(v[0].v, v[g.i1].v, v[g.i2].v);
        PixelRect clamp{0, 0, tex->width, tex->height};
        // Trimmed to the texture, so that clamped coordinates cannot index outside its pixels.
        if (texClamp) clamp = texClamp->intersect(clamp);
        if (clamp.empty()) return;
        // With a texture, the first vertex's colour tints the whole polygon.
        const Color4F& c = v[0].color;
        const int mr = to8(c.r), mg = to8(c.g), mb = to8(c.b), ma = to8(c.a);
        if (ma == 0 && !writing) return;
        const bool plain = mr == 255 && mg == 255 && mb == 255 && ma == 255 && !additive;
        // Texel steps per pixel in 16.16 fixed point: 65536 is one texel, and a sprite drawn at
        // double size steps by 32768.
        const int32_t du = int32_t(pu.dx * 65536.f), dv = int32_t(pv.dx * 65536.f);
        const int cx0 = clamp.x0, cx1 = clamp.x1 - 1, cy0 = clamp.y0, cy1 = clamp.y1 - 1;
        const uint8_t* texels = tex->pixels;
        const int stride = tex->stride;
        spans(v, n, [&](int y, int xs, int xe) {
            float fx = float(xs) + 0.5f, fy = float(y) + 0.5f;
            int32_t u = int32_t(pu.at(fx, fy) * 65536.f), vv = int32_t(pv.at(fx, fy) * 65536.f);
            uint8_t* d = m_data + size_t(y) * m_pitch + size_t(xs) * 4;
            uint8_t* st = m_stencil + size_t(y) * m_width + xs;
            if (plain && !writing && !test) {
                // The common case: an untinted sprite with no clipping. When both ends of the span sample
                // inside the source rect, so does every pixel between, and the clamps can go.
                int64_t ue = int64_t(u) + int64_t(du) * (xe - xs - 1),
                        ve = int64_t(vv) + int64_t(dv) * (xe - xs - 1);
                // The end position is computed in 64 bits because a long span could overflow 32.
                // blend::sampled does no clamping, so both ends must pass.
                auto inside = [](int64_t a, int lo, int hi) { return (a >> 16) >= lo && (a >> 16) <= hi; };
                if (inside(u, cx0, cx1) && inside(ue, cx0, cx1) && inside(vv, cy0, cy1) &&
                    inside(ve, cy0, cy1)) {
                    if (dv == 0 && du == 65536) {
                        // Upright at one texel per pixel: a contiguous run of the texture row.
                        blend::row(d, texels + size_t(vv >> 16) * stride + size_t(u >> 16) * 4, xe - xs);
                        return;
                    }
                    blend::sampled(d, texels, stride, u, vv, du, dv, xe - xs);
                    return;
                }
            }
            // Clamping repeats the border texels of the source rectangle instead of reading its
            // neighbours. The steps sit in the loop header so that a continue still advances them.
            for (int x = xs; x < xe; ++x, d += 4, ++st, u += du, vv += dv) {
                int tx = std::clamp(u >> 16, cx0, cx1), ty = std::clamp(vv >> 16, cy0, cy1);
                const uint8_t* s = texels + size_t(ty) * stride + size_t(tx) * 4;
                if (writing) {
                    mark(st, div255(s[3] * ma));
                    continue;
                }
                if (test && *st != level) continue;
                if (plain) {
                    blendPixel(d, s[0], s[1], s[2], s[3]);
                } else {
                    int a = div255(s[3] * ma);
                    int r = div255(s[0] * mr), gg = div255(s[1] * mg), b = div255(s[2] * mb);
                    if (additive)
                        addPixel(d, r, gg, b, a);
                    else
                        blendPixel(d, r, gg, b, a);
                }
            }
        });
        return;
    }

    bool constant = true;
    for (int i = 1; i < n; ++i)
        if (v[i].color != v[0].color) constant = false;
    if (constant) {
        const Color4F& c = v[0].color;
        const int r = to8(c.r), gg = to8(c.g), b = to8(c.b), a = to8(c.a);
        if (a == 0 && !writing) return;
        const uint8_t texel[4] = {uint8_t(r), uint8_t(gg), uint8_t(b), uint8_t(a)};
        spans(v, n, [&](int y, int xs, int xe) {
            uint8_t* d = m_data + size_t(y) * m_pitch + size_t(xs) * 4;
            uint8_t* st = m_stencil + size_t(y) * m_width + xs;
            if (!writing && !test && !additive) {
                // Colour layers (a screen's background above all) as one constant texel over the span.
                blend::constant(d, texel, xe - xs);
                return;
            }
            for (int x = xs; x < xe; ++x, d += 4, ++st) {
                if (writing) {
                    mark(st, a);
                    continue;
                }
                if (test && *st != level) continue;
                if (additive)
                    addPixel(d, r, gg, b, a);
                else
                    blendPixel(d, r, gg, b, a);
            }
        });
        return;
    }

    // Three vertices fix each colour plane; in a polygon with more, the colours of the others do
    // not affect the result.
    Plane pr = g.plane(v[0].color.r, v[g.i1].color.r, v[g.i2].color.r);
    Plane pg = g.plane(v[0].color.g, v[g.i1].color.g, v[g.i2].color.g);
    Plane pb = g.plane(v[0].color.b, v[g.i1].color.b, v[g.i2].color.b);
    Plane pa = g.plane(v[0].color.a, v[g.i1].color.a, v[g.i2].color.a);
    spans(v, n, [&](int y, int xs, int xe) {
        float fy = float(y) + 0.5f;
        uint8_t* d = m_data + size_t(y) * m_pitch + size_t(xs) * 4;
        uint8_t* st = m_stencil + size_t(y) * m_width + xs;
        for (int x = xs; x < xe; ++x, d += 4, ++st) {
            float fx = float(x) + 0.5f;
            int a = to8(pa.at(fx, fy));
            if (writing) {
                mark(st, a);
                continue;
            }
            if (test && *st != level) continue;
            // Evaluated last, so pixels that are marked or clipped away cost only the alpha.
            int r = to8(pr.at(fx, fy)), gg = to8(pg.at(fx, fy)), b = to8(pb.at(fx, fy));
            if (additive)
                addPixel(d, r, gg, b, a);
            else
                blendPixel(d, r, gg, b, a);
        }
    });
}

}  // namespace engine
