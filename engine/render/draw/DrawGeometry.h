#pragma once
// Geometry shared by the drawing hooks: texture-region maps, clamps, polygon clipping and pie sectors.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/base/Types.h"
#include "engine/render/Canvas.h"

namespace engine {

class DrawRecorder;
class Sprite;

namespace draw {

constexpr float kPi = 3.14159265358979f;

inline ImageView viewOf(const Texture2D* t) {
    ImageView v;
    if (!t) return v;
    v.pixels = t->getPixels().data();
    v.width = t->getPixelsWide();
    v.height = t->getPixelsHigh();
    v.stride = v.width * 4;
    v.id = t->getImageId();
    if (t->getPixels().size() < size_t(v.width) * size_t(v.height) * 4) v.pixels = nullptr;
    return v;
}

inline float pixelScale(const AffineTransform& m) {
    return std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
}

inline AffineTransform translate(float x, float y) {
    AffineTransform t;
    t.tx = x;
    t.ty = y;
    return t;
}

// Node-space to texture-pixel map of a texture region: `quad` is the node-space rect the region fills,
// `region` the region in the texture (as shown, upright), stored turned 90 degrees clockwise when `rotated`.
inline AffineTransform regionMap(const Rect& quad, const Rect& region, bool rotated, bool flipX, bool flipY) {
    // Node (x, y) -> upright image coordinates (ux, uy), y down: ux = sx * (x - qx) + ox, uy = ...
    float w = region.size.width, h = region.size.height;
    float kx = quad.size.width != 0 ? w / quad.size.width : 0;
    float ky = quad.size.height != 0 ? h / quad.size.height : 0;
    AffineTransform up;  // node -> upright
    up.a = flipX ? -kx : kx;
    up.tx = flipX ? w + kx * quad.origin.x : -kx * quad.origin.x;
    up.d = flipY ? ky : -ky;
    up.ty = flipY ? -ky * quad.origin.y : h + ky * quad.origin.y;
    AffineTransform tex;  // upright -> texture
    if (!rotated) {
        tex.tx = region.origin.x;
        tex.ty = region.origin.y;
    } else {
        // Stored turned clockwise: upright (ux, uy) sits at (h - uy, ux) inside the stored block.
        tex.a = 0;
        tex.b = 1;
        tex.c = -1;
        tex.d = 0;
        tex.tx = region.origin.x + h;
        tex.ty = region.origin.y;
    }
    return tex.concat(up);
}

inline PixelRect regionClamp(const Rect& region, bool rotated) {
    float w = rotated ? region.size.height : region.size.width;
    float h = rotated ? region.size.width : region.size.height;
    return PixelRect{int(std::floor(region.origin.x)), int(std::floor(region.origin.y)),
                     int(std::ceil(region.origin.x + w)), int(std::ceil(region.origin.y + h))};
}

// Sutherland-Hodgman clip of a convex polygon against an axis-aligned rect.
inline std::vector<Vec2> clipToRect(const std::vector<Vec2>& poly, const Rect& r) {
    std::vector<Vec2> out = poly;
    for (int side = 0; side < 4 && !out.empty(); ++side) {
        std::vector<Vec2> in;
        in.swap(out);
        auto inside = [&](const Vec2& p) {
            switch (side) {
                case 0:
                    return p.x >= r.getMinX();
                case 1:
                    return p.x <= r.getMaxX();
                case 2:
                    return p.y >= r.getMinY();
                default:
                    return p.y <= r.getMaxY();
            }
        };
        auto cross = [&](const Vec2& a, const Vec2& b) {
            float t;
            switch (side) {
                case 0:
                    t = (r.getMinX() - a.x) / (b.x - a.x);
                    break;
                case 1:
                    t = (r.getMaxX() - a.x) / (b.x - a.x);
                    break;
                case 2:
                    t = (r.getMinY() - a.y) / (b.y - a.y);
                    break;
                default:
                    t = (r.getMaxY() - a.y) / (b.y - a.y);
                    break;
            }
            return a + (b - a) * t;
        };
        for (size_t i = 0; i < in.size(); ++i) {
            const Vec2& a = in[i];
            const Vec2& b = in[(i + 1) % in.size()];
            bool ia = inside(a), ib = inside(b);
            if (ia) out.push_back(a);
            if (ia != ib) out.push_back(cross(a, b));
        }
    }
    return out;
}

inline std::vector<Vec2> rectPoly(const Rect& r) {
    return {Vec2(r.getMinX(), r.getMinY()), Vec2(r.getMaxX(), r.getMinY()), Vec2(r.getMaxX(), r.getMaxY()),
            Vec2(r.getMinX(), r.getMaxY())};
}

// Point where a ray from the midpoint at `angle` (radians clockwise from 12 o'clock) leaves the rect.
inline Vec2 rayToRect(const Vec2& mid, float angle, const Rect& r) {
    float dx = std::sin(angle), dy = std::cos(angle);
    float t = 1e30f;
    if (dx > 1e-6f) t = std::min(t, (r.getMaxX() - mid.x) / dx);
    if (dx < -1e-6f) t = std::min(t, (r.getMinX() - mid.x) / dx);
    if (dy > 1e-6f) t = std::min(t, (r.getMaxY() - mid.y) / dy);
    if (dy < -1e-6f) t = std::min(t, (r.getMinY() - mid.y) / dy);
    if (t > 1e29f) t = 0;
    return Vec2(mid.x + dx * t, mid.y + dy * t);
}

// Triangles (as polygons) of a pie sector of the rect round `mid`, from 12 o'clock, `fraction` of a turn,
// clockwise or anticlockwise.
inline std::vector<std::vector<Vec2>> sector(const Rect& r, const Vec2& mid, float fraction, bool clockwise) {
    std::vector<std::vector<Vec2>> out;
    fraction = std::clamp(fraction, 0.f, 1.f);
    if (fraction <= 0) return out;
    int steps = std::max(1, int(std::ceil(fraction * 64)));
    float total = fraction * 2 * kPi * (clockwise ? 1.f : -1.f);
    Vec2 prev = rayToRect(mid, 0, r);
    for (int i = 1; i <= steps; ++i) {
        Vec2 p = rayToRect(mid, total * float(i) / float(steps), r);
        out.push_back({mid, prev, p});
        prev = p;
    }
    return out;
}

// A sprite's texture quad (optionally cut to `clipRect` or, instead, to `polygons`, both in node space).
void recordSprite(DrawRecorder& r, Sprite* sprite, const AffineTransform& m, const Color4F& color,
                  const Rect* clipRect, const std::vector<std::vector<Vec2>>* polygons);

}  // namespace draw
}  // namespace engine
