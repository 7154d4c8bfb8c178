#pragma once

#include <functional>
#include <string>

#include "engine/render/RenderBackend.h"

namespace engine {
class Application;
}

// Runs the game in a desktop window: 60 Hz frames drawn by the SDL renderer, the mouse as touch 0, the
// keyboard as key events with the layout files' key codes (Escape is the device's back key), typed text
// into the attached text field, and window focus loss and regain as entering the background and returning
// to the foreground. Sound goes through SDL_mixer when an audio device opens.
class DesktopHost {
  public:
    // Whether a window can be opened here (an SDL video driver initialises).
    static bool displayAvailable();
    // Launches the application and runs it until the window closes or the director ends. Exit status. The
    // window draws with `backend` (GL falls back to software when SDL gives no OpenGL ES 2 context).
    static int run(engine::Application& app, const std::string& title,
                   engine::RenderBackend backend = engine::RenderBackend::Software);
    // Opens the window and runs `drive` (the headless driver's start-up and script, which step the director
    // themselves) with every frame drawn in the window, then closes it. The exit status of `drive`, or 1
    // when no window opens.
    static int runScripted(const std::string& title, engine::RenderBackend backend,
                           const std::function<int()>& drive);
    // The key code for an SDL key symbol, 0 for keys the game has no name for.
    static int keyCodeFor(int sdlKey);
};
