/*
 * Prepares a known environment for each display test and puts the shared state back afterwards.
 * SetUp resets the director, fills a directory with copied fixtures and generated images, makes it
 * searchable, empties the asset caches and starts collecting log lines. TearDown restores the log
 * hook, empties the sprite frame and texture caches and takes the directory off the search paths.
 * Both are needed because the director, the caches and the search paths are singletons that
 * outlive a single test.
 */
#include "DisplayTestEnv.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/assets/BMFont.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"

namespace fs = std::filesystem;

namespace display_test {

const std::string& DisplayTest::dir() {
    // One directory per process: CTest runs the tests of this program in parallel processes.
    static const std::string d =
        std::string(KEL_TEST_BINARY_DIR) + "/engine_display_res-" + std::to_string(getpid()) + "/";
    return d;
}

std::string DisplayTest::writeImage(const std::string& name, int w, int h, unsigned char r, unsigned char g,
                                    unsigned char b, unsigned char a) {
    // The sizes are widened before they are multiplied, so the product is not computed in int.
    std::vector<unsigned char> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    std::string path = dir() + name;
    // The last argument is the length of a row in bytes: four per pixel, without padding.
    stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4);
    return path;
}

void DisplayTest::SetUp() {
    engine::Director::getInstance()->reset();
    engine::Director::getInstance()->setView(new engine::View(engine::Size(960, 640)));
    fs::create_directories(dir());
    // All tests in a process share the directory, so from the second one on the files already
    // exist; without overwriting, copy_file would throw.
    for (auto& e : fs::directory_iterator(std::string(KEL_TEST_FIXTURES) + "/engine_display"))
        fs::copy_file(e.path(), dir() + e.path().filename().string(), fs::copy_options::overwrite_existing);
    writeImage("sheet.png", 64, 64);
    writeImage("font.png", 64, 64);
    writeImage("dot.png", 8, 8);
    writeImage("digits.png", 40, 24);  // 5 x 2 cells of 8 x 12
    // photo.jpg (20 x 10, blue) is a fixture: the JPEG writer trips the undefined-behaviour sanitizer.
    writeImage("big.png", 30, 40);
    auto* fu = engine::FileUtils::getInstance();
    fu->addSearchPath(dir(), true);
    engine::TextureCache::getInstance()->removeAllTextures();
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::BMFont::purgeCache();
    engine::setLogToStderr(false);
    // The hook captures this fixture, so it must not outlive it. The previous hook is kept for
    // TearDown, and lines logged before this point are not collected.
    m_previousHook = engine::setLogHook([this](const std::string& line) { m_logs.push_back(line); });
}

void DisplayTest::TearDown() {
    engine::setLogHook(m_previousHook);
    engine::setLogToStderr(true);
    engine::Director::getInstance()->reset();
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::TextureCache::getInstance()->removeAllTextures();
    auto paths = engine::FileUtils::getInstance()->getSearchPaths();
    // Removes the directory by value, so the search paths do not grow with each test.
    paths.erase(std::remove(paths.begin(), paths.end(), dir()), paths.end());
    engine::FileUtils::getInstance()->setSearchPaths(paths);
}

// Matches any part of a line. The list holds only this test's lines, because GoogleTest creates a
// new fixture object for each test.
bool DisplayTest::logged(const std::string& fragment) const {
    for (auto& l : m_logs)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace display_test
