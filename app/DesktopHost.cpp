/*
 * Puts an engine application in an SDL window and turns SDL's events into the engine's touches,
 * key events, text input and background, foreground and resize calls. The normal loop opens the
 * window, launches the application with one frame, then alternates between draining the event
 * queue and stepping the director at 60 frames a second. The scripted variant opens the same kind
 * of window but leaves the stepping to its callback. Both lend the director a raw pointer to a
 * locally owned renderer, so the director has to let go of it before the function returns.
 */
#include "app/DesktopHost.h"

#include "app/DesktopPlatformSide.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/render/sdl/SdlAudioBackend.h"
#include "engine/render/sdl/SdlRenderer.h"
#include "engine/ui/TextField.h"
#include "framework/event/KelKeyCode.h"

namespace {

// Letters, digits and function keys are computed from their offset in a consecutive SDL range, the
// rest come from the switch. The result is a literal or a static buffer, so it stays valid for the
// whole run and nobody frees it.
const char* keyName(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) {
        // One slot per letter, so a name handed out earlier is not overwritten when another key is
        // asked for.
        static char names[26][8];
        int i = int(k - SDLK_a);
        // SDLK_c lies two past SDLK_a, so i is 2 and the name becomes KEY_C.
        std::snprintf(names[i], sizeof names[i], "KEY_%c", char('A' + i));
        return names[i];
    }
    if (k >= SDLK_0 && k <= SDLK_9) {
        static char names[10][8];
        int i = int(k - SDLK_0);
        std::snprintf(names[i], sizeof names[i], "KEY_%c", char('0' + i));
        return names[i];
    }
    if (k >= SDLK_F1 && k <= SDLK_F12) {
        // KEY_F12 is the longest name here: seven characters and the terminator fill the eight
        // bytes exactly.
        static char names[12][8];
        int i = int(k - SDLK_F1);
        // The offset starts at 0 while the keys count from 1: SDLK_F5 gives i = 4 and KEY_F5.
        std::snprintf(names[i], sizeof names[i], "KEY_F%d", i + 1);
        return names[i];
    }
    switch (k) {
        case SDLK_ESCAPE:
            return "KEY_ESCAPE";  // the back key
        case SDLK_AC_BACK:
            return "KEY_BACK";
        case SDLK_PAUSE:
            return "KEY_PAUSE";
        case SDLK_SCROLLLOCK:
            return "KEY_SCROLL_LOCK";
        case SDLK_PRINTSCREEN:
            return "KEY_PRINT";
        case SDLK_SYSREQ:
            return "KEY_SYSREQ";
        case SDLK_BACKSPACE:
            return "KEY_BACKSPACE";
        case SDLK_TAB:
            return "KEY_TAB";
        case SDLK_RETURN:
            return "KEY_ENTER";
        case SDLK_CAPSLOCK:
            return "KEY_CAPS_LOCK";
        case SDLK_LSHIFT:
            return "KEY_SHIFT";
        case SDLK_LCTRL:
            return "KEY_CTRL";
        case SDLK_LALT:
            return "KEY_ALT";
        case SDLK_MENU:
        case SDLK_APPLICATION:
            return "KEY_MENU";
        case SDLK_INSERT:
            return "KEY_INSERT";
        case SDLK_HOME:
            return "KEY_HOME";
        case SDLK_PAGEUP:
            return "KEY_PG_UP";
        case SDLK_DELETE:
            return "KEY_DELETE";
        case SDLK_END:
            return "KEY_END";
        case SDLK_PAGEDOWN:
            return "KEY_PG_DOWN";
        case SDLK_LEFT:
            return "KEY_LEFT_ARROW";
        case SDLK_RIGHT:
            return "KEY_RIGHT_ARROW";
        case SDLK_UP:
            return "KEY_UP_ARROW";
        case SDLK_DOWN:
            return "KEY_DOWN_ARROW";
        case SDLK_NUMLOCKCLEAR:
            return "KEY_NUM_LOCK";
        case SDLK_KP_PLUS:
            return "KEY_KP_PLUS";
        case SDLK_KP_MINUS:
            return "KEY_KP_MINUS";
        case SDLK_KP_MULTIPLY:
            return "KEY_KP_MULTIPLY";
        case SDLK_KP_DIVIDE:
            return "KEY_KP_DIVIDE";
        case SDLK_KP_ENTER:
            return "KEY_KP_ENTER";
        case SDLK_SPACE:
            return "KEY_SPACE";
        case SDLK_QUOTE:
            return "KEY_APOSTROPHE";
        case SDLK_COMMA:
            return "KEY_COMMA";
        case SDLK_MINUS:
            return "KEY_MINUS";
        case SDLK_PERIOD:
            return "KEY_PERIOD";
        case SDLK_SLASH:
            return "KEY_SLASH";
        case SDLK_SEMICOLON:
            return "KEY_SEMICOLON";
        case SDLK_EQUALS:
            return "KEY_EQUAL";
        case SDLK_LEFTBRACKET:
            return "KEY_LEFT_BRACKET";
        case SDLK_BACKSLASH:
            return "KEY_BACK_SLASH";
        case SDLK_RIGHTBRACKET:
            return "KEY_RIGHT_BRACKET";
        case SDLK_BACKQUOTE:
            return "KEY_GRAVE";
        case SDLK_AC_SEARCH:
            return "KEY_SEARCH";
        default:
            // Null makes keyCodeFor answer 0, which the event loop then drops.
            return nullptr;
    }
}

// Window point -> design point through the frame size and the view's scale and letterbox offset. The
// mouse names a whole pixel; its centre is the point, as for the pixels drawn (y grows upwards there).
engine::Vec2 toDesign(SDL_Window* window, int x, int y) {
    auto* view = engine::Director::getInstance()->getView();
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    engine::Size frame = view->getFrameSize();
    // Half a pixel is added before scaling. In a window 512 wide with a frame 1024 wide, pixel 0
    // gives 0.5 * 1024 / 512 = 1. The max keeps a window of zero width from dividing by zero.
    float fx = (float(x) + 0.5f) * frame.width / float(std::max(1, ww));
    // SDL counts y from the top, the engine from the bottom, hence the subtraction. With frame and
    // window both 768 high, the top row 0 gives 767.5 and the bottom row 767 gives 0.5.
    float fy = frame.height - (float(y) + 0.5f) * frame.height / float(std::max(1, wh));
    engine::Rect vp = view->getViewportRect();
    // The offset is removed before the scale is divided out, since it is measured in frame units.
    // With an offset of 100 and a scale of 2, frame x 300 becomes design x 100; a point on the
    // left bar comes out negative.
    return engine::Vec2((fx - vp.origin.x) / view->getScaleX(), (fy - vp.origin.y) / view->getScaleY());
}

}  // namespace

// Unlike run, this sets no audio backend, polls no SDL events itself and does not reset the
// director afterwards.
int DesktopHost::runScripted(const std::string& title, engine::RenderBackend backend,
                             const std::function<int()>& drive) {
    auto* director = engine::Director::getInstance();
    engine::Size frame = director->getFrameSize();
    auto renderer = engine::SdlRenderer::createWindow(title, int(frame.width), int(frame.height), backend);
    // Nothing has been attached yet, so there is nothing to undo, and drive is not called.
    if (!renderer) return 1;
    director->setRenderer(renderer.get());
    int ww = 0, wh = 0;
    SDL_GetWindowSize(renderer->getWindow(), &ww, &wh);
    engine::log("DesktopHost: window %dx%d \"%s\" open for a script (%s)", ww, wh, title.c_str(),
                engine::renderBackendName(renderer->backend()));
    const int status = drive();
    engine::log("DesktopHost: window closed");
    // The renderer is destroyed when this function returns, so the director must not keep the
    // pointer.
    director->setRenderer(nullptr);
    return status;
}

int DesktopHost::keyCodeFor(int sdlKey) {
    // The right-hand modifiers have codes of their own (one above the left ones) but no layout names.
    switch (SDL_Keycode(sdlKey)) {
        case SDLK_RSHIFT:
            // Relies on the key code table placing each right-hand modifier directly after its
            // left-hand one; renumbering that table would break these three cases.
            return kel::getKeyCode("KEY_SHIFT") + 1;
        case SDLK_RCTRL:
            return kel::getKeyCode("KEY_CTRL") + 1;
        case SDLK_RALT:
            return kel::getKeyCode("KEY_ALT") + 1;
        default:
            break;
    }
    const char* name = keyName(SDL_Keycode(sdlKey));
    return name ? kel::getKeyCode(name) : 0;
}

// On success the video subsystem stays initialised; on a refused driver it is released again.
bool DesktopHost::displayAvailable() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // When no display answers SDL falls back to drivers that draw nowhere ("offscreen"): a window
    // there would run with nothing shown and no input. Unless such a driver was asked for by name.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // A driver named in the environment is accepted even if it draws nowhere. An empty variable
    // counts as not set.
    if (asked && *asked) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    for (const char* blind : {"offscreen", "dummy", "evdev"}) {
        if (driver && std::strcmp(driver, blind) == 0) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
    }
    return true;
}

int DesktopHost::run(engine::Application& app, const std::string& title, engine::RenderBackend backend) {
    // The order below matters: window, sound, renderer, launch, then the address opener, because
    // the desktop platform side is only installed during applicationDidFinishLaunching.
    auto* director = engine::Director::getInstance();
    engine::Size frame = director->getFrameSize();
    auto renderer = engine::SdlRenderer::createWindow(title, int(frame.width), int(frame.height), backend);
    if (!renderer) return 1;
    // Sound is optional: when no backend can be created, the game goes on without setting one.
    if (auto audio = engine::SdlAudioBackend::create()) engine::AudioEngine::setBackend(std::move(audio));
    director->setRenderer(renderer.get());
    // A negative result means the launch failed. The renderer is detached first, since returning
    // destroys it.
    if (app.runFrames(1, 0) < 0) {
        director->setRenderer(nullptr);
        engine::log("kelpoker: start-up failed");
        return 1;
    }
    // In a window, addresses open in the desktop's browser; headless they are only recorded.
    if (auto* side = DesktopPlatformSide::installed()) side->setOpener(DesktopPlatformSide::openWithXdgOpen);
    SDL_Window* window = renderer->getWindow();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    engine::log("DesktopHost: window %dx%d \"%s\" open", ww, wh, title.c_str());
    auto* input = director->getEventDispatcher();
    // SDL starts with text input on; it follows the attached text field from the first frame.
    bool mouseDown = false, focused = true, textInput = SDL_IsTextInputActive() == SDL_TRUE, running = true;
    using clock = std::chrono::steady_clock;
    // last measures the time passed between frames, next is the moment the coming frame is due.
    auto last = clock::now(), next = last;
    // About 16.67 ms, converted to the clock's own ticks so that it can be added to a deadline
    // directly.
    const auto interval =
        std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / 60));
    // A quit event only clears the flag, so the remaining events and one more frame are still
    // handled before the loop ends.
    while (running && !director->isEnded()) {
        SDL_Event e;
        // The queue is emptied before each frame, so the frame sees all the input that has
        // arrived.
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    running = false;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    // Only the left button acts as the finger. With mouseDown checked here and at
                    // the release, each BEGAN is followed by one ENDED or CANCELLED before the
                    // next BEGAN.
                    if (e.button.button == SDL_BUTTON_LEFT && !mouseDown) {
                        mouseDown = true;
                        input->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 0,
                                             toDesign(window, e.button.x, e.button.y));
                    }
                    break;
                case SDL_MOUSEMOTION:
                    // A finger has no hovering, so movement without a press is not reported.
                    if (mouseDown)
                        input->dispatchTouch(engine::EventTouch::EventCode::MOVED, 0,
                                             toDesign(window, e.motion.x, e.motion.y));
                    break;
                case SDL_MOUSEBUTTONUP:
                    // A release is ignored when its press was not seen or has already been
                    // cancelled by a loss of focus.
                    if (e.button.button == SDL_BUTTON_LEFT && mouseDown) {
                        mouseDown = false;
                        input->dispatchTouch(engine::EventTouch::EventCode::ENDED, 0,
                                             toDesign(window, e.button.x, e.button.y));
                    }
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    bool down = e.type == SDL_KEYDOWN;
                    auto* field = engine::ui::TextField::getAttachedField();
                    // Handled ahead of the repeat check below, so holding Backspace keeps
                    // deleting.
                    if (field && down && e.key.keysym.sym == SDLK_BACKSPACE) {
                        field->deleteBackward();
                        break;
                    }
                    // SDL sends no text event for Enter, so the newline is inserted by hand.
                    if (field && down &&
                        (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)) {
                        field->insertText("\n");  // ends the input
                        break;
                    }
                    // A held key gives the game one press, not a stream of them.
                    if (e.key.repeat) break;
                    if (int code = keyCodeFor(e.key.keysym.sym)) input->dispatchKeyboard(code, down);
                    break;
                }
                case SDL_TEXTINPUT:
                    // SDL delivers typed characters as UTF-8 text apart from the key events, with
                    // the keyboard layout already applied.
                    if (auto* field = engine::ui::TextField::getAttachedField())
                        field->insertText(e.text.text);
                    break;
                case SDL_WINDOWEVENT:
                    // The focused flag makes background and foreground calls alternate strictly,
                    // even if SDL reports the same change twice.
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && focused) {
                        focused = false;
                        // A press that the window will not see the end of is cancelled, as a phone
                        // cancels the touches of an app that leaves the screen.
                        if (mouseDown) {
                            // Cleared here so that a button release arriving later does not send
                            // an ENDED for the cancelled touch.
                            mouseDown = false;
                            int mx = 0, my = 0;
                            // A window event carries no mouse position, so SDL is asked for the
                            // last known one.
                            SDL_GetMouseState(&mx, &my);
                            input->dispatchTouch(engine::EventTouch::EventCode::CANCELLED, 0,
                                                 toDesign(window, mx, my));
                        }
                        engine::log("DesktopHost: focus lost, entering the background");
                        // Called after the cancel, so the screens see the touch end before the
                        // animation stops.
                        app.applicationDidEnterBackground();
                    } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !focused) {
                        focused = true;
                        engine::log("DesktopHost: focus regained, entering the foreground");
                        app.applicationWillEnterForeground();
                    } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        // The frame is the window's size in points (touches map through it); the
                        // screens lay themselves out for the new shape.
                        engine::log("DesktopHost: window resized to %dx%d", e.window.data1, e.window.data2);
                        app.applicationScreenSizeChanged(e.window.data1, e.window.data2);
                    } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                        // No frame may come (the application stopped drawing in the background).
                        renderer->present();
                    }
                    break;
                default:
                    break;
            }
        }
        // Text input follows the attached field, so letters typed elsewhere stay key events.
        bool wantText = engine::ui::TextField::getAttachedField() != nullptr;
        // SDL is only called when the state changes, not in every frame.
        if (wantText != textInput) {
            textInput = wantText;
            if (textInput)
                SDL_StartTextInput();
            else
                SDL_StopTextInput();
        }
        auto now = clock::now();
        // After a stall of three seconds the game advances by a quarter of a second, so animations
        // and timers do not leap ahead.
        float dt = std::min(0.25f, std::chrono::duration<float>(now - last).count());
        last = now;
        director->mainLoop(dt);
        // The deadline grows from the previous deadline and not from the current time, so
        // oversleeping by 2 ms shortens the next wait by 2 ms and the average rate holds.
        next += interval;
        now = clock::now();
        if (next > now)
            std::this_thread::sleep_until(next);
        else
            next = now;  // fell behind: no burst of frames to catch up
    }
    engine::log("DesktopHost: window closed");
    // Detach first, then reset: the renderer itself lives until the return, after both calls.
    director->setRenderer(nullptr);
    director->reset();
    return 0;
}
