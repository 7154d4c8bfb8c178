#pragma once

#include <memory>
#include <string>

#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "engine/render/SoftwareRenderer.h"

struct SDL_Surface;
struct SDL_Window;

namespace engine {

// The SDL backend of the renderer. Frames are drawn by the engine's rasteriser into an SDL surface, so the
// same code serves a window and an offscreen image that needs no video driver at all. In a window the
// surface is copied to the window's own surface (shared memory on X11): the frames are already drawn in
// software, so a GL context would only add a second copy and, without a GPU, a software GL rasteriser.
class SdlRenderer : public Renderer {
  public:
    ~SdlRenderer() override;

    // An offscreen RGBA surface of the given size.
    static std::unique_ptr<SdlRenderer> createOffscreen(int width, int height);
    // A window of the given size in points (the SDL video subsystem must be available); null, logged, when
    // it cannot be opened.
    static std::unique_ptr<SdlRenderer> createWindow(const std::string& title, int width, int height);

    void render(Scene* runningScene) override;
    // Shows the last frame again (the window was exposed while no frames are drawn).
    void present();
    // Writes the last frame as a PNG.
    bool savePng(const std::string& path) const;

    SDL_Surface* getSurface() const { return m_surface; }
    SDL_Window* getWindow() const { return m_window; }
    Canvas& canvas() { return *m_canvas; }
    SoftwareRenderer& software() { return m_software; }
    // Follows a window size change: the surface takes the window's pixel size.
    void resize(int pixelWidth, int pixelHeight);

  private:
    SdlRenderer() = default;
    bool makeSurface(int width, int height);

    SDL_Surface* m_surface = nullptr;
    SDL_Window* m_window = nullptr;
    bool m_presentFailed = false;  // logged once until a frame is shown again
    std::unique_ptr<Canvas> m_canvas;
    SoftwareRenderer m_software;
};

}  // namespace engine
