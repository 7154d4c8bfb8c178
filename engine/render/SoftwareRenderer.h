#pragma once

#include <cstdint>

#include "engine/render/Canvas.h"
#include "engine/render/FrameRenderer.h"

namespace engine {

// Draws the scene graph into a Canvas with the engine's own rasteriser, so frames can be made with no
// graphics device at all (offscreen images, tests) and shown by any host that can blit pixels. It is the
// reference the other backends are held to, and their fallback.
//
// The raster step replays the frame's command list (FrameRenderer) into horizontal bands of the canvas on
// the rasteriser's thread pool, each band clipped to its rows, so the pixels are the same whatever the band
// count.
//
// A frame clears the canvas and visits the running scene (or both scenes of a transition in progress)
// in draw order: the children with a negative z-order, the node itself, then the other children. A
// widget's own display parts (its protected children) are drawn with it, in the same z-order split (the
// widget passes its displayed opacity and colour on to them). Invisible nodes hide their subtrees.
class SoftwareRenderer : public FrameRenderer {
  public:
    SoftwareRenderer() = default;
    explicit SoftwareRenderer(Canvas* target) : m_canvas(target) {}

    void setTarget(Canvas* canvas) { m_canvas = canvas; }
    Canvas* getTarget() const { return m_canvas; }
    // Horizontal bands a frame is rasterised in (0: as many as suit the thread pool). The pixels do not
    // depend on it.
    void setBandCount(int bands) { m_bandCount = bands; }

  protected:
    bool targetSize(int& width, int& height) const override;
    void drawFrame(const CommandList& commands) override;

  private:
    Canvas* m_canvas = nullptr;
    int m_bandCount = 0;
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
