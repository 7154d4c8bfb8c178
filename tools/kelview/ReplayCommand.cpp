// kelview replay FILE [--resources DIR]... [--at SECONDS] [--shot OUT.png]
// Feeds a recorded table session (kelpoker --record) into a table staged offline with the engine's fixed
// step, until SECONDS (default: five seconds after the session's last frame, when its animations are
// over), and prints the running scene in the node format of "kelview dump"; with --shot it also renders
// the table into a PNG. The same session always gives the same table. Exit status 2 when the session
// cannot be read or the table cannot be staged.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/TableSession.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/render/OffscreenTarget.h"
#include "framework/debug/LayoutDump.h"
#include "tools/kelview/Commands.h"

int kelviewReplay(int argc, char** argv) {
    auto usage = [] {
        std::fprintf(stderr,
                     "usage: kelview replay FILE [--resources DIR]... [--at SECONDS] [--shot OUT.png]\n");
        return 2;
    };
    std::string file, shot;
    std::vector<std::string> resources;
    double at = -1;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--resources" && i + 1 < argc) {
            resources.push_back(absolutePath(argv[++i]));
        } else if (a == "--at" && i + 1 < argc) {
            char* end = nullptr;
            at = std::strtod(argv[++i], &end);
            if (!end || *end != '\0' || !(at >= 0)) return usage();
        } else if (a == "--shot" && i + 1 < argc) {
            shot = argv[++i];
        } else if (file.empty() && a.rfind("--", 0) != 0) {
            file = a;
        } else {
            return usage();
        }
    }
    if (file.empty()) return usage();
    std::vector<SessionFrame> frames;
    std::string error;
    if (!readSession(file, frames, error)) {
        std::fprintf(stderr, "kelview: %s\n", error.c_str());
        return 2;
    }

    engine::UserDefault::setStorePath(":memory:");
    engine::AudioEngine::setBackend(std::make_unique<engine::NullAudioBackend>());
    auto* director = engine::Director::getInstance();
    director->setView(new engine::View(engine::Size(1024, 768)));
    director->getView()->setDesignResolutionSize(1024, 768, engine::ResolutionPolicy::SHOW_ALL);
    if (resources.empty())
        resources = {std::string(KEL_RESOURCE_DIR) + "/game_resources",
                     std::string(KEL_RESOURCE_DIR) + "/main_resources"};
    engine::FileUtils::getInstance()->setSearchPaths(resources);

    TableReplay replay(std::move(frames));
    if (!replay.stage()) {
        std::fprintf(stderr, "kelview: layout/game.kel has no table controller\n");
        return 2;
    }
    replay.runTo(at >= 0 ? at : replay.end() + 5);
    std::fprintf(stderr, "kelview replay: %zu record(s) fed, at %.3f s\n", replay.fed(), replay.clock());
    std::string dump = kel::LayoutDump::dump(replay.scene(), nullptr, true);
    std::fwrite(dump.data(), 1, dump.size(), stdout);
    std::fputc('\n', stdout);
    if (!shot.empty()) {
        engine::OffscreenTarget target(1024, 768);
        if (!target.renderToPng(shot)) {
            std::fprintf(stderr, "kelview: can't write %s\n", shot.c_str());
            return 1;
        }
    }
    director->reset();
    return 0;
}
