#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Types.h"

namespace engine {

// An RGBA8 image (top row first) read by the rasteriser.
struct ImageView {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row
    uint64_t id = 0;  // names the pixels for backends that keep uploaded copies (ImageIds.h); 0: none
};

// Integer pixel rectangle, half open: [x0, x1) x [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    PixelRect intersect(const PixelRect& o) const;
};

// A vertex in pixel space (y down) with texture coordinates in texture pixels and a colour.
struct RasterVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    Color4F color;
};

// The target of the software rasteriser: an RGBA8 colour buffer (owned, or borrowed from a surface) with an
// 8-bit stencil buffer and a scissor rectangle. Convex polygons are filled with pixel-centre sampling and a
// half-open rule, so polygons sharing an edge neither overlap nor leave a gap. Attributes (texture
// coordinates, colours) are interpolated affinely from the first three vertices, which is exact for the
// triangles and parallelograms the renderer produces.
//
// Clipping levels: while the clip level is L > 0, colour fills touch only pixels whose stencil is L.
// beginClip() raises the level; the fills that follow, until endClipShape(), only mark the stencil (where
// the new level holds, within the current one) and leave the colours alone. popClip() lowers it again.
class Canvas {
  public:
    Canvas(int width, int height);
    // Borrows `pixels` (RGBA8 byte order, `pitch` bytes per row); the memory must outlive the canvas.
    Canvas(uint8_t* pixels, int width, int height, int pitch);
    // A band of `whole`: the rows [y0, y1) of its colour and stencil memory, in the whole canvas's
    // coordinates. Every operation (clearing, fills, clip levels) stays inside the band, so bands of one
    // canvas can be drawn on different threads at once and give the same pixels as the whole canvas.
    Canvas(Canvas& whole, int y0, int y1);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    int pitch() const { return m_pitch; }
    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }
    Color4B pixel(int x, int y) const;
    // Re-targets to other borrowed memory of the same kind (a window surface that was re-created).
    void rebind(uint8_t* pixels, int width, int height, int pitch);
    void resize(int width, int height);
    // The rows this canvas may touch: all of them, or its band.
    const PixelRect& bounds() const { return m_bounds; }

    void clear(const Color4B& color);
    void setScissor(const PixelRect& rect);
    const PixelRect& getScissor() const { return m_scissor; }
    void resetScissor();

    // Stencil clipping.
    int clipLevel() const { return m_clipLevel; }
    // Starts a clip level: the fills from now mark it. With `inverted`, the new level starts as all of
    // the current one and the fills remove from it.
    void beginClip(bool inverted);
    // Stops marking: colour fills now draw only inside the new level.
    void endClipShape() { m_writingStencil = false; }
    void popClip();
    // Marking fills count a pixel when its coverage alpha is above this (0..255); -1 counts every pixel.
    void setStencilAlphaThreshold(int threshold) { m_alphaThreshold = threshold; }
    bool isWritingStencil() const { return m_writingStencil; }

    // Fills a convex polygon (n >= 3). With a texture the colour multiplies the texel; `texClamp` keeps
    // sampling inside a source rect (texture pixels). Additive blending adds the source.
    void fillPolygon(const RasterVertex* v, int n, const ImageView* texture, const PixelRect* texClamp,
                     bool additive = false);

    // Pixels filled since the last reset (for statistics and tests).
    uint64_t filledPixels() const { return m_filled; }
    void setFilledPixels(uint64_t n) { m_filled = n; }

  private:
    template <typename Shade>
    void spans(const RasterVertex* v, int n, Shade&& shade);

    std::vector<uint8_t> m_own;
    uint8_t* m_data = nullptr;
    int m_width = 0, m_height = 0, m_pitch = 0;
    std::vector<uint8_t> m_ownStencil;
    uint8_t* m_stencil = nullptr;  // one byte per pixel, width bytes per row
    PixelRect m_bounds;
    PixelRect m_scissor;
    int m_clipLevel = 0;
    bool m_writingStencil = false;
    bool m_invertedWrite = false;
    int m_alphaThreshold = -1;
    PixelRect m_stencilDirty;
    uint64_t m_filled = 0;
};

}  // namespace engine
