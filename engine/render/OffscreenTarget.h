#pragma once

#include <string>

#include "engine/render/Canvas.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/SoftwareRenderer.h"

namespace engine {

class FrameRenderer;
class Scene;

// An offscreen frame: a canvas of the view's frame size and a renderer drawing into it. The software
// backend needs no display and no graphics library; the GL backend draws on the headless GL context and
// reads the frame back into the canvas, and falls back to the software backend (logged once) where there is
// no GL.
class OffscreenTarget {
  public:
    // Frame size of the director's view (1 x 1 without a view) unless a size is given; the backend is the
    // process's default unless one is given.
    OffscreenTarget();
    OffscreenTarget(int width, int height);
    OffscreenTarget(int width, int height, RenderBackend backend);

    // The backend of targets made without naming one (`--renderer`); software at start.
    static void setDefaultBackend(RenderBackend backend);
    static RenderBackend defaultBackend();
    // Whether the GL backend can draw here; the reason when not.
    static bool glAvailable(std::string* reason = nullptr);

    // Draws the scene (the director's running scene when null) into the canvas.
    void render(Scene* scene = nullptr);
    // Renders, then writes the PNG. False when there is nothing to save or the file can't be written.
    bool renderToPng(const std::string& path, Scene* scene = nullptr);

    Canvas& canvas() { return m_canvas; }
    // The software renderer (used when the backend is software).
    SoftwareRenderer& renderer() { return m_renderer; }
    // The backend that draws (software when GL was asked for but is not there).
    RenderBackend backend() const { return m_backend; }
    // The renderer that drew the last frame.
    FrameRenderer& activeRenderer();

  private:
    Canvas m_canvas;
    SoftwareRenderer m_renderer;
    RenderBackend m_backend = RenderBackend::Software;
};

}  // namespace engine
