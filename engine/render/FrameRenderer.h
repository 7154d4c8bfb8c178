#pragma once

#include "engine/render/CommandList.h"
#include "engine/render/DrawRecorder.h"
#include "engine/render/Renderer.h"

namespace engine {

// The backend seam of the renderer. A frame is made in two steps: the record step, the same for every
// backend, visits the running scene once (a transition: both of its scenes) and turns it into a command
// list (DrawRecorder; each node type records its own picture through its drawing hook); the backend then
// draws the list into its target: SoftwareRenderer with the engine's own rasteriser into a Canvas, GlRenderer
// (engine/render/gl) with OpenGL ES 2 shaders. The director's view maps design points to the target's pixels
// (scale and letterbox offset of the resolution policy).
class FrameRenderer : public Renderer {
  public:
    void setClearColor(const Color4B& color) { m_clearColor = color; }
    const Color4B& getClearColor() const { return m_clearColor; }

    void render(Scene* runningScene) override;

    // Design points to target pixels (y down) for the current view and target size.
    AffineTransform designToPixels() const;

    // Statistics of the last frame.
    unsigned getFrameCount() const { return m_frames; }
    unsigned getPolygonCount() const { return m_polygons; }
    unsigned getNodeCount() const { return m_nodes; }
    // The last frame's draw commands.
    const CommandList& getCommands() const { return m_commands; }

  protected:
    // The size of the target in pixels; false when there is nothing to draw into.
    virtual bool targetSize(int& width, int& height) const = 0;
    // Draws the recorded frame into the target, cleared to the clear colour first.
    virtual void drawFrame(const CommandList& commands) = 0;

  private:
    Color4B m_clearColor = Color4B(0, 0, 0, 255);
    unsigned m_frames = 0;
    unsigned m_polygons = 0;
    unsigned m_nodes = 0;
    CommandList m_commands;
    GlyphCache m_glyphs;
};

}  // namespace engine
