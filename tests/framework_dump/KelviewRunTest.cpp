// kelview dump --at on a layout that replaces its own scene during the run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <rapidjson/document.h>

namespace {

TEST(KelviewRun, LayoutReplacingItsSceneDumpsTheSceneRunningAtTheEnd) {
    // Single quotes keep paths with spaces whole, and discarding stderr leaves log lines out of
    // the test's own output.
    const std::string command = std::string("'") + KELVIEW +
                                "' dump layout/replacer.kel --at 2 --resources '" + KEL_TEST_FIXTURES +
                                "/framework_anim' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    // pclose gives a wait status, so a normal exit must be confirmed before the exit code is read
    // from it.
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    rapidjson::Document doc;
    doc.Parse(out.c_str());
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_STREQ(doc["root"]["name"].GetString(), "second");
    // Names must come from the replacement scene too, not just the root node.
    EXPECT_TRUE(doc["names"].HasMember("after"));
    EXPECT_FALSE(doc["names"].HasMember("before"));
}

}  // namespace
