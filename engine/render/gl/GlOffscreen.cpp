/*
 * Picks the renderer for offscreen frames and converts backend names. A registered window renderer
 * comes first; otherwise the first request builds one on the headless context and keeps the
 * result, with the cause in g_reason if that failed. Asking for the renderer also makes its
 * context current, for a window through the callback if there is one, so ask again after other GL
 * work.
 */
#include "engine/render/gl/GlOffscreen.h"

#include <memory>

#include "engine/base/Log.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/gl/GlHeadless.h"
#include "engine/render/gl/GlRenderer.h"

namespace engine {

// The match is exact, case included. On false `out` is untouched, so a default set by the caller
// survives.
bool parseRenderBackend(const std::string& name, RenderBackend& out) {
    if (name == "software") {
        out = RenderBackend::Software;
        return true;
    }
    if (name == "gl") {
        out = RenderBackend::Gl;
        return true;
    }
    return false;
}

const char* renderBackendName(RenderBackend backend) {
    return backend == RenderBackend::Gl ? "gl" : "software";
}

namespace gl {

namespace {
std::string g_reason;
GlRenderer* g_window = nullptr;
std::function<void()> g_windowCurrent;
}  // namespace

// Ending with a null renderer also drops the callback and whatever it captured.
void setWindowRenderer(GlRenderer* renderer, std::function<void()> makeCurrent) {
    g_window = renderer;
    g_windowCurrent = renderer ? std::move(makeCurrent) : nullptr;
}

GlRenderer* offscreenRenderer() {
    if (g_window) {
        if (g_windowCurrent) g_windowCurrent();
        return g_window;
    }
    // Never destroyed: the context outlives every texture, including those freed by static destructors.
    static GlRenderer* renderer = []() -> GlRenderer* {
        HeadlessContext* context = HeadlessContext::shared();
        if (!context) {
            g_reason = HeadlessContext::unavailableReason();
            return nullptr;
        }
        std::string error;
        std::unique_ptr<GlRenderer> r = GlRenderer::create(context->api(), &error);
        if (!r) {
            g_reason = error;
            log("GlRenderer: can't draw on the headless context: %s", error.c_str());
            return nullptr;
        }
        return r.release();
    }();
    // Another context may have become current since the last call.
    if (renderer) HeadlessContext::shared()->makeCurrent();
    return renderer;
}

const std::string& offscreenUnavailableReason() {
    if (g_window) return g_reason;
    offscreenRenderer();
    return g_reason;
}

}  // namespace gl
}  // namespace engine
