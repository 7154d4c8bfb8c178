#include "engine/render/sdl/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/PngWriter.h"
#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlOffscreen.h"
#include "engine/render/gl/GlRenderer.h"

namespace engine {

SdlRenderer::SdlRenderer() = default;

SdlRenderer::~SdlRenderer() {
    // The renderer's textures go with the context, before the window.
    if (m_glRenderer) {
        gl::setWindowRenderer(nullptr, nullptr);
        makeGlCurrent();
    }
    m_glRenderer.reset();
    if (m_glContext) {
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_glContext));
    }
    gl::forgetCurrent(this);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_surface) SDL_FreeSurface(m_surface);
}

bool SdlRenderer::makeSurface(int width, int height) {
    // RGBA32 is R, G, B, A in byte order whatever the machine's endianness: the canvas's layout.
    SDL_Surface* made = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                                       SDL_PIXELFORMAT_RGBA32);
    if (!made) {
        // The canvas keeps drawing into the previous surface.
        log("SdlRenderer: can't create a %dx%d surface: %s", width, height, SDL_GetError());
        return false;
    }
    if (m_surface) SDL_FreeSurface(m_surface);
    m_surface = made;
    // Copied to the window as it is: the canvas's alpha is not to be blended over the window's pixels.
    SDL_SetSurfaceBlendMode(m_surface, SDL_BLENDMODE_NONE);
    auto* px = static_cast<uint8_t*>(m_surface->pixels);
    if (m_canvas)
        m_canvas->rebind(px, m_surface->w, m_surface->h, m_surface->pitch);
    else
        m_canvas = std::make_unique<Canvas>(px, m_surface->w, m_surface->h, m_surface->pitch);
    m_software.setTarget(m_canvas.get());
    return true;
}

std::unique_ptr<SdlRenderer> SdlRenderer::createOffscreen(int width, int height) {
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    if (!r->makeSurface(width, height)) return nullptr;
    return r;
}

bool SdlRenderer::openGl(SDL_Window* window) {
    // SDL makes the new context current: another context current on the thread is released first.
    gl::claimCurrent(this, [window] { SDL_GL_MakeCurrent(window, nullptr); });
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        log("SdlRenderer: no OpenGL ES 2 context: %s", SDL_GetError());
        gl::forgetCurrent(this);
        return false;
    }
    m_glContext = context;
    makeGlCurrent();
    // The host paces the frames itself.
    SDL_GL_SetSwapInterval(0);
    m_glApi = std::make_unique<gl::Api>();
    std::string error;
    if (m_glApi->load([](const char* name) { return SDL_GL_GetProcAddress(name); }, &error))
        m_glRenderer = GlRenderer::create(*m_glApi, &error);
    if (!m_glRenderer) {
        log("SdlRenderer: can't draw with OpenGL ES 2: %s", error.c_str());
        SDL_GL_MakeCurrent(window, nullptr);
        gl::forgetCurrent(this);
        SDL_GL_DeleteContext(context);
        m_glContext = nullptr;
        return false;
    }
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    m_glRenderer->setWindowSize(w, h);
    gl::setWindowRenderer(m_glRenderer.get(), [this] { makeGlCurrent(); });
    const char* name = reinterpret_cast<const char*>(m_glApi->GetString(GL_RENDERER));
    log("SdlRenderer: drawing with OpenGL ES 2 on %s", name ? name : "?");
    return true;
}

std::unique_ptr<SdlRenderer> SdlRenderer::createWindow(const std::string& title, int width, int height,
                                                       RenderBackend backend) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("SdlRenderer: no video: %s", SDL_GetError());
        return nullptr;
    }
    if (backend == RenderBackend::Gl) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        std::unique_ptr<SdlRenderer> r(new SdlRenderer());
        r->m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                       height, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL);
        if (r->m_window && r->openGl(r->m_window)) return r;
        if (!r->m_window) log("SdlRenderer: can't open a GL window: %s", SDL_GetError());
        log("SdlRenderer: falling back to the software renderer");
    }
    // On X11 the window surface is a shared-memory image; left to itself SDL first opens a throwaway GL
    // context to decide whether to go through GL instead. The environment variable still wins.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0)
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    r->m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!r->m_window) {
        log("SdlRenderer: can't open a window: %s", SDL_GetError());
        return nullptr;
    }
    SDL_Surface* target = SDL_GetWindowSurface(r->m_window);
    if (!target) {
        log("SdlRenderer: no window surface: %s", SDL_GetError());
        return nullptr;
    }
    r->resize(target->w, target->h);
    if (!r->m_surface) return nullptr;
    return r;
}

void SdlRenderer::makeGlCurrent() const {
    SDL_Window* window = m_window;
    const gl::Api* api = m_glApi.get();
    // Finished before it is let go: Mesa waits for unfinished work of a released context at the next swap.
    gl::claimCurrent(this, [window, api] {
        if (api && api->Finish) api->Finish();
        SDL_GL_MakeCurrent(window, nullptr);
    });
    SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_glContext));
}

void SdlRenderer::resize(int pixelWidth, int pixelHeight) {
    if (m_glRenderer) {
        m_glRenderer->setWindowSize(pixelWidth, pixelHeight);
        return;
    }
    if (m_surface && m_surface->w == pixelWidth && m_surface->h == pixelHeight) return;
    makeSurface(pixelWidth, pixelHeight);
}

void SdlRenderer::render(Scene* runningScene) {
    if (m_glRenderer) {
        // The headless context may have been made current since (a `shot` with the GL backend).
        makeGlCurrent();
        // The drawable follows the window's size.
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(m_window, &w, &h);
        m_glRenderer->setWindowSize(w, h);
        m_glRenderer->render(runningScene);
        SDL_GL_SwapWindow(m_window);
        return;
    }
    if (!m_surface) return;
    // The window surface is replaced when the window changes size; the canvas follows it.
    if (m_window) {
        if (SDL_Surface* target = SDL_GetWindowSurface(m_window)) resize(target->w, target->h);
    }
    m_software.render(runningScene);
    present();
}

void SdlRenderer::present() {
    if (m_glRenderer) {
        // A swapped GL frame is gone: draw the running scene again.
        render(Director::getInstance()->getRunningScene());
        return;
    }
    if (!m_window || !m_surface) return;
    SDL_Surface* target = SDL_GetWindowSurface(m_window);
    bool shown = target != nullptr;
    if (shown) {
        // A plain copy (converted to the window's pixel format), scaled only while the two sizes differ.
        if (target->w == m_surface->w && target->h == m_surface->h)
            shown = SDL_BlitSurface(m_surface, nullptr, target, nullptr) == 0;
        else
            shown = SDL_BlitScaled(m_surface, nullptr, target, nullptr) == 0;
        shown = shown && SDL_UpdateWindowSurface(m_window) == 0;
    }
    if (!shown && !m_presentFailed) log("SdlRenderer: can't show the frame: %s", SDL_GetError());
    m_presentFailed = !shown;
}

bool SdlRenderer::savePng(const std::string& path) const {
    if (m_glRenderer) {
        makeGlCurrent();
        Canvas frame(m_glRenderer->width(), m_glRenderer->height());
        return m_glRenderer->readPixels(frame) && engine::savePng(frame, path);
    }
    return m_canvas && engine::savePng(*m_canvas, path);
}

}  // namespace engine
