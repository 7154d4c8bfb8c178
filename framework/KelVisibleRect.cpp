/*
 * Computes anchor points of the visible area from one cached rectangle. Every getter calls
 * lazyInit first, so the static rectangle is filled on the first query and then shared by all of
 * them. Points are absolute: the origin is always added in.
 */
#include "framework/KelVisibleRect.h"

#include "engine/core/Director.h"

namespace kel {

using engine::Vec2;

engine::Rect KelVisibleRect::s_visibleRect;

void KelVisibleRect::lazyInit() {
    // A size of 0 by 0 means not captured yet, so a capture that yields an empty size is tried
    // again on the next call.
    if (s_visibleRect.size.width == 0 && s_visibleRect.size.height == 0) {
        auto* d = engine::Director::getInstance();
        s_visibleRect = engine::Rect(d->getVisibleOrigin(), d->getVisibleSize());
    }
}

engine::Rect KelVisibleRect::getVisibleRect() {
    lazyInit();
    return s_visibleRect;
}

engine::Size KelVisibleRect::getVisibleSize() {
    lazyInit();
    return s_visibleRect.size;
}

#define KEL_VR_POINT(fn, px, py)                   \
    Vec2 KelVisibleRect::fn() {                    \
        lazyInit();                                \
        const float x = s_visibleRect.origin.x;    \
        const float y = s_visibleRect.origin.y;    \
        const float w = s_visibleRect.size.width;  \
        const float h = s_visibleRect.size.height; \
        (void)w;                                   \
        (void)h;                                   \
        return Vec2(px, py);                       \
    }

// With origin (0, 20) and size 100 by 200, left gives (0, 120) and rightTop (100, 220).
KEL_VR_POINT(left, x, y + h / 2)
KEL_VR_POINT(right, x + w, y + h / 2)
KEL_VR_POINT(top, x + w / 2, y + h)
KEL_VR_POINT(bottom, x + w / 2, y)
KEL_VR_POINT(center, x + w / 2, y + h / 2)
KEL_VR_POINT(leftTop, x, y + h)
KEL_VR_POINT(rightTop, x + w, y + h)
KEL_VR_POINT(leftBottom, x, y)
KEL_VR_POINT(rightBottom, x + w, y)

#undef KEL_VR_POINT

}  // namespace kel
