// kelview dump --at on a layout that replaces its own scene during the run; kelview render with both
// backends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/base/RefPtr.h"

#include <rapidjson/document.h>

namespace {

TEST(KelviewRun, LayoutReplacingItsSceneDumpsTheSceneRunningAtTheEnd) {
    // Single quotes keep each path one shell word even with spaces in it. The pipe carries only
    // standard output, so the text parsed below is the dump alone.
    const std::string command = std::string("'") + KELVIEW +
                                "' dump layout/replacer.kel --at 2 --resources '" + KEL_TEST_FIXTURES +
                                "/framework_anim' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    // Reads until end of file before pclose, so the child can't block on a full pipe or be cut off
    // while writing.
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    rapidjson::Document doc;
    doc.Parse(out.c_str());
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_STREQ(doc["root"]["name"].GetString(), "second");
    EXPECT_TRUE(doc["names"].HasMember("after"));
    EXPECT_FALSE(doc["names"].HasMember("before"));
}

// Gives the exit code, or -1 when the shell did not exit normally; -1 can't equal a real code,
// which is 0 to 255.
int run(const std::string& args) {
    const int status = std::system((std::string("'") + KELVIEW + "' " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KelviewRun, RenderDrawsTheSamePictureWithEitherBackend) {
    const std::string dir = std::string(KEL_TEST_BINARY_DIR) + "/kelview-render-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string layout = "layout/replacer.kel --at 0.5 --resources '" + std::string(KEL_TEST_FIXTURES) +
                               "/framework_anim'";
    EXPECT_EQ(run("render " + layout + " '" + dir + "/software.png' --renderer software"), 0);
    EXPECT_EQ(run("render " + layout + " '" + dir + "/gl.png' --renderer gl"), 0);
    // An unknown backend name must be refused with exit code 2.
    EXPECT_EQ(run("render " + layout + " '" + dir + "/x.png' --renderer vulkan"), 2);
    engine::RefPtr<engine::Texture2D> software(engine::Texture2D::createWithFile(dir + "/software.png"));
    engine::RefPtr<engine::Texture2D> gl(engine::Texture2D::createWithFile(dir + "/gl.png"));
    // Removed before the fatal asserts, which would leave the test and the directory behind.
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(software && gl);
    // The loop below indexes both buffers by the size of the first.
    ASSERT_EQ(software->getPixels().size(), gl->getPixels().size());
    // Where there is no GL the software backend drew both; either way the pictures keep to the parity rule.
    size_t off = 0;
    const auto& a = software->getPixels();
    const auto& b = gl->getPixels();
    for (size_t i = 0; i < a.size(); i += 4) {
        int d = 0;
        for (size_t c = 0; c < 4; ++c)
            d = std::max(d, std::abs(int(a[i + c]) - int(b[i + c])));
        // A pixel counts once, by its worst channel: (10, 20, 30, 255) against (12, 20, 33, 255)
        // gives 3 and is off.
        if (d > 2) ++off;
    }
    // At most one pixel in a thousand, rounded down: 614 for 960 x 640, none below 1000 pixels.
    EXPECT_LE(off, a.size() / 4 / 1000);
}

}  // namespace
