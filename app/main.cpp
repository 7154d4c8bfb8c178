// kelpoker: the game. In a window when a display is present (with --script the driver plays the script in
// the window); otherwise, or with --headless, it runs with no window and executes driver commands (see
// app/HeadlessDriver.h and the README's "Headless driver").
//
//   kelpoker [--resources DIR] [--writable DIR] [--frame WIDTHxHEIGHT] [--headless] [--script FILE]
//            [--log FILE] [--frames N] [--server URL] [--watch] [--record FILE] [--renderer software|gl]
//
// --renderer chooses the backend that draws the window and the driver's `shot`s: the engine's own
// rasteriser (the default and the fallback) or OpenGL ES 2 (SDL's context in a window, EGL's surfaceless
// platform headless).
//
// Headless start-up runs N frames (default 3) with a fixed step until the first layout is on the stage,
// then the commands; the exit status is non-zero when start-up or any command failed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/DesktopHost.h"
#include "app/HeadlessDriver.h"
#include "app/LiveReload.h"
#include "app/TableNarrator.h"
#include "app/TableSession.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/scene/Scene.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: kelpoker [--resources DIR] [--writable DIR] [--frame WIDTHxHEIGHT] [--headless]\n"
                 "                [--script FILE] [--log FILE] [--frames N] [--server URL] [--watch]\n"
                 "                [--record FILE] [--renderer software|gl]\n");
    return 2;
}

bool displayPresent() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 3;
    int width = 1024, height = 768;
    bool headless = false;
    std::string resources, writable, script, logFile, record;
    bool watch = false;
    engine::RenderBackend backend = engine::RenderBackend::Software;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--frames" && more) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--resources" && more) {
            resources = argv[++i];
        } else if (a == "--writable" && more) {
            writable = argv[++i];
        } else if (a == "--frame" && more) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
                return usage();
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--script" && more) {
            script = argv[++i];
        } else if (a == "--log" && more) {
            logFile = argv[++i];
        } else if (a == "--watch") {
            watch = true;  // LiveReload.h
        } else if (a == "--record" && more) {
            record = argv[++i];  // TableSession.h
        } else if (a == "--renderer" && more) {
            if (!engine::parseRenderBackend(argv[++i], backend)) return usage();
        } else if (a == "--server" && more) {
            ::setenv("KELPOKER_SERVER", argv[++i], 1);
        } else {
            return usage();
        }
    }

    std::shared_ptr<std::ofstream> logOut;
    if (!logFile.empty()) {
        logOut = std::make_shared<std::ofstream>(logFile, std::ios::app);
        if (!*logOut) {
            std::fprintf(stderr, "kelpoker: can't open log file %s\n", logFile.c_str());
            return 2;
        }
        engine::setLogToStderr(false);
        engine::setLogHook([logOut](const std::string& line) { *logOut << line << '\n' << std::flush; });
    }

    auto* files = engine::FileUtils::getInstance();
    if (!resources.empty()) files->setResourceRoot(resources);
    if (!writable.empty()) {
        files->createDirectory(writable);
        files->setWritablePath(writable);
    }
    auto* director = engine::Director::getInstance();
    director->setView(new engine::View(engine::Size(float(width), float(height)), 1.0f));

    std::unique_ptr<LiveReload> liveReload(watch ? new LiveReload() : nullptr);
    std::unique_ptr<TableRecorder> recorder(record.empty() ? nullptr : new TableRecorder(record));
    if (recorder && !recorder->ok()) return 2;
    engine::OffscreenTarget::setDefaultBackend(backend);
    AppDelegate app;

    // The driver: start-up frames with a fixed step, then the script's commands (or standard input's).
    auto drive = [&]() -> int {
        // The driver's answers own standard output, one line per command, from the first frame on. Whatever
        // else the game prints there (the bridge names each function it runs) goes to standard error instead.
        std::cout.flush();
        std::fflush(stdout);
        int answerFd = ::dup(STDOUT_FILENO);
        __gnu_cxx::stdio_filebuf<char> answerBuf(answerFd, std::ios::out);
        std::ostream answers(&answerBuf);
        ::dup2(STDERR_FILENO, STDOUT_FILENO);

        if (app.runFrames(frames, 1.0f / 60) < 0) {
            engine::log("kelpoker: start-up failed");
            return 1;
        }
        engine::Scene* scene = director->getRunningScene();
        if (!scene || !scene->isRunning()) {
            engine::log("kelpoker: %s is not on the stage", AppDelegate::kFirstLayout);
            return 1;
        }
        engine::log("kelpoker: %s on the stage after %d frames", AppDelegate::kFirstLayout, frames);

        HeadlessDriver driver;
        TableNarrator::install();
        int failed = 0;
        if (!script.empty()) {
            std::ifstream in(script);
            if (!in) {
                engine::log("kelpoker: can't read script %s", script.c_str());
                return 1;
            }
            failed = driver.run(in, answers);
        } else {
            failed = driver.run(std::cin, answers);
        }
        answers.flush();
        return failed > 0 ? 1 : 0;
    };

    if (!headless) {
        if (displayPresent() && DesktopHost::displayAvailable()) {
            // With a script the driver plays it in the window.
            if (!script.empty()) return DesktopHost::runScripted("kelpoker", backend, drive);
            return DesktopHost::run(app, "kelpoker", backend);
        }
        // No display: the headless path with the demo script unless a script was named.
        engine::log("kelpoker: no display, running headless");
        if (script.empty()) script = std::string(KEL_SOURCE_DIR) + "/app/demo.script";
    }
    return drive();
}
