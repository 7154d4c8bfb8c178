#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/Canvas.h"
#include "engine/render/CommandList.h"

namespace engine {

class Node;
class Texture2D;

// Colour and opacity a transition (or any caller) multiplies into everything below it.
struct DrawTint {
    float opacity = 1;  // multiplies the displayed opacity
    float r = 1, g = 1, b = 1;
};

// What a node's drawing hook gets: where its node space lands on the canvas and its colours.
struct DrawState {
    AffineTransform m;  // node space -> canvas pixels (y down)
    DrawTint tint;
    Color4F color;  // the node's displayed colour and opacity, tinted
};

// Rasterised glyphs of the TrueType and system fonts as RGBA images (white, coverage in alpha), per face,
// code point and quarter pixel size. Kept across frames; trimmed only between frames, so a recorded frame's
// glyph images stay where they are until it has been drawn.
class GlyphCache {
  public:
    struct Image {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0, left = 0, top = 0;
        uint64_t id = 0;  // ImageIds.h: released when the cache lets go of the image
        ImageView view() const { return ImageView{rgba.data(), width, height, width * 4, id}; }
    };
    GlyphCache() = default;
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;
    ~GlyphCache();
    const Image& get(int face, uint32_t codepoint, float pixelSize);
    void trim();

  private:
    std::map<std::tuple<int, uint32_t, int>, Image> m_images;
};

// The record step of a frame: visits the scene graph in draw order and turns every node's picture into
// draw commands. A node records its own picture through its drawing hook (Node::recordDraw and the other
// hooks of Node.h); the recorder keeps the traversal, the clip and scissor state and the primitives the
// hooks share. The scissor it reports is the one the commands so far leave on a canvas of its size.
class DrawRecorder {
  public:
    DrawRecorder(CommandList& list, GlyphCache& glyphs, int width, int height);

    // A node and its subtree: children with a negative z-order, the node, the other children (a widget's
    // display parts in the same split), then the node's overlay. Invisible nodes hide their subtrees.
    void visit(Node* node, const AffineTransform& parent, const DrawTint& tint);
    // A whole scene as a transition shows it: scaled by (sx, sy) and turned `rotation` degrees clockwise
    // about the window's centre, moved by `offset` (design points), faded by `opacity`.
    void visitScene(Node* scene, const AffineTransform& base, float sx, float sy, float rotation,
                    const Vec2& offset, float opacity);

    // A clipping node's stencil subtree, drawn into the clip level being marked.
    void visitStencil(Node* stencil, const AffineTransform& m, const DrawTint& tint);
    // True while a clipping node's stencil is recorded (stencils draw their shapes even where invisible).
    bool isStencilPass() const { return m_stencilPass; }

    // Clip levels (see Canvas): the fills between beginClip and endClipShape mark the new level.
    void beginClip(bool inverted, int alphaThreshold);
    void endClipShape();
    void popClip();
    // A stencil level made of design-space polygons (through `base`), for transitions.
    void beginDesignClip(const std::vector<std::vector<Vec2>>& polygons, const AffineTransform& base,
                         bool inverted);
    const PixelRect& scissor() const { return m_scissor; }
    void setScissor(const PixelRect& rect);

    // Primitives: node space through m, or pixel space.
    void fillNodePolygon(const Vec2* pts, int n, const AffineTransform& m, const Color4F& color);
    void fillNodeQuadColors(const Rect& r, const AffineTransform& m, const Color4F c[4]);
    void drawTexturedNodePolygon(const Vec2* pts, int n, const AffineTransform& m, const Texture2D* tex,
                                 const AffineTransform& nodeToTex, const PixelRect& clamp,
                                 const Color4F& color, bool additive = false);
    void fillPixelPolygon(const Vec2* pts, int n, const Color4F& color);
    void drawPixelLine(const Vec2& a, const Vec2& b, float width, const Color4F& color);
    // Pixel-space vertices as they are (texture may be null).
    void fillVertices(const RasterVertex* v, int n, const ImageView* texture, const PixelRect* clamp,
                      bool additive = false);

    const GlyphCache::Image& glyph(int face, uint32_t codepoint, float pixelSize) {
        return m_glyphs.get(face, codepoint, pixelSize);
    }
    int width() const { return m_width; }
    int height() const { return m_height; }

    unsigned polygonCount() const { return m_polygons; }
    unsigned nodeCount() const { return m_nodes; }

  private:
    CommandList& m_list;
    GlyphCache& m_glyphs;
    int m_width, m_height;
    PixelRect m_scissor;
    bool m_stencilPass = false;
    unsigned m_polygons = 0;
    unsigned m_nodes = 0;
};

}  // namespace engine
