#pragma once

#include <string>

#include "engine/render/Canvas.h"
#include "engine/render/SoftwareRenderer.h"

namespace engine {

class Scene;

// An offscreen frame: a canvas of the view's frame size and a renderer drawing into it. Needs no display
// and no graphics library.
class OffscreenTarget {
  public:
    // Frame size of the director's view (1 x 1 without a view) unless a size is given.
    OffscreenTarget();
    OffscreenTarget(int width, int height);

    // Draws the scene (the director's running scene when null) into the canvas.
    void render(Scene* scene = nullptr);
    // Renders, then writes the PNG. False when there is nothing to save or the file can't be written.
    bool renderToPng(const std::string& path, Scene* scene = nullptr);

    Canvas& canvas() { return m_canvas; }
    SoftwareRenderer& renderer() { return m_renderer; }

  private:
    Canvas m_canvas;
    SoftwareRenderer m_renderer;
};

}  // namespace engine
