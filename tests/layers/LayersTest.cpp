// The layer order of the sources, read from their #include lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "IncludeLayers.h"

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += "  " + l + "\n";
    return out;
}

TEST(LayersTest, EveryIncludeKeepsTheOrder) {
    const auto includes = layers::readIncludes(KEL_SOURCE_DIR, layers::systemFolders());
    ASSERT_GT(includes.size(), 500u);  // the tree was found
    const layers::Report report = layers::check(includes, layers::sanctionedExceptions());
    EXPECT_TRUE(report.violations.empty()) << "includes against the layer order:\n"
                                           << joined(report.violations);
    EXPECT_TRUE(report.unused.empty()) << "sanctioned exceptions no include needs (drop them):\n"
                                       << joined(report.unused);
}

// A small tree with one planted include of each kind against the order, beside includes that keep it.
TEST(LayersTest, PlantedUpwardIncludesAreFound) {
    const std::string root = std::string(KEL_TEST_FIXTURES) + "/layers";
    const auto includes = layers::readIncludes(root, layers::systemFolders());
    layers::Report report = layers::check(includes, {});
    std::sort(report.violations.begin(), report.violations.end());
    const std::vector<std::string> expected = {
        "data/Upward.h:4: includes lobby/main/MainController.h: data/ lies below lobby/",
        "devserver/src/Reach.h:4: includes engine/base/Log.h: devserver/ and the system's layers include "
        "nothing of each other",
        "engine/base/Upward.h:4: includes engine/scene/Node.h: engine/base/ lies below engine/scene/",
        "engine/ui/Upward.h:5: includes framework/KelReader.h: engine/ lies below framework/",
        "table/Upward.h:5: includes lobby/main/LobbyList.h: table/ uses only lobby/common/ of the lobby",
    };
    EXPECT_EQ(report.violations, expected);

    // A sanctioned exception covers its include, and one that covers nothing is reported.
    const layers::Report excused = layers::check(
        includes, {{"engine/base/", "engine/scene/Node.h", "planted"}, {"app/", "tools/", "none"}});
    EXPECT_EQ(excused.violations.size(), expected.size() - 1);
    EXPECT_EQ(excused.unused, std::vector<std::string>{"app/ -> tools/"});
}

}  // namespace
