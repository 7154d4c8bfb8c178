#pragma once
// Frames compared with reference hashes of the pixels (tests/fixtures/render_diff/reference.txt), kept so
// that the renderer can be restructured and sped up without a single pixel changing. The GL backend is held
// to the software frame of the same scene: within 2 levels per channel on at least 99.9 % of the pixels
// (kGlExceptions lists the scenes allowed more, with the reason); without GL here the GL half is skipped
// with the reason, after the software frame was checked (KEL_RENDER_DIFF_GL_BLEND=fixed holds the
// fixed-function blend to the same rule). With
// KEL_RENDER_DIFF_UPDATE=1 in the environment a check writes its hash into the reference file instead
// (only for a deliberate change of the pictures); KEL_RENDER_DIFF_SAVE=1 saves every frame. A mismatch writes
// the frame as a PNG next to the test binary to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/render/Canvas.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/render/PngWriter.h"
#include "engine/render/gl/GlOffscreen.h"
#include "engine/render/gl/GlRenderer.h"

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

// Scenes whose GL frame may differ on more pixels than the rule allows, with the share allowed and why.
struct GlException {
    double share;
    const char* reason;
};
inline const std::map<std::string, GlException>& glExceptions() {
    // The scene's radial progress timer is a sprite scaled by 1.5 and cut into sectors: every third pixel
    // centre falls exactly on a texel edge. Moved by these transitions' fractional offsets, the choice of
    // texel there hangs on the last bit of the rasteriser's float plane at the start of each span, which the
    // GPU's interpolation does not reproduce; the texel before or after is taken (about 800 to 1,200 pixels
    // of the timer, nowhere else).
    const char* kSubTexel =
        "texel edges on pixel centres (a sprite scaled by 1.5 at a fractional offset): the nearest texel "
        "hangs on the last bit of the span's start";
    static const std::map<std::string, GlException> kGlExceptions = {
        {"transition_SlideInL_early", {0.002, kSubTexel}},  {"transition_SlideInR_early", {0.002, kSubTexel}},
        {"transition_SlideInT_early", {0.002, kSubTexel}},  {"transition_SplitCols_early", {0.002, kSubTexel}},
        {"transition_SplitRows_early", {0.002, kSubTexel}},
    };
    return kGlExceptions;
}

struct Parity {
    uint64_t pixels = 0;
    uint64_t off = 0;  // pixels with a channel more than the tolerance apart
    int worst = 0;     // largest difference of a channel
};

inline Parity compare(const engine::Canvas& a, const engine::Canvas& b, int tolerance) {
    Parity p;
    p.pixels = uint64_t(a.width()) * uint64_t(a.height());
    for (int y = 0; y < a.height(); ++y) {
        const uint8_t* ra = a.data() + size_t(y) * size_t(a.pitch());
        const uint8_t* rb = b.data() + size_t(y) * size_t(b.pitch());
        for (int x = 0; x < a.width(); ++x) {
            int d = 0;
            for (int c = 0; c < 4; ++c)
                d = std::max(d, std::abs(int(ra[x * 4 + c]) - int(rb[x * 4 + c])));
            p.worst = std::max(p.worst, d);
            if (d > tolerance) ++p.off;
        }
    }
    return p;
}

// The GL frame against the software frame of the same scene.
inline void checkGlParity(const std::string& name, const engine::Canvas& software, const engine::Canvas& gl) {
    ASSERT_EQ(software.width(), gl.width());
    ASSERT_EQ(software.height(), gl.height());
    const Parity p = compare(software, gl, 2);
    double allowed = 0.001;
    auto ex = glExceptions().find(name);
    if (ex != glExceptions().end()) allowed = ex->second.share;
    const char* save = std::getenv("KEL_RENDER_DIFF_SAVE");
    const std::string png = std::string(KEL_TEST_BINARY_DIR) + "/render_diff_" + name + "_gl.png";
    if (save && *save == '1') engine::savePng(gl, png);
    const double share = p.pixels ? double(p.off) / double(p.pixels) : 0;
    if (share > allowed) {
        // The pixels out of tolerance in red over the software frame, dimmed.
        engine::Canvas diff(software.width(), software.height());
        for (int y = 0; y < software.height(); ++y)
            for (int x = 0; x < software.width(); ++x) {
                engine::Color4B a = software.pixel(x, y), b = gl.pixel(x, y);
                int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
                uint8_t* o = diff.data() + size_t(y) * size_t(diff.pitch()) + size_t(x) * 4;
                o[0] = d > 2 ? 255 : uint8_t(a.r / 4);
                o[1] = d > 2 ? 0 : uint8_t(a.g / 4);
                o[2] = d > 2 ? 0 : uint8_t(a.b / 4);
                o[3] = 255;
            }
        engine::savePng(diff, std::string(KEL_TEST_BINARY_DIR) + "/render_diff_" + name + "_diff.png");
        engine::savePng(gl, png);
        engine::savePng(software, std::string(KEL_TEST_BINARY_DIR) + "/render_diff_" + name + "_software.png");
        ADD_FAILURE() << name << ": the GL frame is more than 2 levels from the software frame on " << p.off
                      << " of " << p.pixels << " pixels (" << share * 100 << " %, allowed " << allowed * 100
                      << " %; worst channel " << p.worst << "); frame in " << png;
    }
}

// The running scene drawn by both backends: the software frame against the reference, the GL frame against
// the software frame. Without GL the test is marked skipped (the software frame was still checked).
inline void checkScene(const std::string& name, int width, int height) {
    engine::OffscreenTarget software(width, height, engine::RenderBackend::Software);
    software.render();
    checkFrame(name, software.canvas());
    std::string why;
    if (!engine::OffscreenTarget::glAvailable(&why)) {
        GTEST_SKIP() << "no GL here (" << why << "): only the software frame of " << name << " was checked";
    }
    // KEL_RENDER_DIFF_GL_BLEND=fixed checks the fixed-function blend (contexts that cannot blend in the
    // shader) against the same rule.
    const char* blend = std::getenv("KEL_RENDER_DIFF_GL_BLEND");
    engine::gl::offscreenRenderer()->setShaderBlending(!(blend && std::string(blend) == "fixed"));
    engine::OffscreenTarget gl(width, height, engine::RenderBackend::Gl);
    ASSERT_EQ(gl.backend(), engine::RenderBackend::Gl);
    gl.render();
    checkGlParity(name, software.canvas(), gl.canvas());
}

}  // namespace renderdiff
