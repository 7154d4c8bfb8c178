#pragma once

#include "engine/base/Types.h"

namespace engine {

enum class ResolutionPolicy { EXACT_FIT, NO_BORDER, SHOW_ALL, FIXED_HEIGHT, FIXED_WIDTH, UNKNOWN };

// The surface the game draws into: its frame size in pixels and the design resolution mapped onto it.
class View {
  public:
    View(const Size& frameSize, float frameZoom = 1.0f);

    const Size& getFrameSize() const { return m_frameSize; }
    void setFrameSize(const Size& size);
    float getFrameZoomFactor() const { return m_frameZoom; }

    // FIXED_HEIGHT and FIXED_WIDTH round the derived dimension up to a whole point.
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return m_designSize; }
    ResolutionPolicy getResolutionPolicy() const { return m_policy; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // Where the design area lands in the frame, in pixels (letterboxing offset and size).
    Rect getViewportRect() const;

  private:
    void updateDesignResolution();

    Size m_frameSize;
    float m_frameZoom;
    Size m_designSize;
    ResolutionPolicy m_policy = ResolutionPolicy::UNKNOWN;
    float m_scaleX = 1, m_scaleY = 1;
};

}  // namespace engine
