// kelview render FILE.kel OUT.png [--resources DIR]... [--window WIDTHxHEIGHT] [--at SECONDS]
//                [--renderer software|gl]
// Loads the layout as the director does, runs its automatic animations for the given simulated time
// (default 0) on the stage of a scene, and renders the frame offscreen into a PNG, with the software
// rasteriser (default) or the GL backend on EGL's surfaceless platform (software when there is no GL).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/ui/WebView.h"
#include "framework/animation/KelScriptDump.h"
#include "framework/reader/KelReader.h"
#include "tools/kelview/Commands.h"

namespace {

bool webPagesLoading(engine::Node* node) {
    if (auto* web = dynamic_cast<engine::ui::WebView*>(node))
        if (web->isLoading() || web->isLayingOut() || web->getPendingPictureCount() > 0) return true;
    for (engine::Node* child : node->getChildren())
        if (webPagesLoading(child)) return true;
    return false;
}

// Web pages arrive over the network: their replies are let in (with no simulated time passing) until every
// web view has its page and pictures, for at most ten seconds.
void waitForWebPages(engine::Ref* root) {
    auto* node = dynamic_cast<engine::Node*>(root);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (node && webPagesLoading(node) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        engine::Director::getInstance()->mainLoop(0);
    }
}

}  // namespace

int kelviewRender(int argc, char** argv) {
    auto usage = [] {
        std::fprintf(stderr,
                     "usage: kelview render FILE.kel OUT.png [--resources DIR]... [--window WIDTHxHEIGHT] "
                     "[--at SECONDS] [--renderer software|gl]\n");
        return 2;
    };
    std::vector<std::string> positional, resources;
    int width = 960, height = 640;
    float at = 0;
    engine::RenderBackend backend = engine::RenderBackend::Software;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--resources" && i + 1 < argc) {
            resources.push_back(absolutePath(argv[++i]));
        } else if (a == "--window" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
                return usage();
        } else if (a == "--at" && i + 1 < argc) {
            char* end = nullptr;
            at = std::strtof(argv[++i], &end);
            if (!end || *end != '\0' || !(at >= 0)) return usage();
        } else if (a == "--renderer" && i + 1 < argc) {
            if (!engine::parseRenderBackend(argv[++i], backend)) return usage();
        } else if (a.rfind("--", 0) != 0) {
            positional.push_back(a);
        } else {
            return usage();
        }
    }
    if (positional.size() != 2) return usage();
    auto* director = engine::Director::getInstance();
    director->setView(new engine::View(engine::Size(float(width), float(height))));
    if (resources.empty()) resources = {"game_resources", "main_resources"};
    engine::FileUtils::getInstance()->setSearchPaths(resources);
    std::string file = positional[0];
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) file = absolutePath(file);
    const kel::KelScriptDump::Run run = kel::KelScriptDump::loadAndRun(file, at);
    if (!run.root) {
        std::fprintf(stderr, "kelview: can't read layout %s\n", positional[0].c_str());
        return 2;
    }
    waitForWebPages(run.root.get());
    const engine::Size frame = director->getFrameSize();
    engine::OffscreenTarget target(int(frame.width), int(frame.height), backend);
    if (!target.renderToPng(positional[1])) {
        std::fprintf(stderr, "kelview: can't write %s\n", positional[1].c_str());
        return 1;
    }
    return 0;
}
