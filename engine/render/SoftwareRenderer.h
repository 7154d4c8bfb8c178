#pragma once

#include <cstdint>

#include "engine/render/Canvas.h"
#include "engine/render/CommandList.h"
#include "engine/render/DrawRecorder.h"
#include "engine/render/Renderer.h"

namespace engine {

// Draws the scene graph into a Canvas with the engine's own rasteriser, so frames can be made with no
// graphics device at all (offscreen images, tests) and shown by any host that can blit pixels.
//
// A frame is made in two steps. The record step (DrawRecorder) visits the scene once and turns it into a
// list of draw commands, each node type recording its own through its drawing hook; a transition records
// both of its scenes. The raster step replays the list into horizontal bands of the canvas on the
// rasteriser's thread pool, each band clipped to its rows, so the pixels are the same whatever the band
// count.
//
// A frame clears the canvas and visits the running scene (or both scenes of a transition in progress)
// in draw order: the children with a negative z-order, the node itself, then the other children. A
// widget's own display parts (its protected children) are drawn with it, in the same z-order split (the
// widget passes its displayed opacity and colour on to them). Invisible nodes hide their subtrees. The
// director's view maps design points to the canvas's pixels (scale and letterbox offset of the resolution
// policy).
class SoftwareRenderer : public Renderer {
  public:
    SoftwareRenderer() = default;
    explicit SoftwareRenderer(Canvas* target) : m_canvas(target) {}

    void setTarget(Canvas* canvas) { m_canvas = canvas; }
    Canvas* getTarget() const { return m_canvas; }
    void setClearColor(const Color4B& color) { m_clearColor = color; }
    const Color4B& getClearColor() const { return m_clearColor; }
    // Horizontal bands a frame is rasterised in (0: as many as suit the thread pool). The pixels do not
    // depend on it.
    void setBandCount(int bands) { m_bandCount = bands; }

    void render(Scene* runningScene) override;

    // Design points to canvas pixels (y down) for the current view and canvas.
    AffineTransform designToPixels() const;

    // Statistics of the last frame.
    unsigned getFrameCount() const { return m_frames; }
    unsigned getPolygonCount() const { return m_polygons; }
    unsigned getNodeCount() const { return m_nodes; }
    // The last frame's draw commands.
    const CommandList& getCommands() const { return m_commands; }

  private:
    Canvas* m_canvas = nullptr;
    Color4B m_clearColor = Color4B(0, 0, 0, 255);
    int m_bandCount = 0;
    unsigned m_frames = 0;
    unsigned m_polygons = 0;
    unsigned m_nodes = 0;
    CommandList m_commands;
    GlyphCache m_glyphs;
};

// Draws nothing (hosts without any output); counts the frames it was asked for.
class NullRenderer : public Renderer {
  public:
    void render(Scene*) override { ++m_frames; }
    unsigned getFrameCount() const { return m_frames; }

  private:
    unsigned m_frames = 0;
};

}  // namespace engine
