#include "engine/render/sdl/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/render/PngWriter.h"

namespace engine {

SdlRenderer::~SdlRenderer() {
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

std::unique_ptr<SdlRenderer> SdlRenderer::createWindow(const std::string& title, int width, int height) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("SdlRenderer: no video: %s", SDL_GetError());
        return nullptr;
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

void SdlRenderer::resize(int pixelWidth, int pixelHeight) {
    if (m_surface && m_surface->w == pixelWidth && m_surface->h == pixelHeight) return;
    makeSurface(pixelWidth, pixelHeight);
}

void SdlRenderer::render(Scene* runningScene) {
    if (!m_surface) return;
    // The window surface is replaced when the window changes size; the canvas follows it.
    if (m_window) {
        if (SDL_Surface* target = SDL_GetWindowSurface(m_window)) resize(target->w, target->h);
    }
    m_software.render(runningScene);
    present();
}

void SdlRenderer::present() {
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
    return m_canvas && engine::savePng(*m_canvas, path);
}

}  // namespace engine
