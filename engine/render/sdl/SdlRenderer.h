#pragma once

#include <memory>
#include <string>

#include "engine/render/Canvas.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/SoftwareRenderer.h"

struct SDL_Surface;
struct SDL_Window;

namespace engine {

class GlRenderer;
namespace gl {
struct Api;
}

// The SDL host of the renderer. With the software backend, frames are drawn by the engine's rasteriser into
// an SDL surface, so the same code serves a window and an offscreen image that needs no video driver at all;
// in a window the surface is copied to the window's own surface (shared memory on X11). With the GL backend
// the window gets an OpenGL ES 2 context from SDL (or desktop GL's ES profile) and GlRenderer draws into it;
// when no such context can be had the window falls back to the software backend (logged).
class SdlRenderer : public Renderer {
  public:
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // An offscreen RGBA surface of the given size.
    static std::unique_ptr<SdlRenderer> createOffscreen(int width, int height);
    // A window of the given size in points (the SDL video subsystem must be available); null, logged, when
    // it cannot be opened.
    static std::unique_ptr<SdlRenderer> createWindow(const std::string& title, int width, int height,
                                                     RenderBackend backend = RenderBackend::Software);

    void render(Scene* runningScene) override;
    // Shows the last frame again (the window was exposed while no frames are drawn).
    void present();
    // Writes the last frame as a PNG.
    bool savePng(const std::string& path) const;

    // The backend that draws the window (software when GL was asked for but not had).
    RenderBackend backend() const { return m_glRenderer ? RenderBackend::Gl : RenderBackend::Software; }
    GlRenderer* glRenderer() const { return m_glRenderer.get(); }

    SDL_Surface* getSurface() const { return m_surface; }
    SDL_Window* getWindow() const { return m_window; }
    // The software backend's canvas (none while GL draws the window).
    Canvas& canvas() { return *m_canvas; }
    SoftwareRenderer& software() { return m_software; }
    // Follows a window size change: the surface takes the window's pixel size.
    void resize(int pixelWidth, int pixelHeight);

  private:
    SdlRenderer();
    bool makeSurface(int width, int height);
    bool openGl(SDL_Window* window);
    void makeGlCurrent() const;

    SDL_Surface* m_surface = nullptr;
    SDL_Window* m_window = nullptr;
    bool m_presentFailed = false;  // logged once until a frame is shown again
    std::unique_ptr<Canvas> m_canvas;
    SoftwareRenderer m_software;
    // The GL backend: its context, functions and renderer.
    void* m_glContext = nullptr;
    std::unique_ptr<gl::Api> m_glApi;
    std::unique_ptr<GlRenderer> m_glRenderer;
};

}  // namespace engine
