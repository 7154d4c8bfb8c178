#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Canvas.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/gl/GlApi.h"

namespace engine {

// The OpenGL ES 2 backend of the renderer: replays a frame's command list (FrameRenderer) with shaders, into
// a framebuffer object (offscreen frames, read back into a Canvas) or into a window's default framebuffer.
// It is held to the software rasteriser's pictures:
//
// - Polygons are triangle fans whose attributes (texture position, colour) are the software's planes,
//   fitted on the same three vertices, so the GPU interpolates the same affine functions; pixel centres and
//   the top-left fill rule are the same on both.
// - The fragment shader samples the nearest texel of the clamped source rect (texture pixels), multiplies
//   tints in 8-bit steps as the software does, and, where the context can read the framebuffer in the
//   shader (EXT_shader_framebuffer_fetch), blends with the software's integer formulas; elsewhere the
//   fixed-function blend, which rounds where the software truncates (at most a level or two apart).
// - Clip levels are stencil values: marking fills move pixels from the level below into the new one where
//   the coverage alpha is above the threshold; colour fills draw where the stencil equals the level.
//
// Textures are uploaded once, by image id (ImageIds.h), and dropped when their pixels go: images up to
// half an atlas page share atlas pages (cards, chips, glyphs and the rest in one texture, so a frame is a
// few batches), larger ones get a texture of their own. A batch is a run of fills of one texture page and
// one stencil and scissor state (and one blend mode without framebuffer fetch); each is one draw call.
class GlRenderer : public FrameRenderer {
  public:
    // With the context current on this thread; null (the reason in `error`) when the context lacks what
    // the backend needs.
    static std::unique_ptr<GlRenderer> create(const gl::Api& api, std::string* error);
    ~GlRenderer() override;

    // Draws into a framebuffer object of this size, rows stored top row first (read back with readPixels).
    bool setOffscreenSize(int width, int height);
    // Draws into the window's default framebuffer of this size (GL's rows bottom up: drawn upside down).
    void setWindowSize(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The last frame (offscreen, or the window's back buffer before the swap) into a canvas of the same
    // size, top row first. False when there is none.
    bool readPixels(Canvas& into);

    // Blending in the shader with the software's formulas (the context reads the framebuffer).
    bool blendsInShader() const { return m_fetch; }
    // Forces the fixed-function blend even where the shader could blend (to check that path too).
    void setShaderBlending(bool on) { m_fetch = on && m_fetchAvailable; }

    struct FrameStats {
        unsigned drawCalls = 0;  // every draw call: batches and the stencil passes of clip levels
        unsigned batches = 0;    // draw calls of fills
        unsigned uploads = 0;    // images uploaded in the frame
        unsigned atlasPages = 0;
    };
    const FrameStats& getFrameStats() const { return m_stats; }
    // Images kept uploaded (in atlas pages or textures of their own).
    size_t residentImageCount() const { return m_entries.size(); }
    // Atlas pages of another size (at least 64, at most the context's limit); the pages there are dropped.
    // For tests of a full atlas.
    void setAtlasPageSize(int size);

  protected:
    bool targetSize(int& width, int& height) const override;
    void drawFrame(const CommandList& commands) override;

  private:
    struct Entry {
        int page = -1;       // atlas page, or -1: a texture of its own
        unsigned own = 0;    // the own texture
        int x = 0, y = 0;    // place in the page
        int width = 0, height = 0;
    };
    struct Shelf {
        int y = 0, height = 0, used = 0;
    };
    struct Page {
        unsigned texture = 0;
        std::vector<Shelf> shelves;
        int top = 0;   // height used by the shelves
        int live = 0;  // entries placed in it
    };
    // The state a batch is drawn with.
    struct BatchState {
        unsigned texture = 0;
        int textureWidth = 1, textureHeight = 1;
        bool additive = false;
        int stencilMode = 0;  // 0 none, 1 test, 2 mark up (INCR), 3 mark down (DECR)
        int stencilRef = 0;
        int threshold = -1;
        bool scissor = false;
        PixelRect scissorRect;
    };

    explicit GlRenderer(const gl::Api& api) : m_gl(api) {}
    bool init(std::string* error);
    unsigned compile(const std::string& fragment, std::string* error);
    const Entry* resident(const ImageView& image);
    bool place(int w, int h, int& page, int& x, int& y);
    void resetAtlas();
    void dropReleased();
    void forget(uint64_t id);
    void fill(const CommandList& list, const DrawCommand& c);
    void flush();
    void apply(const BatchState& s);
    void stencilPass(int ref, bool up);

    const gl::Api& m_gl;
    unsigned m_fetchProgram = 0, m_blendProgram = 0, m_program = 0;
    int m_uTexSize = -1, m_uThreshold = -1, m_uProjection = -1, m_uTexture = -1;
    unsigned m_vbo = 0;
    unsigned m_fbo = 0, m_colour = 0, m_stencil = 0;
    bool m_window = false;
    int m_width = 0, m_height = 0;
    int m_fboWidth = 0, m_fboHeight = 0;
    int m_maxTexture = 2048, m_pageSize = 2048;
    bool m_fetchAvailable = false, m_fetch = false;

    std::vector<Page> m_pages;
    std::unordered_map<uint64_t, Entry> m_entries;
    std::vector<unsigned> m_transient;  // textures of images with no id, deleted after the frame
    std::unordered_map<const uint8_t*, Entry> m_transientEntries;
    std::mutex m_releasedMutex;
    std::vector<uint64_t> m_released;
    int m_listener = 0;

    // The frame being drawn.
    std::vector<float> m_vertices;
    BatchState m_batch, m_applied;
    bool m_appliedValid = false;
    int m_clipLevel = 0;
    bool m_writingStencil = false, m_invertedWrite = false;
    int m_threshold = -1;
    PixelRect m_scissorRect;
    bool m_scissorOn = false;
    std::vector<bool> m_levelMarked;  // per clip level: whether any pixel may hold it
    FrameStats m_stats;
};

}  // namespace engine
