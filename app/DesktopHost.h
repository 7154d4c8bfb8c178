#pragma once

#include <string>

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
    // Launches the application and runs it until the window closes or the director ends. Exit status.
    static int run(engine::Application& app, const std::string& title);
    // The key code for an SDL key symbol, 0 for keys the game has no name for.
    static int keyCodeFor(int sdlKey);
};
