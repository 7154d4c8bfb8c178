// kelview: looks at layout files.
//   kelview dump FILE.kel [--resources DIR]... [--window WIDTHxHEIGHT] [--at SECONDS]
// prints the tree that the layout reader builds, with the reader's tables, animations and event handlers,
// as one JSON document. With --at the layout is loaded as the director loads it, run on the stage of a
// scene, and dumped after that many simulated seconds; when the layout replaced its scene meanwhile, what
// is dumped is the layout of the scene running at the end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "app/GameClasses.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "framework/animation/KelScriptDump.h"
#include "framework/debug/LayoutDump.h"
#include "framework/reader/KelReader.h"
#include "tools/kelview/Commands.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: kelview dump FILE.kel [--resources DIR]... [--window WIDTHxHEIGHT] [--at SECONDS]\n"
                 "       kelview render FILE.kel OUT.png [...]\n"
                 "       kelview lint FILE.kel... [--resources DIR]... [--json] | lint --pack DIR [--json]\n"
                 "       kelview replay FILE [--resources DIR]... [--at SECONDS] [--shot OUT.png]\n");
    return 2;
}

}  // namespace

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

int main(int argc, char** argv) {
    registerGameClasses();
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0) return kelviewRender(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "lint") == 0) return kelviewLint(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "replay") == 0) return kelviewReplay(argc, argv);
    if (argc < 3 || std::strcmp(argv[1], "dump") != 0) return usage();
    std::string file;
    std::vector<std::string> resources;
    float width = 960, height = 640;
    float at = -1;  // --at: seconds to run on the stage before dumping
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--resources" && i + 1 < argc) {
            resources.push_back(absolutePath(argv[++i]));
        } else if (arg == "--window" && i + 1 < argc) {
            int w = 0, h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return usage();
            width = float(w);
            height = float(h);
        } else if (arg == "--at" && i + 1 < argc) {
            char* end = nullptr;
            at = std::strtof(argv[++i], &end);
            if (!end || *end != '\0' || !(at >= 0)) return usage();
        } else if (file.empty() && arg.rfind("--", 0) != 0) {
            file = arg;
        } else {
            return usage();
        }
    }
    if (file.empty()) return usage();

    // Scripted settings verbs of the layout must not change the player's stored settings.
    engine::UserDefault::setStorePath(":memory:");
    // Log lines go to stderr; stdout carries only the document.
    auto* director = engine::Director::getInstance();
    director->setView(new engine::View(engine::Size(width, height)));
    auto* files = engine::FileUtils::getInstance();
    if (resources.empty()) resources = {"game_resources", "main_resources"};
    files->setSearchPaths(resources);

    // A file named on the command line is taken from the working directory when it is there, else it is
    // looked up through the search paths like any layout path.
    std::string path = std::filesystem::exists(file) ? absolutePath(file) : file;
    // Both kept alive while the document is built; with --at they are what runs at the end.
    kel::KelScriptDump::Run run;
    if (at >= 0) {
        run = kel::KelScriptDump::loadAndRun(path, at);
    } else {
        run.reader = kel::KelReader::create();
        run.root = run.reader->read(nullptr, path);
    }
    if (!run.root) {
        std::fprintf(stderr, "kelview: can't read layout %s\n", file.c_str());
        return 2;
    }
    rapidjson::Document doc;
    kel::LayoutDump::build(run.root.get(), run.reader.get(), doc);
    kel::KelScriptDump::addSections(doc, run.root.get(), run.reader.get());
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    // A document the writer could not finish, or output that did not reach its file, fails the command:
    // callers must not take cut-off JSON for a dump.
    if (!doc.Accept(writer)) {
        std::fprintf(stderr, "kelview: can't write the dump of %s as JSON\n", file.c_str());
        return 1;
    }
    std::fwrite(buffer.GetString(), 1, buffer.GetSize(), stdout);
    std::fputc('\n', stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kelview: can't write the dump of %s\n", file.c_str());
        return 1;
    }
    return 0;
}
