// Drawing hooks of the sprite family: sprites (and animated pictures), nine-patches, progress timers.
#include "engine/render/DrawRecorder.h"
#include "engine/render/draw/DrawGeometry.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"

namespace engine {

// Records the textured quads of sprites, nine-patches and progress timers. Plain sprites and
// timers share this function: a sprite passes no cut, a bar timer passes a rect and a radial timer
// passes pie polygons. Nine-patches bypass it and record a quad per patch, because each patch has
// its own scale. In all cases the map from node to texture is made for the uncut quad, so cutting
// hides part of the picture without stretching the rest.
void draw::recordSprite(DrawRecorder& r, Sprite* sprite, const AffineTransform& m, const Color4F& color,
                        const Rect* clipRect, const std::vector<std::vector<Vec2>>* polygons) {
    Texture2D* tex = sprite->getTexture();
    if (!tex) return;
    const Rect& region = sprite->getTextureRect();
    if (region.size.width <= 0 || region.size.height <= 0) return;
    bool rotated = sprite->isTextureRectRotated();
    Vec2 off = sprite->getOffsetPosition();
    // The quad covers just the stored region, shifted by the sprite's offset, so it can be smaller
    // than the sprite's content size.
    Rect quad(off, region.size);
    AffineTransform map = draw::regionMap(quad, region, rotated, sprite->isFlippedX(), sprite->isFlippedY());
    PixelRect clamp = draw::regionClamp(region, rotated);
    if (polygons) {
        for (auto& poly : *polygons) {
            // Timer sectors are built on the content size and may reach beyond the stored region;
            // without this clip they would sample outside it. Pieces left with fewer than three
            // corners have no area.
            std::vector<Vec2> c = draw::clipToRect(poly, quad);
            if (c.size() >= 3) r.drawTexturedNodePolygon(c.data(), int(c.size()), m, tex, map, clamp, color);
        }
        return;
    }
    std::vector<Vec2> pts = draw::rectPoly(quad);
    if (clipRect) pts = draw::clipToRect(pts, *clipRect);
    if (pts.size() >= 3) r.drawTexturedNodePolygon(pts.data(), int(pts.size()), m, tex, map, clamp, color);
}

void Sprite::recordDraw(DrawRecorder& r, const DrawState& state) {
    draw::recordSprite(r, this, state.m, state.color, nullptr, nullptr);
}

// Splits each patch into its visible part and the trimmed-away margin, and draws only the former.
// Patch sources are measured in the untrimmed frame with y down, destinations in node space with y
// up.
void Scale9Sprite::recordDraw(DrawRecorder& r, const DrawState& state) {
    const AffineTransform& m = state.m;
    const Color4F& color = state.color;
    Scale9Sprite* s9 = this;
    SpriteFrame* frame = s9->getSpriteFrame();
    if (!frame || !frame->getTexture()) return;
    const Rect& region = frame->getRect();
    bool rotated = frame->isRotated();
    Size orig = frame->getOriginalSize();
    // Without a usable original size the frame counts as untrimmed.
    if (orig.width <= 0 || orig.height <= 0) orig = region.size;
    // The trimmed image inside the untrimmed frame (y down).
    float tx0 = (orig.width - region.size.width) / 2 + frame->getOffset().x;
    // The offset is y up and this space is y down, hence the minus. A 60 by 40 region in a 100 by
    // 100 frame with offset (5, 10) starts at (25, 20).
    float ty0 = (orig.height - region.size.height) / 2 - frame->getOffset().y;
    Rect trimmed(tx0, ty0, region.size.width, region.size.height);
    // The clamp covers the whole frame, not one patch, so sampling may cross patch borders but not
    // run into the frame's neighbours in the texture.
    PixelRect clamp = draw::regionClamp(region, rotated);
    for (const Scale9Sprite::Patch& patch : s9->getPatches()) {
        const Rect& s = patch.source;
        const Rect& d = patch.dest;
        // Also guards the divisions by the source size below.
        if (s.size.width <= 0 || s.size.height <= 0 || d.size.width <= 0 || d.size.height <= 0) continue;
        float x0 = std::max(s.getMinX(), trimmed.getMinX()), x1 = std::min(s.getMaxX(), trimmed.getMaxX());
        float y0 = std::max(s.getMinY(), trimmed.getMinY()), y1 = std::min(s.getMaxY(), trimmed.getMaxY());
        // The patch lies wholly in the trimmed margin.
        if (x1 <= x0 || y1 <= y0) continue;
        // Node points per source pixel. If source columns 0 to 30 fill 60 points, kx is 2; with
        // trimmed starting at 25, the quad begins 50 points in and is 10 wide.
        float kx = d.size.width / s.size.width, ky = d.size.height / s.size.height;
        // Destination of the trimmed part of the patch (source y down, destination y up).
        Rect dest(d.origin.x + (x0 - s.origin.x) * kx, d.origin.y + d.size.height - (y1 - s.origin.y) * ky,
                  (x1 - x0) * kx, (y1 - y0) * ky);
        Rect src(region.origin.x + (x0 - tx0), region.origin.y + (y0 - ty0), x1 - x0, y1 - y0);
        if (rotated) {
            // Within a clockwise-stored frame an upright sub-rect moves as the frame does.
            float ux = x0 - tx0, uy = y0 - ty0;
            // Stored x runs against upright y: in a region 40 high, the top 10 rows sit 30 pixels
            // from the block's left edge. Width and height stay upright, as regionMap expects for
            // a rotated region.
            src = Rect(region.origin.x + (region.size.height - (uy + (y1 - y0))), region.origin.y + ux,
                       x1 - x0, y1 - y0);
        }
        AffineTransform map = draw::regionMap(dest, src, rotated, false, false);
        std::vector<Vec2> pts = draw::rectPoly(dest);
        r.drawTexturedNodePolygon(pts.data(), 4, m, frame->getTexture(), map, clamp, color);
    }
}

// Shows part of the timer's sprite: the bar rect, or a pie round the midpoint. It records the
// sprite's texture directly with the timer's colour, without visiting the sprite as a node.
void ProgressTimer::recordDraw(DrawRecorder& r, const DrawState& state) {
    const AffineTransform& m = state.m;
    const Color4F& color = state.color;
    ProgressTimer* pt = this;
    Sprite* sprite = pt->getSprite();
    if (!sprite) return;
    // The timer passes its colour and opacity on to the sprite, so the timer's own values are the ones shown.
    const Color4F& c = color;
    float pct = pt->getPercentage() / 100.f;
    if (pct <= 0) return;
    Size cs = sprite->getContentSize();
    Rect bounds(0, 0, cs.width, cs.height);
    if (pt->getType() == ProgressTimer::Type::BAR) {
        Rect bar = pt->getBarRect();
        draw::recordSprite(r, sprite, m, c, &bar, nullptr);
        return;
    }
    // The midpoint is a fraction of the sprite's size: (0.5, 0.5) is its centre.
    Vec2 mid(bounds.size.width * pt->getMidpoint().x, bounds.size.height * pt->getMidpoint().y);
    // At 25 percent this gives 16 thin triangles, from 12 o'clock to 3 o'clock when clockwise.
    // Values over 100 percent are clamped to a full turn.
    auto polys = draw::sector(bounds, mid, pct, !pt->isReverseDirection());
    draw::recordSprite(r, sprite, m, c, nullptr, &polys);
}

}  // namespace engine
