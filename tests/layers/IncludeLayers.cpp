/*
 * Turns source files into a list of quoted #include lines and judges them against two rank tables,
 * one for the top-level folders and one for the folders inside engine/. readIncludes does the disk
 * access, whyWrong decides on a single include from its two paths alone, and check runs whyWrong
 * over the list and sets the failures against the exceptions. An include may go to an equal or
 * lower rank. The tables are constant, so no call depends on an earlier one beyond the list it is
 * given.
 */
#include "IncludeLayers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace layers {

namespace {

// The system's layers, lowest first. tools/ sits on top (kelview drives the application's pieces);
// devserver/ stands apart: it includes none of them and none includes it.
const std::map<std::string, int> kLayers = {{"engine", 0}, {"framework", 1}, {"data", 2}, {"lobby", 3},
                                            {"table", 4},  {"app", 5},       {"tools", 6}};

// The folders of engine/, lowest first; folders of one level may include each other (a node runs
// actions, an action moves nodes).
const std::map<std::string, int> kEngineLevels = {
    {"base", 0}, {"io", 1},  {"event", 1}, {"platform", 2}, {"audio", 2},   {"core", 3}, {"assets", 4},
    {"net", 4},  {"web", 5}, {"scene", 6}, {"action", 6},   {"physics", 7}, {"ui", 8},   {"render", 9}};

// Gives the folder name that starts at `from`, or "" when no slash follows: "engine/base/Log.h"
// gives "engine" from 0 and "base" from 7, while "Log.h" gives "".
std::string firstPart(const std::string& path, size_t from = 0) {
    size_t slash = path.find('/', from);
    return slash == std::string::npos ? "" : path.substr(from, slash - from);
}

// A pattern ending in '/' matches by prefix, so it takes in subfolders too; without the slash the
// whole path has to be equal.
bool covers(const std::string& pattern, const std::string& path) {
    if (!pattern.empty() && pattern.back() == '/') return path.compare(0, pattern.size(), pattern) == 0;
    return pattern == path;
}

}  // namespace

std::vector<Include> readIncludes(const std::string& root, const std::vector<std::string>& folders) {
    namespace fs = std::filesystem;
    std::vector<Include> out;
    for (const std::string& folder : folders) {
        const fs::path base = fs::path(root) / folder;
        // A missing folder is skipped, so a small tree holding a few of the folders can be read
        // with the full folder list.
        if (!fs::is_directory(base)) continue;
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(entry.path());
        }
        // Directory iteration has no specified order; sorting makes the list, and so the report,
        // the same on each run.
        std::sort(files.begin(), files.end());
        for (const fs::path& path : files) {
            std::ifstream in(path);
            std::string text;
            int number = 0;
            // Taken relative to the root and with '/', the file path has the same form as the
            // include targets, so firstPart and covers work on both.
            const std::string rel = fs::relative(path, root).generic_string();
            while (std::getline(in, text)) {
                ++number;
                size_t p = text.find_first_not_of(" \t");
                if (p == std::string::npos || text[p] != '#') continue;
                // Blanks between '#' and the word are legal, so "#  include" is found as well.
                p = text.find_first_not_of(" \t", p + 1);
                if (p == std::string::npos || text.compare(p, 7, "include") != 0) continue;
                const size_t open = text.find('"', p + 7);
                if (open == std::string::npos) continue;  // <system> headers
                const size_t close = text.find('"', open + 1);
                if (close == std::string::npos) continue;
                out.push_back({rel, number, text.substr(open + 1, close - open - 1)});
            }
        }
    }
    return out;
}

// Answers from the two paths alone: first whether the target belongs to the system, then the layer
// ranks, then the narrower rules for table/ and engine/. The order matters, since the later
// lookups rely on the earlier returns.
std::string whyWrong(const Include& inc) {
    const std::string from = firstPart(inc.file);
    const std::string to = firstPart(inc.target);
    const bool toSystem = kLayers.count(to) || to == "devserver";
    if (!toSystem) return "";  // a header beside the file (devserver/src) or of a library
    if (from == "devserver" || to == "devserver")
        return from == to ? "" : "devserver/ and the system's layers include nothing of each other";
    const auto fromLayer = kLayers.find(from);
    if (fromLayer == kLayers.end()) return "";
    const int fromRank = fromLayer->second;
    // at() cannot throw here: `to` is a known layer, because "devserver" has already returned
    // above.
    const int toRank = kLayers.at(to);
    if (toRank > fromRank) return from + "/ lies below " + to + "/";
    // The rank test lets table (4) use lobby (3), so this narrower rule has to be checked apart;
    // 13 is the length of "lobby/common/".
    if (from == "table" && to == "lobby" && inc.target.compare(0, 13, "lobby/common/") != 0)
        return "table/ uses only lobby/common/ of the lobby";
    if (from == "engine" && to == "engine") {
        // 7 skips "engine/". A file directly in engine/ gives "" here, which has no level and is
        // reported.
        const std::string fromPart = firstPart(inc.file, 7);
        const std::string toPart = firstPart(inc.target, 7);
        const auto a = kEngineLevels.find(fromPart);
        const auto b = kEngineLevels.find(toPart);
        if (a == kEngineLevels.end()) return "engine/" + fromPart + "/ has no place in the engine's order";
        if (b == kEngineLevels.end()) return "engine/" + toPart + "/ has no place in the engine's order";
        // Equal levels pass: scene and action are both 6 and may include each other, but base (0)
        // including scene (6) is reported.
        if (b->second > a->second) return "engine/" + fromPart + "/ lies below engine/" + toPart + "/";
    }
    return "";
}

Report check(const std::vector<Include>& includes, const std::vector<Exception>& exceptions) {
    Report report;
    // One flag per exception, by index; those still false after the loop excused nothing and are
    // reported as unused.
    std::vector<bool> used(exceptions.size(), false);
    for (const Include& inc : includes) {
        const std::string why = whyWrong(inc);
        if (why.empty()) continue;
        bool sanctioned = false;
        for (size_t i = 0; i < exceptions.size(); ++i) {
            if (covers(exceptions[i].from, inc.file) && covers(exceptions[i].to, inc.target)) {
                // The loop goes on after a match, so when two exceptions cover the same include
                // both count as used.
                used[i] = true;
                sanctioned = true;
            }
        }
        if (!sanctioned)
            report.violations.push_back(inc.file + ":" + std::to_string(inc.line) + ": includes " +
                                        inc.target + ": " + why);
    }
    for (size_t i = 0; i < exceptions.size(); ++i)
        if (!used[i]) report.unused.push_back(exceptions[i].from + " -> " + exceptions[i].to);
    return report;
}

const std::vector<std::string>& systemFolders() {
    static const std::vector<std::string> folders = {"engine", "framework", "data",  "lobby",
                                                     "table",  "app",       "tools", "devserver"};
    return folders;
}

const std::vector<Exception>& sanctionedExceptions() {
    // Written down in engine/README.md ("Layers inside the engine"), with the same reasons.
    static const std::vector<Exception> list = {
        {"engine/core/Director.cpp", "engine/action/",
         "the director runs the frame: it owns and steps the action manager"},
        {"engine/core/Director.cpp", "engine/scene/",
         "the director runs the frame: it owns the scene stack and switches scenes"},
        {"engine/core/Director.cpp", "engine/render/",
         "the director runs the frame: it owns the renderer and draws the running scene"},
        {"engine/event/EventDispatcher.cpp", "engine/core/Director.h",
         "scene-graph listeners are served in the running scene's drawing order"},
        {"engine/event/EventDispatcher.cpp", "engine/scene/",
         "scene-graph listeners are served in the running scene's drawing order"},
        {"engine/scene/Node.cpp", "engine/physics/PhysicsBody.h", "a node owns its physics body"},
        {"engine/scene/Scene.cpp", "engine/physics/PhysicsWorld.h", "a physics scene owns its world"},
        {"engine/assets/Texture2D.cpp", "engine/render/ImageIds.h",
         "a texture names its pixels for renderer backends that keep uploaded copies"},
    };
    return list;
}

}  // namespace layers
