/*
 * Checks how FileUtils resolves names against the resource root and search paths, and how it
 * writes, renames and removes files. Reads start from a small tree in which files of the same
 * name, or files outside the search folders, reveal which place was used. FileUtils is a single
 * shared object, so a test may change its paths freely but TearDown has to clear them again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempDir.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

using engine::FileUtils;

namespace {

class FileUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The root is given without a trailing slash, while dir.path() ends with one. Expected
        // paths below therefore add "res/" themselves.
        fu->setResourceRoot(dir.path() + "res");
        fu->setSearchPaths({"game_resources", "main_resources"});
        dir.put("res/game_resources/both.txt", "game");
        dir.put("res/main_resources/both.txt", "main");
        dir.put("res/main_resources/layout/only_main.kel", "<main/>");
        // Bait for the lookup: one file in the root but above both search folders, and the next
        // one beside the root. Neither may be reached by a relative name.
        dir.put("res/secret.txt", "root");
        dir.put("outside.txt", "outside");
    }
    void TearDown() override {
        fu->setResourceRoot("");
        fu->setSearchPaths({});
        fu->setWritablePath("");
    }
    FileUtils* fu = FileUtils::getInstance();
    TempDir dir;
};

TEST_F(FileUtilsTest, LooksUpInSearchOrder) {
    EXPECT_EQ(fu->fullPathForFilename("both.txt"), dir.path() + "res/game_resources/both.txt");
    EXPECT_EQ(fu->getStringFromFile("both.txt"), "game");
    EXPECT_EQ(fu->getStringFromFile("layout/only_main.kel"), "<main/>");
    // A leading "./" and a doubled slash are folded away, so this names the same file as the line
    // above.
    EXPECT_EQ(fu->getStringFromFile("./layout//only_main.kel"), "<main/>");
    // Reversing the order must take effect at once, even though both.txt was already resolved to
    // the game folder.
    fu->setSearchPaths({"main_resources", "game_resources"});
    EXPECT_EQ(fu->getStringFromFile("both.txt"), "main");
    auto bytes = fu->getDataFromFile("both.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "main");
}

TEST_F(FileUtilsTest, AbsolutePathsAreKeptAndMissingFilesGiveEmpty) {
    std::string abs = dir.path() + "outside.txt";
    EXPECT_EQ(fu->fullPathForFilename(abs), abs);
    EXPECT_EQ(fu->getStringFromFile(abs), "outside");
    EXPECT_TRUE(fu->isFileExist(abs));
    EXPECT_EQ(fu->fullPathForFilename("nope.txt"), "");
    EXPECT_EQ(fu->getStringFromFile("nope.txt"), "");
    EXPECT_TRUE(fu->getDataFromFile("nope.txt").empty());
    EXPECT_FALSE(fu->isFileExist("nope.txt"));
    EXPECT_FALSE(fu->isFileExist(dir.path() + "res"));  // a directory is not a file
    EXPECT_TRUE(fu->isDirectoryExist(dir.path() + "res"));
    // A relative directory is also looked up through the search paths; layout exists only under
    // main_resources.
    EXPECT_TRUE(fu->isDirectoryExist("layout"));
    // Only the search paths are searched, not the root above them.
    EXPECT_EQ(fu->fullPathForFilename("secret.txt"), "");
}

TEST_F(FileUtilsTest, FullPathOfFileFindsOnlyRegularFiles) {
    const std::string abs = dir.path() + "outside.txt";
    const struct {
        std::string name, expected;
    } cases[] = {
        {"both.txt", dir.path() + "res/game_resources/both.txt"},
        {"layout/only_main.kel", dir.path() + "res/main_resources/layout/only_main.kel"},
        {"layout", ""},  // a directory in the search paths
        {"nope.txt", ""},
        {"", ""},
        {abs, abs},
        {dir.path() + "res", ""},  // an absolute directory
        {dir.path() + "missing.txt", ""},
    };
    // The name is printed on failure, because a mismatch against an empty expectation would not
    // tell which case it was.
    for (const auto& c : cases)
        EXPECT_EQ(fu->fullPathOfFile(c.name), c.expected) << c.name;
}

TEST_F(FileUtilsTest, DotDotNeverLeavesTheSearchPaths) {
    std::vector<std::string> lines;
    auto old = engine::setLogHook([&](const std::string& l) { lines.push_back(l); });
    // Depth is what counts, not a leading "..": in "layout/../../secret.txt" the first ".."
    // cancels layout and the second climbs out of the search folder, where secret.txt really
    // exists.
    for (const char* name :
         {"../secret.txt", "../../outside.txt", "layout/../../secret.txt", "..", "a/../../x"}) {
        EXPECT_EQ(fu->fullPathForFilename(name), "") << name;
        EXPECT_EQ(fu->getStringFromFile(name), "") << name;
    }
    // Restored before the checks below, as the hook holds a reference to the local vector.
    engine::setLogHook(old);
    EXPECT_FALSE(lines.empty());
    // Folding inside the root is fine.
    EXPECT_EQ(fu->getStringFromFile("layout/../both.txt"), "game");
}

TEST_F(FileUtilsTest, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    std::string target = dir.path() + "out/data.bin";
    // Writing does not create folders, so the caller has to call createDirectory first. That call
    // makes the whole chain out, a and b.
    EXPECT_FALSE(fu->writeStringToFile("x", target));  // folder missing
    ASSERT_TRUE(fu->createDirectory(dir.path() + "out/a/b"));
    EXPECT_TRUE(fu->isDirectoryExist(dir.path() + "out/a/b"));
    ASSERT_TRUE(fu->writeStringToFile("first version", target));
    // The new content is 4 bytes against 13 before, so any remainder of the old file would show.
    // The zero byte in the middle shows that data is not cut off as a C string would be.
    ASSERT_TRUE(fu->writeDataToFile({'o', 'k', 0, 'z'}, target));
    auto data = fu->getDataFromFile(target);
    EXPECT_EQ(data, (std::vector<unsigned char>{'o', 'k', 0, 'z'}));
    // A temporary file left behind and listed by ls would make the count 3.
    EXPECT_EQ(std::system(("test $(ls '" + dir.path() + "out' | wc -l) -eq 2").c_str()), 0);  // a/, data.bin
    // Writes want an absolute path; a relative one is refused and not resolved against the search
    // paths.
    EXPECT_FALSE(fu->writeStringToFile("x", "relative.txt"));

    std::string moved = dir.path() + "out/moved.bin";
    EXPECT_TRUE(fu->renameFile(target, moved));
    EXPECT_FALSE(fu->isFileExist(target));
    EXPECT_TRUE(fu->removeFile(moved));
    // Removing or renaming a file that is already gone reports false.
    EXPECT_FALSE(fu->removeFile(moved));
    EXPECT_FALSE(fu->renameFile(moved, target));
}

TEST_F(FileUtilsTest, WritablePathIsCreatedAndEndsWithSlash) {
    fu->setWritablePath(dir.path() + "w/x");
    std::string w = fu->getWritablePath();
    EXPECT_EQ(w, dir.path() + "w/x/");
    EXPECT_TRUE(fu->isDirectoryExist(w));

    std::string xdg = dir.path() + "xdg";
    const char* oldXdg = getenv("XDG_DATA_HOME");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    std::string saved = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    // Clearing the path brings back the default, which getWritablePath derives from XDG_DATA_HOME
    // and creates on disk.
    fu->setWritablePath("");
    EXPECT_EQ(fu->getWritablePath(), xdg + "/kelpoker/");
    EXPECT_TRUE(fu->isDirectoryExist(xdg + "/kelpoker"));
    // A variable that was unset must be unset again: setting it to an empty string would leave a
    // different environment for later tests.
    if (oldXdg)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace
