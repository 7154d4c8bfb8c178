// Drawing hook of labels: font glyphs rasterised at the pixel size they show at, or bitmap-font and
// character-map glyphs from their pages.
#include "engine/render/DrawRecorder.h"
#include "engine/render/draw/DrawGeometry.h"
#include "engine/scene/Label.h"

namespace engine {

// Font labels get their glyphs from the recorder's cache at the size they cover on the target;
// other label types cut theirs from page textures. Only the font path multiplies in the text
// colour.
void Label::recordDraw(DrawRecorder& r, const DrawState& state) {
    const AffineTransform& m = state.m;
    const Color4F& color = state.color;
    Label* label = this;
    Label::Type type = label->getLabelType();
    if (type == Label::Type::SYSTEM_FONT || type == Label::Type::TTF) {
        const Color4B& tc = label->getTextColor();
        Color4F c(color.r * tc.r / 255.f, color.g * tc.g / 255.f, color.b * tc.b / 255.f,
                  color.a * tc.a / 255.f);
        // A stencil pass still records fully transparent text.
        if (c.a <= 0 && !r.isStencilPass()) return;
        float k = std::max(0.01f, draw::pixelScale(m));
        float size = label->getRenderFontSize();
        // With size 20 and a scale of 2, px is 40 and kk is 2, so a 24-pixel-wide glyph spans 12
        // node points. Beyond the clamp, size 300 at scale 4 rasterises at 512 instead of 1200; kk
        // shrinks with it, so the text keeps its node size.
        float px = std::clamp(size * k, 1.f, 512.f);
        float kk = px / std::max(0.01f, size);  // glyph pixels per node point
        for (const Label::Glyph& g : label->getGlyphs()) {
            // A glyph's own face wins; a negative one falls back to the label's.
            int face = g.face >= 0 ? g.face : label->getFontFace();
            if (face < 0) continue;
            const GlyphCache::Image& img = r.glyph(face, g.codepoint, px);
            if (img.width <= 0 || img.height <= 0) continue;
            // The rect's origin is its bottom edge, y up: top 30 and height 40 at kk 2 put it 5
            // points below the pen.
            Rect dest(g.pen.x + img.left / kk, g.pen.y + (img.top - img.height) / kk, img.width / kk,
                      img.height / kk);
            ImageView iv = img.view();
            AffineTransform map =
                draw::regionMap(dest, Rect(0, 0, float(img.width), float(img.height)), false, false, false);
            std::vector<Vec2> pts = draw::rectPoly(dest);
            RasterVertex v[4];
            for (int i = 0; i < 4; ++i) {
                // Both maps start from the same node-space corner: m gives the target position,
                // map the pixel in the glyph image.
                Vec2 p = m.apply(pts[size_t(i)]), uv = map.apply(pts[size_t(i)]);
                v[i] = RasterVertex{p.x, p.y, uv.x, uv.y, c};
            }
            PixelRect clamp{0, 0, img.width, img.height};
            r.fillVertices(v, 4, &iv, &clamp);
        }
        return;
    }
    for (const Label::Glyph& g : label->getGlyphs()) {
        Texture2D* tex = label->getTexture(g.page);
        if (!tex || g.dest.size.width <= 0 || g.dest.size.height <= 0) continue;
        AffineTransform map = draw::regionMap(g.dest, g.source, false, false, false);
        std::vector<Vec2> pts = draw::rectPoly(g.dest);
        r.drawTexturedNodePolygon(pts.data(), 4, m, tex, map, draw::regionClamp(g.source, false), color);
    }
}

}  // namespace engine
