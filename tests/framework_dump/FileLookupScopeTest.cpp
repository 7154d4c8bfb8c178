// The lookup memo that the layout reader keeps while it reads: found files are remembered, and changing the
// search paths or removing a file through FileUtils forgets them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/io/FileUtils.h"

namespace fs = std::filesystem;
using engine::FileUtils;

namespace {

TEST(FileLookupScope, RemembersFoundFilesUntilPathsOrFilesChange) {
    const std::string base =
        std::string(KEL_TEST_BINARY_DIR) + "/framework_dump_lookup-" + std::to_string(getpid()) + "/";
    fs::create_directories(base + "a");
    fs::create_directories(base + "b");
    std::ofstream(base + "a/x.png") << "a";
    std::ofstream(base + "b/x.png") << "b";
    auto* files = FileUtils::getInstance();
    const auto saved = files->getSearchPaths();
    files->setSearchPaths({base + "a"});
    {
        FileUtils::LookupScope scope;
        EXPECT_EQ(files->fullPathForFilename("x.png"), base + "a/x.png");
        files->setSearchPaths({base + "b", base + "a"});
        EXPECT_EQ(files->fullPathForFilename("x.png"), base + "b/x.png");
        EXPECT_TRUE(files->removeFile(base + "b/x.png"));
        EXPECT_EQ(files->fullPathForFilename("x.png"), base + "a/x.png");
        EXPECT_EQ(files->fullPathForFilename("none.png"), "");
    }
    // Outside a scope every lookup goes to the disk.
    fs::remove(base + "a/x.png");
    EXPECT_EQ(files->fullPathForFilename("x.png"), "");
    files->setSearchPaths(saved);
    fs::remove_all(base);
}

}  // namespace
