/*
 * Holds the shared constants and the matrix arithmetic behind composing, inverting and applying
 * transforms to rectangles.
 */
#include "engine/base/Types.h"

#include <algorithm>

namespace engine {

// These are built from constants alone, so they are ready before other static objects run their
// constructors.
const Vec2 Vec2::ZERO{0, 0};
const Size Size::ZERO{0, 0};
const Rect Rect::ZERO{0, 0, 0, 0};
const Color3B Color3B::WHITE{255, 255, 255};
const Color3B Color3B::BLACK{0, 0, 0};
const Color3B Color3B::RED{255, 0, 0};
const Color3B Color3B::GREEN{0, 255, 0};
const Color3B Color3B::BLUE{0, 0, 255};
const Color3B Color3B::YELLOW{255, 255, 0};
const Color3B Color3B::GRAY{166, 166, 166};
const Color4B Color4B::WHITE{255, 255, 255, 255};
const Color4B Color4B::BLACK{0, 0, 0, 255};
const Color4F Color4F::WHITE{1, 1, 1, 1};
const Color4F Color4F::BLACK{0, 0, 0, 1};
const AffineTransform AffineTransform::IDENTITY{};

AffineTransform AffineTransform::concat(const AffineTransform& t1) const {
    // result(p) = this(t1(p))
    const AffineTransform& t2 = *this;
    AffineTransform r;
    // With this scaling by 2 and t1 moving x by 5, tx is 2 * 5 = 10, so x = 1 ends at 12.
    r.a = t2.a * t1.a + t2.c * t1.b;
    r.b = t2.b * t1.a + t2.d * t1.b;
    r.c = t2.a * t1.c + t2.c * t1.d;
    r.d = t2.b * t1.c + t2.d * t1.d;
    r.tx = t2.a * t1.tx + t2.c * t1.ty + t2.tx;
    r.ty = t2.b * t1.tx + t2.d * t1.ty + t2.ty;
    return r;
}

AffineTransform AffineTransform::inverse() const {
    float det = a * d - b * c;
    AffineTransform r;
    // A transform that flattens the plane has no inverse; the identity comes back instead.
    if (det == 0) return r;
    float inv = 1.0f / det;
    r.a = d * inv;
    r.b = -b * inv;
    r.c = -c * inv;
    r.d = a * inv;
    // Undoes the move in the inverted axes: for scale 2 and tx 10, det is 4 and the result is
    // scale 0.5, tx -5.
    r.tx = (c * ty - d * tx) * inv;
    r.ty = (b * tx - a * ty) * inv;
    return r;
}

Rect AffineTransform::applyRect(const Rect& rect) const {
    // All four corners are needed because rotation can make any of them the extreme. A quarter
    // turn of (0, 0, 10, 20) yields bounds (-20, 0, 20, 10).
    Vec2 p[4] = {apply({rect.getMinX(), rect.getMinY()}), apply({rect.getMaxX(), rect.getMinY()}),
                 apply({rect.getMinX(), rect.getMaxY()}), apply({rect.getMaxX(), rect.getMaxY()})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (auto& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace engine
