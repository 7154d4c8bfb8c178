// kelview lint FILE.kel... [--resources DIR]... [--json]
// kelview lint --pack DIR [--json]
// Reports, with file and line, what in the layouts would fail at run time or silently do nothing
// (framework/debug/LayoutLint.h). Exit status 0 when nothing is reported, 1 when anything is, 2 on a
// usage error. Without --resources a file is read with the resource roots of the pack it lies in. With
// --pack every ".kel" under DIR's resource roots (game_resources, main_resources, or
// DIR itself when it has neither) is linted with those roots as the search paths.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "framework/debug/LayoutLint.h"
#include "tools/kelview/Commands.h"

namespace {

void printJson(const std::vector<kel::LintFinding>& findings) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
    w.SetIndent(' ', 2);
    w.StartArray();
    for (const kel::LintFinding& f : findings) {
        w.StartObject();
        w.Key("file");
        w.String(f.file.c_str());
        w.Key("line");
        w.Int(f.line);
        w.Key("message");
        w.String(f.message.c_str());
        w.EndObject();
    }
    w.EndArray();
    std::fwrite(buffer.GetString(), 1, buffer.GetSize(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int kelviewLint(int argc, char** argv) {
    auto usage = [] {
        std::fprintf(stderr,
                     "usage: kelview lint FILE.kel... [--resources DIR]... [--json]\n"
                     "       kelview lint --pack DIR [--json]\n");
        return 2;
    };
    std::vector<std::string> files, resources;
    std::string pack;
    bool json = false;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--resources" && i + 1 < argc) {
            resources.push_back(absolutePath(argv[++i]));
        } else if (a == "--pack" && i + 1 < argc) {
            pack = absolutePath(argv[++i]);
        } else if (a == "--json") {
            json = true;
        } else if (a.rfind("--", 0) != 0) {
            files.push_back(a);
        } else {
            return usage();
        }
    }
    if (pack.empty() == files.empty()) return usage();

    // Scripted settings verbs must not touch the player's stored settings; the reader needs a view.
    engine::UserDefault::setStorePath(":memory:");
    engine::Director::getInstance()->setView(new engine::View(engine::Size(960, 640)));
    auto* fileUtils = engine::FileUtils::getInstance();

    std::vector<std::string> layouts;
    if (!pack.empty()) {
        if (!std::filesystem::is_directory(pack)) {
            std::fprintf(stderr, "kelview: %s is not a folder\n", pack.c_str());
            return 2;
        }
        for (const char* root : {"game_resources", "main_resources"})
            if (std::filesystem::is_directory(pack + "/" + root)) resources.push_back(pack + "/" + root);
        if (resources.empty()) resources.push_back(pack);
        for (const std::string& root : resources)
            for (const std::string& f : kel::LayoutLint::layoutsUnder(root))
                layouts.push_back(f);
    } else {
        // Without --resources: the pack a named file lives in (a folder above it named game_resources or
        // main_resources), else the working directory's.
        for (const std::string& f : files) {
            for (auto p = std::filesystem::path(absolutePath(f)).parent_path();
                 resources.empty() && p.has_relative_path(); p = p.parent_path()) {
                if (p.filename() != "main_resources" && p.filename() != "game_resources") continue;
                for (const char* root : {"game_resources", "main_resources"})
                    if (std::filesystem::is_directory(p.parent_path() / root))
                        resources.push_back((p.parent_path() / root).string());
            }
        }
        if (resources.empty()) resources = {absolutePath("game_resources"), absolutePath("main_resources")};
        for (const std::string& f : files)
            layouts.push_back(std::filesystem::exists(f) ? absolutePath(f) : f);
    }
    fileUtils->setSearchPaths(resources);

    std::vector<kel::LintFinding> all;
    for (const std::string& layout : layouts) {
        std::vector<kel::LintFinding> found = kel::LayoutLint::lintFile(layout);
        all.insert(all.end(), found.begin(), found.end());
    }
    if (json) {
        printJson(all);
    } else {
        for (const kel::LintFinding& f : all)
            std::printf("%s\n", kel::LayoutLint::format(f).c_str());
        std::fprintf(stderr, "kelview lint: %zu layout(s), %zu finding(s)\n", layouts.size(), all.size());
    }
    return all.empty() ? 0 : 1;
}
