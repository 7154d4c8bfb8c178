/*
 * Turns a scene graph into a command list that can be replayed later, and keeps the glyph images
 * those commands borrow. A walk starts at a scene or node, carries a node-to-canvas transform and
 * a tint downwards, and lets each visible node record itself through its hooks. The hooks call
 * back into the shared primitives, which map points to pixels and funnel into one fill call. Clip
 * levels and the scissor are shared state, so a node's changes are undone once its subtree is
 * recorded.
 */
#include "engine/render/DrawRecorder.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/FontCache.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Director.h"
#include "engine/render/ImageIds.h"
#include "engine/render/draw/DrawGeometry.h"
#include "engine/scene/Node.h"

namespace engine {

const GlyphCache::Image& GlyphCache::get(int face, uint32_t codepoint, float pixelSize) {
    // Sizes are rounded to quarter pixels, so 12.3 gives key 49 and is rasterised at 12.25; nearby
    // sizes share one image.
    int sizeKey = int(std::lround(pixelSize * 4));
    auto key = std::make_tuple(face, codepoint, sizeKey);
    auto it = m_images.find(key);
    if (it != m_images.end()) return it->second;
    GlyphBitmap bm = FontCache::getInstance()->rasterize(face, codepoint, float(sizeKey) / 4);
    Image img;
    img.width = bm.width;
    img.height = bm.height;
    img.left = bm.left;
    img.top = bm.top;
    img.id = newImageId();
    img.rgba.resize(size_t(bm.width) * size_t(bm.height) * 4);
    // Bounded by both buffers, so a short alpha array leaves the remaining pixels zero, which is
    // fully transparent.
    for (size_t i = 0; i < bm.alpha.size() && i * 4 + 3 < img.rgba.size(); ++i) {
        img.rgba[i * 4] = img.rgba[i * 4 + 1] = img.rgba[i * 4 + 2] = 255;
        img.rgba[i * 4 + 3] = bm.alpha[i];
    }
    // Map nodes don't move on insertion, so references handed out earlier survive later calls
    // until the cache is trimmed or destroyed.
    return m_images.emplace(key, std::move(img)).first->second;
}

void GlyphCache::trim() {
    // Past 8192 images the whole cache goes at once, and references obtained from get() dangle.
    if (m_images.size() <= 8192) return;
    for (auto& [key, img] : m_images)
        releaseImageId(img.id);
    m_images.clear();
}

GlyphCache::~GlyphCache() {
    for (auto& [key, img] : m_images)
        releaseImageId(img.id);
}

// The list and glyph cache are held by reference and must outlive the recorder. The starting
// scissor is the full canvas and records no command.
DrawRecorder::DrawRecorder(CommandList& list, GlyphCache& glyphs, int width, int height)
    : m_list(list),
      m_glyphs(glyphs),
      m_width(width),
      m_height(height),
      m_scissor(PixelRect{0, 0, width, height}) {}

void DrawRecorder::visitScene(Node* scene, const AffineTransform& base, float sx, float sy, float rotation,
                              const Vec2& offset, float opacity) {
    if (!scene) return;
    Size win = Director::getInstance()->getWinSize();
    Vec2 c(win.width / 2, win.height / 2);
    float rad = degreesToRadians(rotation);
    float cs = std::cos(rad), sn = std::sin(rad);
    AffineTransform rs;  // clockwise rotation and scale, y up
    rs.a = sx * cs;
    rs.b = -sx * sn;
    rs.c = sy * sn;
    rs.d = sy * cs;
    // The rightmost step applies first: the window centre moves to the origin, the scene is scaled
    // and turned there, then moved back with the offset added.
    AffineTransform m = base.concat(draw::translate(c.x + offset.x, c.y + offset.y))
                            .concat(rs)
                            .concat(draw::translate(-c.x, -c.y));
    DrawTint tint;
    tint.opacity = opacity;
    visit(scene, m, tint);
}

void DrawRecorder::visit(Node* node, const AffineTransform& parent, const DrawTint& tint) {
    if (!node || !node->isVisible()) return;
    DrawState state;
    state.m = parent.concat(node->getNodeToParentTransform());
    state.tint = tint;
    const AffineTransform& m = state.m;
    ++m_nodes;
    // Sorting must come before the walk below, which relies on z-order to split the children in
    // two.
    node->sortAllChildren();
    const std::vector<Node*>& children = node->getChildren();

    const PixelRect savedScissor = m_scissor;
    // Inside a stencil, fills are already marking a level, so clip hooks are skipped. Otherwise
    // the hook returns how many levels it left open, and a scissor change is found by comparing
    // with the saved one.
    const int clips = m_stencilPass ? 0 : node->recordClip(*this, state);
    const bool scissored = m_scissor.x0 != savedScissor.x0 || m_scissor.y0 != savedScissor.y0 ||
                           m_scissor.x1 != savedScissor.x1 || m_scissor.y1 != savedScissor.y1;

    static const std::vector<RefPtr<Node>> kNoParts;
    const std::vector<RefPtr<Node>>* partList = node->getDrawParts();
    const std::vector<RefPtr<Node>>& parts = partList ? *partList : kNoParts;

    // Skips the drawing only when this node itself emptied the scissor; the pops and the restore
    // below still run.
    if (!(scissored && m_scissor.empty())) {
        size_t pi = 0, ci = 0;
        // The two cursors carry over to the later loops. With child z-orders -1, 0, 2, the first
        // loop draws one child and leaves ci at 1, so the other two follow the node.
        for (; pi < parts.size() && parts[pi]->getLocalZOrder() < 0; ++pi)
            visit(parts[pi].get(), m, tint);
        for (; ci < children.size() && children[ci]->getLocalZOrder() < 0; ++ci)
            visit(children[ci], m, tint);
        if (node->isDrawable()) {
            const Color3B& dc = node->getDisplayedColor();
            // The tint goes down the tree unchanged and is multiplied in once per node: displayed
            // opacity 255 with tint opacity 0.5 gives alpha 0.5.
            state.color = Color4F(dc.r / 255.f * tint.r, dc.g / 255.f * tint.g, dc.b / 255.f * tint.b,
                                  node->getDisplayedOpacity() / 255.f * tint.opacity);
            node->recordDraw(*this, state);
        }
        for (; pi < parts.size(); ++pi)
            visit(parts[pi].get(), m, tint);
        for (; ci < children.size(); ++ci)
            visit(children[ci], m, tint);
        if (!m_stencilPass) node->recordOverlay(*this, state);
    }

    for (int i = 0; i < clips; ++i)
        popClip();
    if (scissored) setScissor(savedScissor);
}

void DrawRecorder::visitStencil(Node* stencil, const AffineTransform& m, const DrawTint& tint) {
    // While set, visit() skips the clip and overlay hooks, so only the shapes themselves mark the
    // level.
    m_stencilPass = true;
    visit(stencil, m, tint);
    m_stencilPass = false;
}

void DrawRecorder::beginClip(bool inverted, int alphaThreshold) {
    m_list.beginClip(inverted, alphaThreshold);
}

void DrawRecorder::endClipShape() {
    m_list.endClipShape();
}

void DrawRecorder::popClip() {
    m_list.popClip();
}

void DrawRecorder::setScissor(const PixelRect& rect) {
    // As the canvas keeps it: inside the canvas.
    m_scissor = rect.intersect(PixelRect{0, 0, m_width, m_height});
    // Records the clipped rectangle, so the stored scissor and the command agree and visit() can
    // compare and restore it exactly.
    m_list.setScissor(m_scissor);
}

void DrawRecorder::beginDesignClip(const std::vector<std::vector<Vec2>>& polygons,
                                   const AffineTransform& base, bool inverted) {
    // Threshold -1 counts every covered pixel, so the white below is arbitrary. The level stays
    // open after this method; the caller must pop it.
    beginClip(inverted, -1);
    for (auto& poly : polygons) {
        std::vector<Vec2> px;
        px.reserve(poly.size());
        for (auto& p : poly)
            px.push_back(base.apply(p));
        fillPixelPolygon(px.data(), int(px.size()), Color4F(1, 1, 1, 1));
    }
    endClipShape();
}

void DrawRecorder::fillVertices(const RasterVertex* v, int n, const ImageView* texture,
                                const PixelRect* clamp, bool additive) {
    // Counts marking fills as well as visible ones.
    ++m_polygons;
    m_list.fill(v, n, texture, clamp, additive);
}

void DrawRecorder::fillPixelPolygon(const Vec2* pts, int n, const Color4F& color) {
    if (n < 3) return;
    // Up to 64 vertices stay on the stack; larger polygons use the heap.
    RasterVertex v[64];
    std::vector<RasterVertex> big;
    RasterVertex* out = v;
    if (n > 64) {
        big.resize(size_t(n));
        out = big.data();
    }
    for (int i = 0; i < n; ++i) {
        out[i].x = pts[i].x;
        out[i].y = pts[i].y;
        out[i].color = color;
    }
    fillVertices(out, n, nullptr, nullptr);
}

void DrawRecorder::fillNodePolygon(const Vec2* pts, int n, const AffineTransform& m, const Color4F& color) {
    // A negative count would become a huge size, hence the max; fillPixelPolygon then drops
    // anything under three points.
    std::vector<Vec2> px(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        px[size_t(i)] = m.apply(pts[i]);
    fillPixelPolygon(px.data(), n, color);
}

void DrawRecorder::fillNodeQuadColors(const Rect& r, const AffineTransform& m, const Color4F c[4]) {
    std::vector<Vec2> q = draw::rectPoly(r);
    RasterVertex v[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 p = m.apply(q[size_t(i)]);
        v[i].x = p.x;
        v[i].y = p.y;
        // Colours follow the corner order of rectPoly. The canvas interpolates from the first
        // three vertices, so the last corner shows c[0] + c[2] - c[1], whatever c[3] holds.
        v[i].color = c[i];
    }
    fillVertices(v, 4, nullptr, nullptr);
}

void DrawRecorder::drawTexturedNodePolygon(const Vec2* pts, int n, const AffineTransform& m,
                                           const Texture2D* tex, const AffineTransform& nodeToTex,
                                           const PixelRect& clamp, const Color4F& color, bool additive) {
    if (n < 3 || !tex) return;
    ImageView iv = draw::viewOf(tex);
    if (!iv.pixels) return;
    RasterVertex v[16];
    std::vector<RasterVertex> big;
    RasterVertex* out = v;
    if (n > 16) {
        big.resize(size_t(n));
        out = big.data();
    }
    for (int i = 0; i < n; ++i) {
        // Position and texture coordinates both come from the same node-space point, so the image
        // stays fixed to the shape however m moves it.
        Vec2 p = m.apply(pts[i]);
        Vec2 uv = nodeToTex.apply(pts[i]);
        out[i].x = p.x;
        out[i].y = p.y;
        out[i].u = uv.x;
        out[i].v = uv.y;
        out[i].color = color;
    }
    fillVertices(out, n, &iv, &clamp, additive);
}

void DrawRecorder::drawPixelLine(const Vec2& a, const Vec2& b, float width, const Color4F& color) {
    Vec2 d = b - a;
    float len = d.length();
    // Keeps lines at least one pixel wide: a width of 0.4 gives a half width of 0.5.
    float hw = std::max(0.5f, width / 2);
    // Too short to have a usable direction, and dividing by its length could blow up, so it
    // becomes a square dot centred on a.
    if (len < 1e-4f) {
        Vec2 q[4] = {a + Vec2(-hw, -hw), a + Vec2(hw, -hw), a + Vec2(hw, hw), a + Vec2(-hw, hw)};
        fillPixelPolygon(q, 4, color);
        return;
    }
    // The line's normal scaled to the half width: for d = (10, 0) and width 4 it is (0, 2), giving
    // a 10 by 4 rectangle around the segment.
    Vec2 nrm(-d.y / len * hw, d.x / len * hw);
    Vec2 q[4] = {a + nrm, b + nrm, b - nrm, a - nrm};
    fillPixelPolygon(q, 4, color);
}

}  // namespace engine
