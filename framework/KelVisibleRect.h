#pragma once

#include "engine/base/Types.h"

namespace kel {

// The engine's visible area, captured on first use (once the engine has a view) and kept for the life
// of the process.
class KelVisibleRect {
  public:
    static engine::Rect getVisibleRect();
    static engine::Size getVisibleSize();
    static engine::Vec2 left();
    static engine::Vec2 right();
    static engine::Vec2 top();
    static engine::Vec2 bottom();
    static engine::Vec2 center();
    static engine::Vec2 leftTop();
    static engine::Vec2 rightTop();
    static engine::Vec2 leftBottom();
    static engine::Vec2 rightBottom();

    // Forgets the captured area, so the next use captures it again (tests only).
    static void resetForTesting() { s_visibleRect = engine::Rect(); }

  private:
    static void lazyInit();
    static engine::Rect s_visibleRect;
};

}  // namespace kel
