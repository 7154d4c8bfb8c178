/*
 * Maps a design resolution onto a frame measured in pixels. The policy turns the two sizes into
 * scale factors, and a change of frame size or design size recomputes them; the visible area and
 * the viewport are derived from the result on request.
 */
#include "engine/core/View.h"

#include <algorithm>
#include <cmath>

namespace engine {

View::View(const Size& frameSize, float frameZoom) : m_frameSize(frameSize), m_frameZoom(frameZoom) {
    m_designSize = frameSize;
}

void View::setFrameSize(const Size& size) {
    m_frameSize = size;
    // Under UNKNOWN this changes neither the scale nor the design size.
    updateDesignResolution();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width <= 0 || height <= 0) return;
    m_designSize = Size(width, height);
    if (policy != ResolutionPolicy::UNKNOWN) m_policy = policy;
    if (policy == ResolutionPolicy::UNKNOWN) {
        // Keep the current scaling; the design size changes only.
        return;
    }
    updateDesignResolution();
}

void View::updateDesignResolution() {
    if (m_designSize.width <= 0 || m_designSize.height <= 0) return;
    float sx = m_frameSize.width / m_designSize.width;
    float sy = m_frameSize.height / m_designSize.height;
    switch (m_policy) {
        case ResolutionPolicy::EXACT_FIT:
            m_scaleX = sx;
            m_scaleY = sy;
            break;
        case ResolutionPolicy::SHOW_ALL:
            // The smaller factor keeps the whole design area inside the frame: a 960x640 design in
            // a 1920x1080 frame gets min(2, 1.6875) = 1.6875.
            m_scaleX = m_scaleY = std::min(sx, sy);
            break;
        case ResolutionPolicy::NO_BORDER:
            m_scaleX = m_scaleY = std::max(sx, sy);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            m_scaleX = m_scaleY = sy;
            // The same sizes give ceil(1920 / 1.6875) = 1138 here, replacing the requested width
            // of 960.
            m_designSize.width = std::ceil(m_frameSize.width / sy);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            m_scaleX = m_scaleY = sx;
            m_designSize.height = std::ceil(m_frameSize.height / sx);
            break;
        case ResolutionPolicy::UNKNOWN:
            break;
    }
}

Size View::getVisibleSize() const {
    if (m_policy == ResolutionPolicy::NO_BORDER)
        return Size(m_frameSize.width / m_scaleX, m_frameSize.height / m_scaleY);
    return m_designSize;
}

Vec2 View::getVisibleOrigin() const {
    if (m_policy == ResolutionPolicy::NO_BORDER) {
        Size vs = getVisibleSize();
        // Centres the visible part: 960x640 in 1920x1080 scales by 2, shows 960x540 and starts at
        // (0, 50).
        return Vec2((m_designSize.width - vs.width) / 2, (m_designSize.height - vs.height) / 2);
    }
    return Vec2::ZERO;
}

Rect View::getViewportRect() const {
    float w = m_designSize.width * m_scaleX, h = m_designSize.height * m_scaleY;
    // The offset turns negative when the scaled design exceeds the frame, as NO_BORDER allows.
    return Rect((m_frameSize.width - w) / 2, (m_frameSize.height - h) / 2, w, h);
}

}  // namespace engine
