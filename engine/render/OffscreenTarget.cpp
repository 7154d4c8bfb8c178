/*
 * Draws a scene into an in-memory canvas, through GL or the software renderer, and can save the
 * result as a PNG. The backend is settled at construction, where a request for GL turns into
 * software if GL can't be had. Each render then tries GL if chosen, and any step that fails there
 * drops through to the software renderer, so the canvas gets a frame either way.
 */
#include "engine/render/OffscreenTarget.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/PngWriter.h"
#include "engine/render/gl/GlOffscreen.h"
#include "engine/render/gl/GlRenderer.h"

namespace engine {

namespace {
Size frameSize() {
    Size s = Director::getInstance()->getFrameSize();
    // One side below 1 replaces both: 800 x 0 gives 1 x 1, not 800 x 1.
    if (s.width < 1 || s.height < 1) return Size(1, 1);
    return s;
}

RenderBackend g_default = RenderBackend::Software;

RenderBackend usable(RenderBackend asked) {
    if (asked != RenderBackend::Gl) return asked;
    std::string reason;
    if (OffscreenTarget::glAvailable(&reason)) return asked;
    static bool logged = false;
    if (!logged) log("OffscreenTarget: no GL (%s); drawing with the software renderer", reason.c_str());
    logged = true;
    return RenderBackend::Software;
}
}  // namespace

OffscreenTarget::OffscreenTarget()
    : OffscreenTarget(int(std::lround(frameSize().width)), int(std::lround(frameSize().height))) {}

OffscreenTarget::OffscreenTarget(int width, int height) : OffscreenTarget(width, height, g_default) {}

OffscreenTarget::OffscreenTarget(int width, int height, RenderBackend backend)
    : m_canvas(width, height), m_renderer(&m_canvas), m_backend(usable(backend)) {}

// Kept as asked; usable() checks it when a target is made, and existing targets keep their
// backend.
void OffscreenTarget::setDefaultBackend(RenderBackend backend) {
    g_default = backend;
}

RenderBackend OffscreenTarget::defaultBackend() {
    return g_default;
}

bool OffscreenTarget::glAvailable(std::string* reason) {
    if (gl::offscreenRenderer()) return true;
    if (reason) *reason = gl::offscreenUnavailableReason();
    return false;
}

FrameRenderer& OffscreenTarget::activeRenderer() {
    if (m_backend == RenderBackend::Gl) {
        if (GlRenderer* gl = gl::offscreenRenderer()) return *gl;
    }
    return m_renderer;
}

void OffscreenTarget::render(Scene* scene) {
    if (!scene) scene = Director::getInstance()->getRunningScene();
    GlRenderer* gl = m_backend == RenderBackend::Gl ? gl::offscreenRenderer() : nullptr;
    if (gl && gl->setOffscreenSize(m_canvas.width(), m_canvas.height())) {
        // The software renderer holds the clear colour for both backends, so it is copied over
        // before each GL frame.
        gl->setClearColor(m_renderer.getClearColor());
        gl->render(scene);
        // A failed read-back leaves m_backend as it is: this frame is drawn again in software,
        // which clears the canvas first, and the next render tries GL again.
        if (gl->readPixels(m_canvas)) return;
        log("OffscreenTarget: can't read the GL frame back; drawing with the software renderer");
    }
    m_renderer.render(scene);
}

bool OffscreenTarget::renderToPng(const std::string& path, Scene* scene) {
    render(scene);
    return savePng(m_canvas, path);
}

}  // namespace engine
