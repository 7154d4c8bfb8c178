/*
 * Draws a CommandList with OpenGL ES 2, computing colours in the software rasteriser's 8-bit
 * steps. drawFrame() resets the GL state, clears and walks the commands; fill() appends triangles
 * to m_vertices, and flush() draws them when the state in m_batch has to change. resident() puts
 * images into shared atlas pages or textures of their own, where they stay until released. Clips
 * nest as levels in the stencil buffer. m_applied mirrors the state last sent to GL, so code that
 * binds a texture elsewhere must invalidate it. Set a target size before drawing a frame.
 */
#include "engine/render/gl/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/render/ImageIds.h"
#include "engine/render/RasterPlanes.h"

namespace engine {

namespace {

// Vertex layout, in floats: position (2), texture position in the image's pixels (2), colour (4), the
// clamp rect's first and last texel (4), the image's place in its texture and the fill's flags (3), the
// texture position's step per pixel along a row (2).
constexpr int kFloatsPerVertex = 17;
// Bits that add up in a vertex's flags: 3 is textured and additive. The shader tests them with mod
// 2 and >= 2, so a third bit would need other tests.
constexpr float kTextured = 1, kAdditive = 2;
// When this many pages are full, resident() empties the atlas and starts over.
constexpr int kMaxPages = 4;

// u_projection holds scale and offset for x, then for y. For the bias, a step of 0.3 is 19660.8 in
// units of 1/65536: 0.8 is lost, so positions trail by half a unit. A step of 0.5 is exactly 32768
// and gets no bias.
const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_uv;
attribute vec4 a_color;
attribute vec4 a_clamp;
attribute vec3 a_extra;
attribute vec2 a_step;
uniform vec4 u_projection;
varying vec2 v_uv;
varying vec4 v_color;
varying vec4 v_clamp;
varying vec3 v_extra;
varying vec2 v_bias;
void main() {
    // The rasteriser steps texture positions along a row in 16.16 fixed point, the step cut toward zero:
    // where the cut loses something, its positions trail the exact ones, so a position on a texel edge
    // falls into the texel before. The shader takes the exact position to the same grid and trails by half
    // a step of it.
    vec2 fixedStep = a_step * 65536.0;
    vec2 lost = abs(fixedStep) - floor(abs(fixedStep));
    v_bias = sign(a_step) * step(vec2(1e-3), lost) * (0.5 / 65536.0);
    v_uv = a_uv;
    v_color = a_color;
    v_clamp = a_clamp;
    v_extra = a_extra;
    gl_Position = vec4(a_position.x * u_projection.x + u_projection.y,
                       a_position.y * u_projection.z + u_projection.w, 0.0, 1.0);
}
)";

// The source colour of a fill in 8-bit steps, as the software rasteriser makes it: the colour rounded to
// 8 bits, the nearest texel of the clamp rect, tints multiplied with div255.
const char* kFragmentCommon = R"(
precision highp float;
uniform sampler2D u_texture;
uniform vec2 u_texSize;
uniform float u_threshold;
varying vec2 v_uv;
varying vec4 v_color;
varying vec4 v_clamp;
varying vec3 v_extra;
varying vec2 v_bias;
vec4 div255(vec4 x) { return floor((x + 1.0 + floor(x / 256.0)) / 256.0); }
vec3 div255(vec3 x) { return floor((x + 1.0 + floor(x / 256.0)) / 256.0); }
float div255(float x) { return floor((x + 1.0 + floor(x / 256.0)) / 256.0); }
float flags() { return floor(v_extra.z + 0.5); }
bool additive() { return flags() >= 2.0; }
vec4 source() {
    vec4 c = clamp(floor(v_color * 255.0 + 0.5), 0.0, 255.0);
    if (mod(flags(), 2.0) < 0.5) return c;
    vec2 uv = floor(v_uv * 65536.0 + 0.5) / 65536.0 - v_bias;
    vec2 t = clamp(floor(uv), v_clamp.xy, v_clamp.zw) + v_extra.xy;
    vec4 s = floor(texture2D(u_texture, (t + 0.5) / u_texSize) * 255.0 + 0.5);
    return div255(s * c);
}
)";

// Blends with the pixel already in the target, so GL's own blending must be off. Colour is summed
// before one division: source 200 with alpha 128 over 100 gives 200 * 128 + 100 * 127 = 38300, and
// div255 makes that 150. A discarded fragment leaves the stencil alone too, which is how the
// threshold shapes a clip.
const char* kFragmentFetch = R"(
void main() {
    vec4 o = source();
    if (o.a <= u_threshold) discard;
    vec4 d = floor(gl_LastFragData[0] * 255.0 + 0.5);
    vec4 r;
    if (additive()) {
        r = vec4(min(vec3(255.0), d.rgb + div255(o.rgb * o.a)), min(255.0, d.a + o.a));
    } else {
        float ia = 255.0 - o.a;
        r = vec4(div255(o.rgb * o.a + d.rgb * ia), o.a + div255(d.a * ia));
    }
    gl_FragColor = r / 255.0;
}
)";

// For the fixed-function blend. An additive fill gives its colour already multiplied by its alpha (with
// div255, as the software does), so that the blend only adds whole levels: particles piled up by the
// hundred stay on the software's values.
const char* kFragmentBlend = R"(
void main() {
    vec4 o = source();
    if (o.a <= u_threshold) discard;
    if (additive()) o.rgb = div255(o.rgb * o.a);
    gl_FragColor = o / 255.0;
}
)";

using raster::Gradients;
using raster::Plane;
using raster::fitGradients;
using raster::to8;

}  // namespace

// The context behind `api` must be current, since init() compiles shaders and makes a buffer at
// once. Null means failure, with the text in *error if given.
std::unique_ptr<GlRenderer> GlRenderer::create(const gl::Api& api, std::string* error) {
    std::unique_ptr<GlRenderer> r(new GlRenderer(api));
    if (!r->init(error)) return nullptr;
    return r;
}

// Returns a linked program, or 0 with the driver's log in *error; shaders made before a failure
// are deleted.
unsigned GlRenderer::compile(const std::string& fragment, std::string* error) {
    auto shader = [&](GLenum type, const std::string& source) -> GLuint {
        GLuint s = m_gl.CreateShader(type);
        const char* text = source.c_str();
        m_gl.ShaderSource(s, 1, &text, nullptr);
        m_gl.CompileShader(s);
        GLint ok = 0;
        m_gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char info[1024] = {0};
            m_gl.GetShaderInfoLog(s, sizeof info - 1, nullptr, info);
            if (error) *error = std::string("shader: ") + info;
            m_gl.DeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint vs = shader(GL_VERTEX_SHADER, kVertexShader);
    if (!vs) return 0;
    GLuint fs = shader(GL_FRAGMENT_SHADER, fragment);
    if (!fs) {
        m_gl.DeleteShader(vs);
        return 0;
    }
    GLuint p = m_gl.CreateProgram();
    m_gl.AttachShader(p, vs);
    m_gl.AttachShader(p, fs);
    const char* names[] = {"a_position", "a_uv", "a_color", "a_clamp", "a_extra", "a_step"};
    // Locations take effect only when bound before linking. Their order is that of sizes[] in
    // drawFrame(), so the two change together.
    for (GLuint i = 0; i < 6; ++i)
        m_gl.BindAttribLocation(p, i, names[i]);
    m_gl.LinkProgram(p);
    // An attached shader is only marked for deletion and goes with the program, so no handle needs
    // keeping.
    m_gl.DeleteShader(vs);
    m_gl.DeleteShader(fs);
    GLint ok = 0;
    m_gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {0};
        m_gl.GetProgramInfoLog(p, sizeof info - 1, nullptr, info);
        if (error) *error = std::string("program: ") + info;
        m_gl.DeleteProgram(p);
        return 0;
    }
    return p;
}

bool GlRenderer::init(std::string* error) {
    GLint maxTexture = 0;
    m_gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // At least 64, so that the bounds of std::clamp in setAtlasPageSize() stay in order.
    m_maxTexture = std::max(64, int(maxTexture));
    m_pageSize = std::min(4096, m_maxTexture);
    m_blendProgram = compile(std::string(kFragmentCommon) + kFragmentBlend, error);
    if (!m_blendProgram) return false;
    // This program is optional. If it fails to compile, the reason is logged and not passed to the
    // caller, init() still succeeds, and frames use fixed-function blending. The #extension line
    // has to stand before the rest of the shader, hence the prefix.
    if (m_gl.hasExtension("GL_EXT_shader_framebuffer_fetch")) {
        std::string why;
        m_fetchProgram = compile(std::string("#extension GL_EXT_shader_framebuffer_fetch : require\n") +
                                     kFragmentCommon + kFragmentFetch,
                                 &why);
        if (!m_fetchProgram) log("GlRenderer: blending in the shader is not available: %s", why.c_str());
    }
    m_fetchAvailable = m_fetch = m_fetchProgram != 0;
    m_gl.GenBuffers(1, &m_vbo);
    // The listener only notes the id under the lock and makes no GL call, as the thread that frees
    // an image need not have this context current. dropReleased() does the deleting at the next
    // frame.
    m_listener = addImageReleaseListener([this](uint64_t id) {
        std::lock_guard<std::mutex> lock(m_releasedMutex);
        m_released.push_back(id);
    });
    return true;
}

// The listener goes first, as it holds `this`. The context that owns the names must be current. An
// entry on a page has no texture of its own to delete; the page's texture goes once, with the
// page.
GlRenderer::~GlRenderer() {
    removeImageReleaseListener(m_listener);
    for (auto& [id, e] : m_entries)
        if (e.page < 0 && e.own) m_gl.DeleteTextures(1, &e.own);
    for (Page& p : m_pages)
        m_gl.DeleteTextures(1, &p.texture);
    for (unsigned t : m_transient)
        m_gl.DeleteTextures(1, &t);
    if (m_fbo) m_gl.DeleteFramebuffers(1, &m_fbo);
    if (m_colour) m_gl.DeleteRenderbuffers(1, &m_colour);
    if (m_stencil) m_gl.DeleteRenderbuffers(1, &m_stencil);
    if (m_vbo) m_gl.DeleteBuffers(1, &m_vbo);
    if (m_fetchProgram) m_gl.DeleteProgram(m_fetchProgram);
    if (m_blendProgram) m_gl.DeleteProgram(m_blendProgram);
}

// The framebuffer is kept while its size stays the same, even if a window was drawn in between, so
// coming back to it only updates members. Sizes below 1 become 1.
bool GlRenderer::setOffscreenSize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (m_fbo && width == m_fboWidth && height == m_fboHeight) {
        m_window = false;
        m_width = width;
        m_height = height;
        return true;
    }
    if (width > m_maxTexture || height > m_maxTexture) {
        log("GlRenderer: a %dx%d frame is larger than the context allows (%d)", width, height, m_maxTexture);
        return false;
    }
    if (!m_fbo) {
        m_gl.GenFramebuffers(1, &m_fbo);
        m_gl.GenRenderbuffers(1, &m_colour);
        m_gl.GenRenderbuffers(1, &m_stencil);
    }
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_colour);
    // Eight bits a channel, because the shaders work in whole levels from 0 to 255 and a smaller
    // format would lose some.
    m_gl.RenderbufferStorage(GL_RENDERBUFFER, 0x8058 /* GL_RGBA8_OES */, width, height);
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_stencil);
    // Clip levels are counted in these eight bits, hence the limit of 255 in drawFrame().
    m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_stencil);
    if (m_gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log("GlRenderer: can't make a %dx%d framebuffer", width, height);
        return false;
    }
    m_window = false;
    m_width = m_fboWidth = width;
    m_height = m_fboHeight = height;
    return true;
}

// Points drawing at framebuffer 0. The offscreen framebuffer and its recorded size are left as
// they are.
void GlRenderer::setWindowSize(int width, int height) {
    m_window = true;
    m_width = std::max(1, width);
    m_height = std::max(1, height);
}

// On false, when no target has been set yet, the arguments are left untouched.
bool GlRenderer::targetSize(int& width, int& height) const {
    if (m_width <= 0 || m_height <= 0 || (!m_window && !m_fbo)) return false;
    width = m_width;
    height = m_height;
    return true;
}

// The canvas must have exactly the target's size. Pixels go straight into it only if its rows are
// packed and the target is offscreen; otherwise they pass through a buffer and are copied row by
// row. In a window 3 rows high, canvas row 0 comes from GL row 2.
bool GlRenderer::readPixels(Canvas& into) {
    if ((!m_window && !m_fbo) || into.width() != m_width || into.height() != m_height) return false;
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_window ? 0 : m_fbo);
    m_gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    if (!m_window && into.pitch() == m_width * 4) {
        m_gl.ReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, into.data());
    } else {
        // A window's rows come bottom up.
        std::vector<uint8_t> rows(size_t(m_width) * size_t(m_height) * 4);
        m_gl.ReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < m_height; ++y) {
            const int from = m_window ? m_height - 1 - y : y;
            std::memcpy(into.data() + size_t(y) * size_t(into.pitch()),
                        &rows[size_t(from) * size_t(m_width) * 4], size_t(m_width) * 4);
        }
    }
    return m_gl.GetError() == GL_NO_ERROR;
}

// Textures.

void GlRenderer::forget(uint64_t id) {
    // An image that was not drawn, or that resetAtlas() has already dropped, has no entry, and its
    // release is ignored.
    auto it = m_entries.find(id);
    if (it == m_entries.end()) return;
    Entry& e = it->second;
    if (e.page < 0) {
        m_gl.DeleteTextures(1, &e.own);
    } else if (size_t(e.page) < m_pages.size()) {
        Page& p = m_pages[size_t(e.page)];
        // An empty page starts over; the space of a single freed image is not reused before that.
        if (--p.live <= 0) {
            p.live = 0;
            p.shelves.clear();
            p.top = 0;
        }
    }
    m_entries.erase(it);
}

// The list is swapped out under the lock, so that the GL calls run with the mutex free and the
// listener is not held up by them.
void GlRenderer::dropReleased() {
    std::vector<uint64_t> ids;
    {
        std::lock_guard<std::mutex> lock(m_releasedMutex);
        ids.swap(m_released);
    }
    for (uint64_t id : ids)
        forget(id);
}

// Forgets what lies on the pages but keeps their textures; the images are uploaded again when next
// drawn. Vertices still waiting refer to the old places, so flush() must come first, as in
// resident(). Images with a texture of their own stay.
void GlRenderer::resetAtlas() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.page >= 0)
            it = m_entries.erase(it);
        else
            ++it;
    }
    for (Page& p : m_pages) {
        p.shelves.clear();
        p.top = 0;
        p.live = 0;
    }
}

// The old pages have the wrong size, so they are deleted, and place() makes new ones on demand. A
// size of 10 becomes 64.
void GlRenderer::setAtlasPageSize(int size) {
    resetAtlas();
    for (Page& p : m_pages)
        m_gl.DeleteTextures(1, &p.texture);
    m_pages.clear();
    // GL may hand out a deleted texture name again; a comparison with the old state could then
    // skip a bind that is needed.
    m_appliedValid = false;
    m_pageSize = std::clamp(size, 64, m_maxTexture);
}

// Packs images on shelves: a page is cut into horizontal strips, each filled from left to right.
// Existing pages are tried in order before a new one is made, and false means that the atlas is
// full. Each placed image counts in its page's `live`, which forget() counts down.
bool GlRenderer::place(int w, int h, int& page, int& x, int& y) {
    auto tryPage = [&](Page& p) {
        // The lowest shelf the image fits on without wasting more than half its height, else a new shelf.
        Shelf* best = nullptr;
        // For h = 20, shelves from 20 to 32 high will do (20 + 10 + 2). The 2 gives tiny images
        // some slack: h = 1 may use a shelf up to 3 high.
        for (Shelf& s : p.shelves)
            if (s.height >= h && s.height <= h + h / 2 + 2 && m_pageSize - s.used >= w &&
                (!best || s.height < best->height))
                best = &s;
        // The shelf takes the height of the image that opens it. Width needs no test here, as
        // resident() sends only images up to half a page wide.
        if (!best && m_pageSize - p.top >= h) {
            p.shelves.push_back(Shelf{p.top, h, 0});
            p.top += h;
            best = &p.shelves.back();
        }
        if (!best) return false;
        x = best->used;
        y = best->y;
        best->used += w;
        ++p.live;
        return true;
    };
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (tryPage(m_pages[i])) {
            page = int(i);
            return true;
        }
    if (int(m_pages.size()) >= kMaxPages) return false;
    Page p;
    m_gl.GenTextures(1, &p.texture);
    m_gl.BindTexture(GL_TEXTURE_2D, p.texture);
    // The shader picks the texel itself and samples at its centre; smoothing would mix in
    // neighbouring images on the page.
    m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_pageSize, m_pageSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    m_pages.push_back(p);
    m_applied.texture = ~0u;  // the binding changed under the applied state
    page = int(m_pages.size()) - 1;
    return tryPage(m_pages.back());
}

// Finds the image's texels in GL, uploading them on first use. An image with an id is looked up by
// that id alone, so changed pixels under the same id are not uploaded again. One without an id is
// known by its pixel address, for the current frame only. Null means that it can't be drawn.
const GlRenderer::Entry* GlRenderer::resident(const ImageView& image) {
    if (image.id != 0) {
        auto it = m_entries.find(image.id);
        if (it != m_entries.end()) return &it->second;
    } else {
        auto it = m_transientEntries.find(image.pixels);
        if (it != m_transientEntries.end()) return &it->second;
    }
    const int w = image.width, h = image.height;
    if (w > m_maxTexture || h > m_maxTexture) {
        log("GlRenderer: a %dx%d image is larger than the context allows (%d); not drawn", w, h, m_maxTexture);
        return nullptr;
    }
    // Rows as GL takes them: packed.
    std::vector<uint8_t> packed;
    const uint8_t* pixels = image.pixels;
    // OpenGL ES 2 has no row length setting for uploads, so padded rows are copied tight. With a
    // width of 10 and a stride of 64, the first 40 bytes of each row are kept.
    if (image.stride != w * 4) {
        packed.resize(size_t(w) * size_t(h) * 4);
        for (int y = 0; y < h; ++y)
            std::memcpy(&packed[size_t(y) * size_t(w) * 4], image.pixels + size_t(y) * size_t(image.stride),
                        size_t(w) * 4);
        pixels = packed.data();
    }
    m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    Entry e;
    e.width = w;
    e.height = h;
    // With pages of 4096, images up to 2048 on both sides share a page. Larger ones, and those
    // without an id, get a texture of their own.
    const bool atlas = image.id != 0 && w <= m_pageSize / 2 && h <= m_pageSize / 2;
    if (atlas) {
        if (!place(w, h, e.page, e.x, e.y)) {
            // Every page is full: draw what is pending, start the pages over and upload again as needed.
            flush();
            // The flush comes first because waiting vertices hold places that new uploads will
            // overwrite. On emptied pages an image of at most half a page finds room.
            resetAtlas();
            if (!place(w, h, e.page, e.x, e.y)) return nullptr;
        }
        m_gl.BindTexture(GL_TEXTURE_2D, m_pages[size_t(e.page)].texture);
        m_gl.TexSubImage2D(GL_TEXTURE_2D, 0, e.x, e.y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    } else {
        m_gl.GenTextures(1, &e.own);
        m_gl.BindTexture(GL_TEXTURE_2D, e.own);
        m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        m_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    // Waiting vertices may belong to another texture than the one just bound. Since ~0u differs
    // from it, the next apply() binds the right one again.
    m_applied.texture = ~0u;
    ++m_stats.uploads;
    if (image.id == 0) {
        // Images without an id skip the atlas, so e.own is a real texture here; drawFrame()
        // deletes it after the last flush.
        m_transient.push_back(e.own);
        return &m_transientEntries.emplace(image.pixels, e).first->second;
    }
    return &m_entries.emplace(image.id, e).first->second;
}

// Drawing.

void GlRenderer::apply(const BatchState& s) {
    // Sends only what differs from m_applied. While m_appliedValid is false the GL state counts as
    // unknown, and everything that applies is sent.
    const bool all = !m_appliedValid;
    if (all || s.texture != m_applied.texture) m_gl.BindTexture(GL_TEXTURE_2D, s.texture);
    if (all || s.textureWidth != m_applied.textureWidth || s.textureHeight != m_applied.textureHeight)
        m_gl.Uniform2f(m_uTexSize, float(s.textureWidth), float(s.textureHeight));
    // With framebuffer fetch the shader reads the additive flag from the vertices, so both kinds
    // of fill can share a batch and this state is not used. In normal blending the source alpha
    // has a factor of one, giving a + d * (1 - a) as the fetch shader does.
    if (!m_fetch && (all || s.additive != m_applied.additive)) {
        if (s.additive)
            m_gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
        else
            m_gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    // Mode 0 has no clip, 1 draws colour where the stencil equals the reference, 2 raises and 3
    // lowers such pixels by one without writing colour. A pixel that has moved no longer equals
    // the reference, so overlapping triangles of a shape move it just once.
    if (all || s.stencilMode != m_applied.stencilMode || s.stencilRef != m_applied.stencilRef) {
        if (s.stencilMode == 0) {
            m_gl.Disable(GL_STENCIL_TEST);
        } else {
            m_gl.Enable(GL_STENCIL_TEST);
            m_gl.StencilFunc(GL_EQUAL, s.stencilRef, 0xff);
            m_gl.StencilOp(GL_KEEP, GL_KEEP, s.stencilMode == 2 ? GL_INCR : s.stencilMode == 3 ? GL_DECR : GL_KEEP);
        }
        const GLboolean colour = s.stencilMode >= 2 ? GL_FALSE : GL_TRUE;
        m_gl.ColorMask(colour, colour, colour, colour);
    }
    if (all || s.threshold != m_applied.threshold) m_gl.Uniform1f(m_uThreshold, float(s.threshold));
    const PixelRect& r = s.scissorRect;
    if (all || s.scissor != m_applied.scissor || r.x0 != m_applied.scissorRect.x0 ||
        r.y0 != m_applied.scissorRect.y0 || r.x1 != m_applied.scissorRect.x1 ||
        r.y1 != m_applied.scissorRect.y1) {
        if (s.scissor) {
            m_gl.Enable(GL_SCISSOR_TEST);
            // A window's rows count from the bottom: at a height of 100, canvas rows 10 to 30
            // start at GL row 70.
            const int y = m_window ? m_height - r.y1 : r.y0;
            m_gl.Scissor(r.x0, y, std::max(0, r.x1 - r.x0), std::max(0, r.y1 - r.y0));
        } else {
            m_gl.Disable(GL_SCISSOR_TEST);
        }
    }
    m_applied = s;
    m_appliedValid = true;
}

// Draws the waiting vertices with the state in m_batch, so it has to run before m_batch is
// replaced. With nothing waiting it does nothing and leaves the GL state alone.
void GlRenderer::flush() {
    if (m_vertices.empty()) return;
    apply(m_batch);
    m_gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_vertices.size() * sizeof(float)), m_vertices.data(),
                    GL_STREAM_DRAW);
    m_gl.DrawArrays(GL_TRIANGLES, 0, GLsizei(m_vertices.size() / kFloatsPerVertex));
    ++m_stats.drawCalls;
    ++m_stats.batches;
    m_vertices.clear();
}

// A pass over the whole target that moves the pixels of stencil value `ref` one level up or down.
void GlRenderer::stencilPass(int ref, bool up) {
    // Fills still waiting belong before this pass, so they are drawn first. The pass changes a
    // copy of m_batch; the next flush() brings the batch's own state back through apply().
    flush();
    BatchState s = m_batch;
    s.stencilMode = up ? 2 : 3;
    s.stencilRef = ref;
    // Alpha is at least 0, so a threshold of -1 discards nothing. The scissor is off because the
    // level has to move over the whole target, not just the part being drawn.
    s.threshold = -1;
    s.scissor = false;
    apply(s);
    const float w = float(m_width), h = float(m_height);
    const float corners[6][2] = {{0, 0}, {w, 0}, {w, h}, {0, 0}, {w, h}, {0, h}};
    for (auto& c : corners) {
        // Flags of 0 make the shader use the plain colour, so it does not matter which texture is
        // bound.
        float v[kFloatsPerVertex] = {c[0], c[1], 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        m_vertices.insert(m_vertices.end(), v, v + kFloatsPerVertex);
    }
    m_gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_vertices.size() * sizeof(float)), m_vertices.data(),
                    GL_STREAM_DRAW);
    m_gl.DrawArrays(GL_TRIANGLES, 0, 6);
    ++m_stats.drawCalls;
    m_vertices.clear();
}

// Works out the state the polygon needs, then its colour and texture planes, then joins the
// running batch or starts a new one, and last appends the triangles. Nothing is added for fewer
// than three vertices, an empty scissor or texture rect, an image that can't be uploaded, or a
// constant alpha of 0 outside clip writing.
void GlRenderer::fill(const CommandList& list, const DrawCommand& c) {
    if (c.count < 3) return;
    const RasterVertex* v = &list.vertices()[c.first];
    const int n = int(c.count);
    const bool writing = m_writingStencil;
    if (m_scissorOn && m_scissorRect.empty()) return;

    BatchState want = m_batch;
    want.threshold = writing ? m_threshold : -1;
    // At clip level 2 a normal shape raises pixels from 1 to 2. An inverted one lowers them from 2
    // to 1, since BeginClip has already raised the whole of level 1. Ordinary fills then pass only
    // where the stencil equals the current level.
    if (writing) {
        want.stencilMode = m_invertedWrite ? 3 : 2;
        want.stencilRef = m_invertedWrite ? m_clipLevel : m_clipLevel - 1;
    } else if (m_clipLevel > 0) {
        want.stencilMode = 1;
        want.stencilRef = m_clipLevel;
    } else {
        want.stencilMode = 0;
        want.stencilRef = 0;
    }
    want.scissor = m_scissorOn;
    want.scissorRect = m_scissorRect;
    want.additive = c.additive;

    const Gradients g = fitGradients(v, n);
    float flags = c.additive ? kAdditive : 0;
    float clamp[4] = {0, 0, 0, 0}, offset[2] = {0, 0};
    Plane pu, pv, pr, pg, pb, pa;
    const Entry* entry = nullptr;
    const ImageView& tex = c.texture;
    if (c.textured && tex.pixels && tex.width > 0 && tex.height > 0) {
        PixelRect cl = c.rect.intersect(PixelRect{0, 0, tex.width, tex.height});
        if (cl.empty()) return;
        // A textured fill is tinted with its first vertex's colour; the colours of the others are
        // not read.
        const Color4F& col = v[0].color;
        // With alpha 0 the blend leaves the target as it was. While a clip is written the fill
        // goes on, since there the threshold decides what is marked.
        if (to8(col.a) == 0 && !writing) return;
        // May flush and empty the atlas, so it runs before the wanted state is compared with the
        // batch.
        entry = resident(tex);
        if (!entry) return;
        flags += kTextured;
        // The clamp rect includes its last texel: columns 8 to 16 become 8 and 15. The shader thus
        // can't reach into the next image on the page.
        clamp[0] = float(cl.x0);
        clamp[1] = float(cl.y0);
        clamp[2] = float(cl.x1 - 1);
        clamp[3] = float(cl.y1 - 1);
        if (entry->page >= 0) {
            want.texture = m_pages[size_t(entry->page)].texture;
            want.textureWidth = want.textureHeight = m_pageSize;
            offset[0] = float(entry->x);
            offset[1] = float(entry->y);
        } else {
            want.texture = entry->own;
            want.textureWidth = entry->width;
            want.textureHeight = entry->height;
        }
        // Vertices take their texture position from a plane through three of the polygon's points,
        // not from their own values, so the whole fan shares one gradient.
        pu = g.plane(v[0].u, v[g.i1].u, v[g.i2].u);
        pv = g.plane(v[0].v, v[g.i1].v, v[g.i2].v);
        pr.base = col.r;
        pg.base = col.g;
        pb.base = col.b;
        pa.base = col.a;
    } else {
        // The early return for alpha 0 is possible only with one colour throughout; in a gradient
        // the first vertex says nothing about the rest.
        bool constant = true;
        for (int i = 1; i < n; ++i)
            if (v[i].color != v[0].color) constant = false;
        if (constant) {
            if (to8(v[0].color.a) == 0 && !writing) return;
            pr.base = v[0].color.r;
            pg.base = v[0].color.g;
            pb.base = v[0].color.b;
            pa.base = v[0].color.a;
        } else {
            pr = g.plane(v[0].color.r, v[g.i1].color.r, v[g.i2].color.r);
            pg = g.plane(v[0].color.g, v[g.i1].color.g, v[g.i2].color.g);
            pb = g.plane(v[0].color.b, v[g.i1].color.b, v[g.i2].color.b);
            pa = g.plane(v[0].color.a, v[g.i1].color.a, v[g.i2].color.a);
        }
    }

    // A batch goes on while the stencil, scissor and threshold (and, blending with fixed functions, the
    // blend mode) stay and the texture agrees; a fill with no texture draws with whichever texture the
    // batch has.
    const bool sameRect = want.scissorRect.x0 == m_batch.scissorRect.x0 &&
                          want.scissorRect.y0 == m_batch.scissorRect.y0 &&
                          want.scissorRect.x1 == m_batch.scissorRect.x1 &&
                          want.scissorRect.y1 == m_batch.scissorRect.y1;
    const bool goesOn = !m_vertices.empty() && want.stencilMode == m_batch.stencilMode &&
                        want.stencilRef == m_batch.stencilRef && want.threshold == m_batch.threshold &&
                        want.scissor == m_batch.scissor && (!want.scissor || sameRect) &&
                        (m_fetch || want.additive == m_batch.additive) &&
                        (!entry || m_batch.texture == 0 || m_batch.texture == want.texture);
    if (!goesOn) {
        // Draws the old batch while m_batch still describes it.
        flush();
        if (!entry) {
            want.texture = m_batch.texture;
            want.textureWidth = m_batch.textureWidth;
            want.textureHeight = m_batch.textureHeight;
        }
        m_batch = want;
    } else if (entry && m_batch.texture == 0) {
        // The batch has held only untextured fills so far, which ignore the bound texture, so it
        // can take on this one without a flush.
        m_batch.texture = want.texture;
        m_batch.textureWidth = want.textureWidth;
        m_batch.textureHeight = want.textureHeight;
    }

    // The floats must stay in the order of sizes[] in drawFrame(). Without an image the step is 0,
    // and so is the shader's bias.
    auto vertex = [&](const RasterVertex& p) {
        const float x = p.x, y = p.y;
        float out[kFloatsPerVertex] = {x,
                                       y,
                                       entry ? pu.at(x, y) : 0.f,
                                       entry ? pv.at(x, y) : 0.f,
                                       pr.at(x, y),
                                       pg.at(x, y),
                                       pb.at(x, y),
                                       pa.at(x, y),
                                       clamp[0],
                                       clamp[1],
                                       clamp[2],
                                       clamp[3],
                                       offset[0],
                                       offset[1],
                                       flags,
                                       entry ? pu.dx : 0.f,
                                       entry ? pv.dx : 0.f};
        m_vertices.insert(m_vertices.end(), out, out + kFloatsPerVertex);
    };
    // A fan around the first vertex: five vertices give the triangles 0 1 2, 0 2 3 and 0 3 4.
    for (int i = 1; i + 1 < n; ++i) {
        vertex(v[0]);
        vertex(v[i]);
        vertex(v[i + 1]);
    }
    // Tells PopClip that pixels may have reached this level; without the mark it skips the pass
    // that lowers them.
    if (writing && !m_levelMarked.empty()) m_levelMarked.back() = true;
}

// Needs the context to be current and a target size to be set. It sets GL state up afresh instead
// of relying on the last frame's, as other drawing may have used the context since.
void GlRenderer::drawFrame(const CommandList& commands) {
    m_stats = FrameStats();
    // No vertices are waiting at this point, so no pending fill can lose its texture.
    dropReleased();
    m_program = m_fetch ? m_fetchProgram : m_blendProgram;
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_window ? 0 : m_fbo);
    m_gl.Viewport(0, 0, m_width, m_height);
    m_gl.UseProgram(m_program);
    // Locations belong to one program, and the program may differ from the last frame's.
    m_uTexSize = m_gl.GetUniformLocation(m_program, "u_texSize");
    m_uThreshold = m_gl.GetUniformLocation(m_program, "u_threshold");
    m_uProjection = m_gl.GetUniformLocation(m_program, "u_projection");
    m_uTexture = m_gl.GetUniformLocation(m_program, "u_texture");
    m_gl.Uniform1i(m_uTexture, 0);
    m_gl.ActiveTexture(GL_TEXTURE0);
    // Canvas pixels (y down) to clip space. Offscreen, canvas row y is GL row y, so the rows read back top
    // row first; in a window GL's rows go up, and the frame is drawn upside down to show upright.
    const float sx = 2.f / float(m_width), sy = 2.f / float(m_height);
    // At a height of 100, canvas row 0 lands on y = 1 in a window and on -1 offscreen, and row 100
    // on the opposite edge.
    if (m_window)
        m_gl.Uniform4f(m_uProjection, sx, -1.f, -sy, 1.f);
    else
        m_gl.Uniform4f(m_uProjection, sx, -1.f, sy, -1.f);
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_vbo);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    // The sizes add up to kFloatsPerVertex, 17, and `at` takes the values 0, 2, 4, 8, 12 and 15.
    const int sizes[6] = {2, 2, 4, 4, 3, 2};
    size_t at = 0;
    for (GLuint i = 0; i < 6; ++i) {
        m_gl.EnableVertexAttribArray(i);
        m_gl.VertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride,
                                 reinterpret_cast<const void*>(at * sizeof(float)));
        at += size_t(sizes[i]);
    }
    if (m_fetch)
        m_gl.Disable(GL_BLEND);
    else {
        m_gl.Enable(GL_BLEND);
        m_gl.BlendEquation(GL_FUNC_ADD);
    }
    m_gl.Disable(GL_DEPTH_TEST);
    m_gl.Disable(GL_CULL_FACE);
    // Dithering could shift the exact levels that the shader computes.
    m_gl.Disable(GL_DITHER);
    m_gl.StencilMask(0xff);

    // Clear as the canvas does: colour, stencil and clip state.
    m_gl.Disable(GL_SCISSOR_TEST);
    m_gl.Disable(GL_STENCIL_TEST);
    // A clear obeys the scissor and the colour and stencil masks, and the last frame may have
    // ended with colour writes off.
    m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const Color4B& cc = getClearColor();
    m_gl.ClearColor(cc.r / 255.f, cc.g / 255.f, cc.b / 255.f, cc.a / 255.f);
    m_gl.ClearStencil(0);
    m_gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The calls above changed GL directly, so m_applied no longer describes it.
    m_appliedValid = false;
    m_batch = BatchState();
    m_clipLevel = 0;
    m_writingStencil = m_invertedWrite = false;
    m_threshold = -1;
    m_scissorOn = false;
    m_scissorRect = PixelRect{0, 0, m_width, m_height};
    m_levelMarked.clear();
    m_vertices.clear();

    for (const DrawCommand& c : commands.commands()) {
        switch (c.kind) {
            case DrawCommand::Kind::Fill:
                fill(commands, c);
                break;
            case DrawCommand::Kind::BeginClip:
                m_threshold = c.threshold;
                if (m_clipLevel >= 255) break;
                ++m_clipLevel;
                m_writingStencil = true;
                m_invertedWrite = c.inverted;
                // An inverted clip starts out marked, since the pass below raises pixels even if
                // no shape follows. A normal one waits for fill() to mark it.
                m_levelMarked.push_back(c.inverted);
                // The whole current level joins the new one; the shapes then cut holes in it.
                if (c.inverted) stencilPass(m_clipLevel - 1, true);
                break;
            case DrawCommand::Kind::EndClipShape:
                // The shape is complete: later fills draw colour again, tested against the new
                // level.
                m_writingStencil = false;
                break;
            case DrawCommand::Kind::PopClip:
                if (m_clipLevel <= 0) break;
                m_writingStencil = false;
                // The level's pixels go back to the one below (none to move when nothing marked it).
                if (!m_levelMarked.empty()) {
                    if (m_levelMarked.back()) stencilPass(m_clipLevel, false);
                    m_levelMarked.pop_back();
                }
                // Comes after the pass, which needs the old level as its reference: popping level
                // 2 lowers pixels from 2 to 1, where fills at level 1 reach them again.
                --m_clipLevel;
                break;
            case DrawCommand::Kind::SetScissor: {
                PixelRect r = c.rect.intersect(PixelRect{0, 0, m_width, m_height});
                m_scissorRect = r;
                // A rect covering the whole target counts as no scissor, so such fills can share a
                // batch with unscissored ones. An empty rect stays on and makes fill() return
                // early.
                m_scissorOn = !(r.x0 == 0 && r.y0 == 0 && r.x1 == m_width && r.y1 == m_height);
                break;
            }
        }
    }
    flush();
    // Only now has the last batch that may use these textures been drawn. The address keys go too,
    // as another image may lie at the same address in the next frame.
    for (unsigned t : m_transient)
        m_gl.DeleteTextures(1, &t);
    m_transient.clear();
    m_transientEntries.clear();
    m_stats.atlasPages = unsigned(m_pages.size());
}

}  // namespace engine
