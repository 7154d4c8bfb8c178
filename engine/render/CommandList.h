#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/Canvas.h"

namespace engine {

// One step of a frame for the rasteriser: a convex polygon fill, a clip-level change or a scissor.
struct DrawCommand {
    enum class Kind : uint8_t { Fill, BeginClip, EndClipShape, PopClip, SetScissor };
    Kind kind = Kind::Fill;
    bool additive = false;  // Fill
    bool textured = false;  // Fill: `texture` and `clamp` are set
    bool inverted = false;  // BeginClip
    int threshold = -1;     // BeginClip: stencil alpha threshold
    uint32_t first = 0;     // Fill: vertices [first, first + count) of the list
    uint32_t count = 0;
    int rowBegin = 0;  // Fill: the pixel rows it can touch, [rowBegin, rowEnd)
    int rowEnd = 0;
    ImageView texture;  // Fill
    PixelRect rect;     // Fill: texture clamp; SetScissor: the scissor
};

// A frame as a list of draw commands, recorded once from the scene graph and then replayed into any number
// of canvas bands. Vertices are in canvas pixels; textures are borrowed (they live as long as the nodes
// that recorded them, for the frame).
class CommandList {
  public:
    void clear();
    void fill(const RasterVertex* v, int n, const ImageView* texture, const PixelRect* clamp,
              bool additive = false);
    void beginClip(bool inverted, int threshold);
    void endClipShape();
    void popClip();
    void setScissor(const PixelRect& rect);

    // Draws every command into `canvas` (a whole canvas or a band); fills outside its rows are skipped.
    void replay(Canvas& canvas) const;

    const std::vector<DrawCommand>& commands() const { return m_commands; }
    const std::vector<RasterVertex>& vertices() const { return m_vertices; }

  private:
    std::vector<DrawCommand> m_commands;
    std::vector<RasterVertex> m_vertices;
};

}  // namespace engine
