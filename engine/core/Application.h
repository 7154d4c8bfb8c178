#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

// Bits of the rendering surface the application asks for before the surface exists.
struct GLContextAttrs {
    int red = 8;
    int green = 8;
    int blue = 8;
    int alpha = 8;
    int depth = 24;
    int stencil = 8;
};

// Application base: one object per process, created at start-up, driven by the host through the
// lifecycle callbacks. The desktop host is headless: run() launches and paces Director::mainLoop().
class Application {
  public:
    Application();
    virtual ~Application();
    static Application* getInstance();  // the live application object, or nullptr

    // Called before the rendering surface exists; set the wanted attributes with setGLContextAttrs.
    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() { return true; }
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    // The surface changed size (a desktop window resized): its new size in pixels.
    virtual void applicationScreenSizeChanged(int /*width*/, int /*height*/) {}

    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    // Launches (once), then runs frames at the director's animation interval until the director ends.
    // 0 on a normal end, 1 when launching failed.
    int run();
    // Launches (once), then runs up to `frames` frames with a fixed step; stops early when the director
    // ends. The number of frames run, or -1 when launching failed.
    int runFrames(int frames, float dt);
    bool isLaunched() const { return m_launched; }

    static std::string getVersion();              // the build's version text
    static std::string getCurrentLanguageCode();  // ISO 639 code from the locale environment, "en" when unset
    // Opens a URL in the system browser: records it, then hands it to the opener the host installed (the
    // desktop's platform side); without one nothing is executed and the call answers true.
    bool openURL(const std::string& url);
    using URLOpener = std::function<bool(const std::string& url)>;
    static void setURLOpener(URLOpener opener);
    static const std::vector<std::string>& getOpenedURLs();
    static void clearOpenedURLs();

  private:
    bool launch();
    bool m_launched = false;
    bool m_launchOk = false;
};

}  // namespace engine
