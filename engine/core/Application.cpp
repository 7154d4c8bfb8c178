/*
 * Starts the application once and drives the director's frames, either paced in real time or for a
 * given number of fixed steps. Both run() and runFrames() go through launch(), which calls the
 * set-up callbacks and remembers their outcome. The context attributes, opened URLs and URL opener
 * are process-wide and not tied to an object. The rest answers questions about the build version
 * and the user's language.
 */
#include "engine/core/Application.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/base/Log.h"
#include "engine/core/Director.h"

#ifndef KEL_VERSION
// Fallback for builds that don't define the version themselves.
#define KEL_VERSION "0.0.0"
#endif

namespace engine {

namespace {
Application* g_instance = nullptr;
GLContextAttrs g_attrs;
std::vector<std::string>& openedUrls() {
    static std::vector<std::string> urls;
    return urls;
}
Application::URLOpener& urlOpener() {
    static Application::URLOpener opener;
    return opener;
}
}  // namespace

Application::Application() {
    if (g_instance) log("Application: a second application object replaces the first");
    g_instance = this;
}

Application::~Application() {
    // An older object that has been replaced must not clear its successor's registration.
    if (g_instance == this) g_instance = nullptr;
}

Application* Application::getInstance() {
    return g_instance;
}

void Application::setGLContextAttrs(const GLContextAttrs& attrs) {
    g_attrs = attrs;
}
GLContextAttrs Application::getGLContextAttrs() {
    return g_attrs;
}

bool Application::launch() {
    if (!m_launched) {
        // Set before the callbacks so they can't start a second launch. A failed launch isn't
        // retried; later calls return the stored false.
        m_launched = true;
        initGLContextAttrs();
        m_launchOk = applicationDidFinishLaunching();
        if (!m_launchOk) log("Application: applicationDidFinishLaunching failed");
    }
    return m_launchOk;
}

int Application::run() {
    if (!launch()) return 1;
    Director* director = Director::getInstance();
    auto next = std::chrono::steady_clock::now();
    while (!director->isEnded()) {
        director->mainLoop();
        double interval = director->getAnimationInterval();
        // Written as a negation so that NaN also falls back to 60 frames a second.
        if (!(interval > 0)) interval = 1.0 / 60;
        // Advancing the deadline, not the current time, keeps small sleep overruns from adding up.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(interval));
        auto now = std::chrono::steady_clock::now();
        if (next > now)
            std::this_thread::sleep_until(next);
        else
            next = now;  // fell behind: don't try to catch up with a burst of frames
    }
    return 0;
}

int Application::runFrames(int frames, float dt) {
    if (!launch()) return -1;
    Director* director = Director::getInstance();
    int n = 0;
    // Zero or negative `frames` still launches, then returns 0.
    while (n < frames && !director->isEnded()) {
        director->mainLoop(dt);
        ++n;
    }
    return n;
}

std::string Application::getVersion() {
    return KEL_VERSION;
}

std::string Application::getCurrentLanguageCode() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // The first non-empty variable decides, even if its value turns out to be unusable below;
        // the later ones aren't tried then.
        if (v && *v) {
            value = v;
            break;
        }
    }
    if (!value) return "en";
    std::string code;
    // Takes the leading letters in lower case: "de_DE.UTF-8" gives "de", and the '_' after it
    // passes the separator check.
    for (const char* p = value; *p && std::isalpha(static_cast<unsigned char>(*p)); ++p)
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    // "C" and "POSIX" carry no language; a code is two or three letters.
    if (code.size() < 2 || code.size() > 3 || code == "posix") return "en";
    // Rejects a value whose letters run into something else, such as "en1".
    const char stop = value[code.size()];
    if (stop != '\0' && stop != '_' && stop != '.' && stop != '@' && stop != '-') return "en";
    return code;
}

bool Application::openURL(const std::string& url) {
    log("openURL %s", url.c_str());
    // Recorded before the opener runs, so the URL is listed even if opening fails.
    openedUrls().push_back(url);
    return urlOpener() ? urlOpener()(url) : true;
}

void Application::setURLOpener(URLOpener opener) {
    urlOpener() = std::move(opener);
}

const std::vector<std::string>& Application::getOpenedURLs() {
    return openedUrls();
}
void Application::clearOpenedURLs() {
    openedUrls().clear();
}

}  // namespace engine
