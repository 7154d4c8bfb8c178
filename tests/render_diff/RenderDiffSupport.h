#pragma once
// Frames compared with reference hashes of the pixels (tests/fixtures/render_diff/reference.txt), kept so
// that the renderer can be restructured and sped up without a single pixel changing. With
// KEL_RENDER_DIFF_UPDATE=1 in the environment a check writes its hash into the reference file instead
// (only for a deliberate change of the pictures); KEL_RENDER_DIFF_SAVE=1 saves every frame. A mismatch writes
// the frame as a PNG next to the test binary to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/render/Canvas.h"
#include "engine/render/PngWriter.h"

namespace renderdiff {

inline std::string referencePath() {
    return std::string(KEL_TEST_FIXTURES) + "/render_diff/reference.txt";
}

// FNV-1a over the visible pixels, row by row.
inline uint64_t hashPixels(const engine::Canvas& c) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < c.height(); ++y) {
        const uint8_t* row = c.data() + size_t(y) * size_t(c.pitch());
        for (int i = 0; i < c.width() * 4; ++i) {
            h ^= row[i];
            h *= 1099511628211ull;
        }
    }
    return h;
}

inline std::map<std::string, std::string> readReference() {
    std::map<std::string, std::string> out;
    std::ifstream in(referencePath());
    std::string name, hash;
    while (in >> name >> hash)
        out[name] = hash;
    return out;
}

inline std::string hex(uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

inline void checkFrame(const std::string& name, const engine::Canvas& canvas) {
    const std::string got = hex(hashPixels(canvas));
    const char* save = std::getenv("KEL_RENDER_DIFF_SAVE");
    if (save && *save == '1')
        engine::savePng(canvas, std::string(KEL_TEST_BINARY_DIR) + "/render_diff_" + name + ".png");
    const char* update = std::getenv("KEL_RENDER_DIFF_UPDATE");
    if (update && *update == '1') {
        // Test cases run as separate processes, possibly at once: read, merge and rewrite under a lock file.
        const std::string lock = referencePath() + ".lock";
        std::FILE* held;
        while ((held = std::fopen(lock.c_str(), "wx")) == nullptr) {
        }
        std::fclose(held);
        auto all = readReference();
        all[name] = got;
        std::ofstream out(referencePath());
        for (auto& [n, h] : all)
            out << n << ' ' << h << '\n';
        out.close();
        std::remove(lock.c_str());
        return;
    }
    auto all = readReference();
    auto it = all.find(name);
    if (it == all.end() || it->second != got) {
        const std::string png = std::string(KEL_TEST_BINARY_DIR) + "/render_diff_" + name + ".png";
        engine::savePng(canvas, png);
        ADD_FAILURE() << name << ": pixels differ from the reference (hash " << got << ", expected "
                      << (it == all.end() ? std::string("none") : it->second) << "); frame in " << png;
    }
}

}  // namespace renderdiff
