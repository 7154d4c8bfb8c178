#include "engine/render/sdl/SdlRenderer.h"

#include <SDL.h>

#include "engine/base/Log.h"
#include "engine/render/PngWriter.h"

namespace engine {

SdlRenderer::~SdlRenderer() {
    if (m_texture) SDL_DestroyTexture(m_texture);
    if (m_sdlRenderer) SDL_DestroyRenderer(m_sdlRenderer);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_surface) SDL_FreeSurface(m_surface);
}

bool SdlRenderer::makeSurface(int width, int height) {
    if (m_surface) SDL_FreeSurface(m_surface);
    // RGBA32 is R, G, B, A in byte order whatever the machine's endianness: the canvas's layout.
    m_surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                               SDL_PIXELFORMAT_RGBA32);
    if (!m_surface) {
        log("SdlRenderer: can't create a %dx%d surface: %s", width, height, SDL_GetError());
        return false;
    }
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
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    r->m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!r->m_window) {
        log("SdlRenderer: can't open a window: %s", SDL_GetError());
        return nullptr;
    }
    r->m_sdlRenderer = SDL_CreateRenderer(r->m_window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!r->m_sdlRenderer) r->m_sdlRenderer = SDL_CreateRenderer(r->m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!r->m_sdlRenderer) {
        log("SdlRenderer: no 2D renderer: %s", SDL_GetError());
        return nullptr;
    }
    int pw = width, ph = height;
    SDL_GetRendererOutputSize(r->m_sdlRenderer, &pw, &ph);
    r->resize(pw, ph);
    if (!r->m_surface) return nullptr;
    return r;
}

void SdlRenderer::resize(int pixelWidth, int pixelHeight) {
    if (m_surface && m_surface->w == pixelWidth && m_surface->h == pixelHeight) return;
    if (!makeSurface(pixelWidth, pixelHeight)) return;
    if (m_sdlRenderer) {
        if (m_texture) SDL_DestroyTexture(m_texture);
        m_texture = SDL_CreateTexture(m_sdlRenderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                      m_surface->w, m_surface->h);
        if (!m_texture) log("SdlRenderer: can't create the window texture: %s", SDL_GetError());
    }
}

void SdlRenderer::render(Scene* runningScene) {
    if (!m_surface) return;
    if (m_sdlRenderer) {
        int pw = 0, ph = 0;
        SDL_GetRendererOutputSize(m_sdlRenderer, &pw, &ph);
        if (pw > 0 && ph > 0) resize(pw, ph);
    }
    m_software.render(runningScene);
    if (m_sdlRenderer && m_texture) {
        SDL_UpdateTexture(m_texture, nullptr, m_surface->pixels, m_surface->pitch);
        SDL_RenderClear(m_sdlRenderer);
        SDL_RenderCopy(m_sdlRenderer, m_texture, nullptr, nullptr);
        SDL_RenderPresent(m_sdlRenderer);
    }
}

bool SdlRenderer::savePng(const std::string& path) const {
    return m_canvas && engine::savePng(*m_canvas, path);
}

}  // namespace engine
