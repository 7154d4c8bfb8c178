/*
 * Tests the key-value settings store on real database files in a temporary folder. SetUp points
 * the singleton at a file that belongs to the running test, and the tests switch the path away and
 * back to prove that values have reached the disk. The rest covers defaults, overwriting,
 * deletion, and what a value gives when it is read as another type.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "engine/io/UserDefault.h"

using engine::UserDefault;

namespace {

class UserDefaultTest : public ::testing::Test {
  protected:
    void SetUp() override { UserDefault::setStorePath(dir.path() + "UserDefault.sqlite"); }
    // Moves the singleton off the test's own file while the folder still exists; dir is destroyed
    // only after TearDown.
    void TearDown() override { UserDefault::setStorePath(dir.path() + "unused.sqlite"); }
    UserDefault* ud = UserDefault::getInstance();
    TempDir dir;
};

TEST_F(UserDefaultTest, DefaultsWhenAbsentAndRoundTripsEachType) {
    EXPECT_EQ(ud->getIntegerForKey("MusicVolume", 50), 50);
    EXPECT_TRUE(ud->getBoolForKey("show_charge", true));
    EXPECT_EQ(ud->getStringForKey("login_name", ""), "");
    // Reading with a default does not store that default, so the key is still absent.
    EXPECT_FALSE(ud->hasKey("MusicVolume"));

    ud->setIntegerForKey("MusicVolume", -7);
    ud->setBoolForKey("show_rank", true);
    ud->setFloatForKey("f", 0.1f);
    ud->setDoubleForKey("d", 1.0 / 3);
    // Quotes, a statement separator, a comment mark, a newline and non-ASCII bytes must all come
    // back unchanged as plain data.
    ud->setStringForKey("s", std::string("it's \"quoted\"; DROP TABLE kv; --\n\xe4\xbd\xa0"));
    EXPECT_EQ(ud->getIntegerForKey("MusicVolume", 50), -7);
    EXPECT_TRUE(ud->getBoolForKey("show_rank", false));
    EXPECT_EQ(ud->getFloatForKey("f"), 0.1f);
    // The comparison is exact on purpose: 1/3 has no finite decimal form, so keeping too few
    // digits would fail here.
    EXPECT_EQ(ud->getDoubleForKey("d"), 1.0 / 3);
    EXPECT_EQ(ud->getStringForKey("s"), "it's \"quoted\"; DROP TABLE kv; --\n\xe4\xbd\xa0");

    ud->setIntegerForKey("MusicVolume", 80);  // overwrite keeps one row
    EXPECT_EQ(ud->getIntegerForKey("MusicVolume", 50), 80);
    ud->deleteValueForKey("MusicVolume");
    EXPECT_FALSE(ud->hasKey("MusicVolume"));
    EXPECT_EQ(ud->getIntegerForKey("MusicVolume", 50), 50);
    // The empty key is not usable: a read gives the default, and the write below is dropped
    // without a trace.
    EXPECT_EQ(ud->getIntegerForKey("", 3), 3);
    ud->setIntegerForKey("", 9);
    EXPECT_FALSE(ud->hasKey(""));
}

TEST_F(UserDefaultTest, WriteSurvivesProcessDeath) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child opens the store itself, writes, and dies without any clean-up.
        UserDefault::setStorePath(dir.path() + "UserDefault.sqlite");
        UserDefault::getInstance()->setIntegerForKey("lastScore", 1234);
        UserDefault::getInstance()->setStringForKey("login_account", "bob");
        // _exit skips destructors and atexit handlers, so the parent can see only what the setters
        // themselves have already written.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Tells a normal end from a crash in the child, so a failure is reported here and not as wrong
    // values below.
    ASSERT_TRUE(WIFEXITED(status));
    UserDefault::setStorePath(dir.path() + "UserDefault.sqlite");  // re-open
    EXPECT_EQ(ud->getIntegerForKey("lastScore", 0), 1234);
    EXPECT_EQ(ud->getStringForKey("login_account", ""), "bob");
}

TEST_F(UserDefaultTest, ReopenedStoreKeepsValues) {
    ud->setBoolForKey("enable_vibrate", false);
    UserDefault::setStorePath(dir.path() + "other.sqlite");
    // The other store lacks the key, so the default true comes back. The false read after
    // switching back can therefore only come from the first file.
    EXPECT_TRUE(ud->getBoolForKey("enable_vibrate", true));
    UserDefault::setStorePath(dir.path() + "UserDefault.sqlite");
    EXPECT_FALSE(ud->getBoolForKey("enable_vibrate", true));
}

// Reading a key stored as another type.
TEST_F(UserDefaultTest, CrossTypeReads) {
    ud->setIntegerForKey("i1", 1);
    ud->setIntegerForKey("i0", 0);
    ud->setBoolForKey("bt", true);
    ud->setBoolForKey("bf", false);
    ud->setFloatForKey("f", 2.75f);
    ud->setDoubleForKey("dn", -3.9);
    ud->setStringForKey("s_true", "TRUE");
    ud->setStringForKey("s_false", "false");
    ud->setStringForKey("s_num", "42abc");
    ud->setStringForKey("s_dec", " 2.5x");
    ud->setStringForKey("s_word", "yes");
    ud->setStringForKey("s_empty", "");
    ud->setStringForKey("s_big", "99999999999");

    // Expected results of reading one key through each getter. No stored value here equals -100,
    // so in the numeric columns it marks a failed conversion. A false may be either a value or the
    // default, which is why s_word is read once more with true after the loop.
    struct Row {
        const char* key;
        bool asBool;      // default false
        int asInt;        // default -100
        double asDouble;  // default -100
        const char* asString;
    };
    // Fractions are cut toward zero, so 2.75 reads as 2 and -3.9 as -3. Text yields its leading
    // number after spaces: 42abc gives 42 and 2.5x gives 2 or 2.5. The words true and false in
    // text are not numbers, although stored booleans read as 1 and 0. 99999999999 exceeds the int
    // maximum of 2147483647, so the int read falls back to its default while the double read
    // succeeds.
    const Row rows[] = {
        {"i1", true, 1, 1, "1"},
        {"i0", false, 0, 0, "0"},
        {"bt", true, 1, 1, "true"},
        {"bf", false, 0, 0, "false"},
        {"f", true, 2, 2.75, "2.75"},
        {"dn", true, -3, -3.9, "-3.9"},
        {"s_true", true, -100, -100, "TRUE"},
        {"s_false", false, -100, -100, "false"},
        {"s_num", true, 42, 42, "42abc"},
        {"s_dec", true, 2, 2.5, " 2.5x"},
        {"s_word", false, -100, -100, "yes"},
        {"s_empty", false, -100, -100, ""},
        {"s_big", true, -100, 99999999999.0, "99999999999"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ud->getBoolForKey(r.key, false), r.asBool) << r.key;
        EXPECT_EQ(ud->getIntegerForKey(r.key, -100), r.asInt) << r.key;
        EXPECT_DOUBLE_EQ(ud->getDoubleForKey(r.key, -100), r.asDouble) << r.key;
        // Float has no column of its own; it is expected to be the double result narrowed.
        EXPECT_FLOAT_EQ(ud->getFloatForKey(r.key, -100), static_cast<float>(r.asDouble)) << r.key;
        EXPECT_EQ(ud->getStringForKey(r.key, "dflt"), r.asString) << r.key;
    }
    // A word that isn't a boolean keeps the caller's default either way.
    EXPECT_TRUE(ud->getBoolForKey("s_word", true));
}

}  // namespace
