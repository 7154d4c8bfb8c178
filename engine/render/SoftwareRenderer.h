#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"

namespace engine {

class Node;
class Sprite;
class Texture2D;
class TransitionScene;

// Draws the scene graph into a Canvas with the engine's own rasteriser, so frames can be made with no
// graphics device at all (offscreen images, tests) and shown by any host that can blit pixels.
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

    void render(Scene* runningScene) override;

    // Design points to canvas pixels (y down) for the current view and canvas.
    AffineTransform designToPixels() const;

    // Statistics of the last frame.
    unsigned getFrameCount() const { return m_frames; }
    unsigned getPolygonCount() const { return m_polygons; }
    unsigned getNodeCount() const { return m_nodes; }

  private:
    struct Tint {
        float opacity = 1;  // multiplies the displayed opacity
        float r = 1, g = 1, b = 1;
    };

    void drawTransition(TransitionScene* t, const AffineTransform& base);
    void drawSceneWith(Node* scene, const AffineTransform& base, float sx, float sy, float rotation,
                       const Vec2& offset, float opacity);
    void visit(Node* node, const AffineTransform& parent, const Tint& tint);
    void drawSelf(Node* node, const AffineTransform& m, const Tint& tint);

    // Primitive helpers (node space -> pixels through m).
    void fillNodePolygon(const Vec2* pts, int n, const AffineTransform& m, const Color4F& color);
    void fillNodeQuadColors(const Rect& r, const AffineTransform& m, const Color4F c[4]);
    void drawTexturedNodePolygon(const Vec2* pts, int n, const AffineTransform& m, const Texture2D* tex,
                                 const AffineTransform& nodeToTex, const PixelRect& clamp,
                                 const Color4F& color, bool additive = false);
    void fillPixelPolygon(const Vec2* pts, int n, const Color4F& color);
    void drawPixelLine(const Vec2& a, const Vec2& b, float width, const Color4F& color);

    void drawSprite(Sprite* sprite, const AffineTransform& m, const Color4F& color, const Rect* clipRect,
                    const std::vector<std::vector<Vec2>>* polygons);
    void drawLabel(Node* label, const AffineTransform& m, const Color4F& color);
    void drawParticles(Node* node, const AffineTransform& m, const Color4F& color);
    void drawDrawNode(Node* node, const AffineTransform& m, float opacity);
    void drawScale9(Node* node, const AffineTransform& m, const Color4F& color);
    void drawProgress(Node* node, const AffineTransform& m, const Color4F& color);
    void drawGradient(Node* node, const AffineTransform& m, const Tint& tint);
    // A web view's page (SoftwareRendererWeb.cpp).
    void drawWebView(Node* node, const AffineTransform& m, const Color4F& color);

    // A stencil made of design-space polygons, for the tile and wipe transitions.
    void beginDesignClip(const std::vector<std::vector<Vec2>>& polygons, const AffineTransform& base,
                         bool inverted);

    struct GlyphImage {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0, left = 0, top = 0;
    };
    const GlyphImage& glyph(int face, uint32_t codepoint, float pixelSize);

    Canvas* m_canvas = nullptr;
    Color4B m_clearColor = Color4B(0, 0, 0, 255);
    unsigned m_frames = 0;
    unsigned m_polygons = 0;
    unsigned m_nodes = 0;
    bool m_stencilPass = false;
    std::map<std::tuple<int, uint32_t, int>, GlyphImage> m_glyphs;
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
