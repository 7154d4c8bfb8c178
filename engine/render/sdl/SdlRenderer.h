#pragma once

#include <memory>
#include <string>

#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "engine/render/SoftwareRenderer.h"

struct SDL_Surface;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

// The SDL backend of the renderer. Frames are drawn by the engine's rasteriser into an SDL surface, so the
// same code serves a window and an offscreen image that needs no video driver at all. In a window the
// surface is shown through SDL's 2D renderer (scaled to the drawable size, which may be larger than the
// window's points on high-density screens).
class SdlRenderer : public Renderer {
  public:
    ~SdlRenderer() override;

    // An offscreen RGBA surface of the given size.
    static std::unique_ptr<SdlRenderer> createOffscreen(int width, int height);
    // A window of the given size in points (the SDL video subsystem must be available); null, logged, when
    // it cannot be opened.
    static std::unique_ptr<SdlRenderer> createWindow(const std::string& title, int width, int height);

    void render(Scene* runningScene) override;
    // Writes the last frame as a PNG.
    bool savePng(const std::string& path) const;

    SDL_Surface* getSurface() const { return m_surface; }
    SDL_Window* getWindow() const { return m_window; }
    Canvas& canvas() { return *m_canvas; }
    SoftwareRenderer& software() { return m_software; }
    // Follows a window size change: the surface takes the drawable's pixel size.
    void resize(int pixelWidth, int pixelHeight);

  private:
    SdlRenderer() = default;
    bool makeSurface(int width, int height);

    SDL_Surface* m_surface = nullptr;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_sdlRenderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    std::unique_ptr<Canvas> m_canvas;
    SoftwareRenderer m_software;
};

}  // namespace engine
