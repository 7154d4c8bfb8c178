/*
 * Tests a file-based credential store that keeps its encrypted entries in one file and the key in
 * another. The tests work through write, read and remove, then examine or damage the files
 * directly to check for plain text, access modes and behaviour after tampering. A read needs both
 * files intact; otherwise it yields nothing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/platform/CredentialStore.h"

using engine::FileCredentialStore;

namespace {
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FileStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep parallel runs apart. The folders are not made here, so
        // the store has to create them on its first write.
        dir = std::string(KEL_TEST_BINARY_DIR) + "/secrets-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        data = dir + "/data/credentials.bin";
        key = dir + "/config/credentials.key";
    }
    void TearDown() override {
        // unlink merely fails on a missing file, so this also suits a test that has removed the
        // key itself.
        unlink(data.c_str());
        unlink(key.c_str());
    }
    std::string dir, data, key;
};
}  // namespace

TEST_F(FileStoreTest, SecretsRoundTripEncryptedWithPrivateModes) {
    {
        FileCredentialStore s(data, key);
        EXPECT_FALSE(s.read("login_guest_password"));
        ASSERT_TRUE(s.write("login_guest_password", "hunter2-密码"));
        ASSERT_TRUE(s.write("login_account_password", "s3cret"));
    }
    // The first store is gone by now, so what this one returns must come from the files.
    FileCredentialStore again(data, key);  // a new process would see the same
    EXPECT_EQ(again.read("login_guest_password").value_or(""), "hunter2-密码");
    EXPECT_EQ(again.read("login_account_password").value_or(""), "s3cret");
    std::string raw = slurp(data);
    EXPECT_EQ(raw.find("hunter2"), std::string::npos);
    EXPECT_EQ(raw.find("s3cret"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(data.c_str(), &st), 0);
    // Only the owner may read and write; the mask drops the file type bits that st_mode also
    // holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(again.remove("login_guest_password"));
    EXPECT_FALSE(again.read("login_guest_password"));
    EXPECT_EQ(again.read("login_account_password").value_or(""), "s3cret");
}

TEST_F(FileStoreTest, TamperedOrKeylessFileYieldsNothingAndIsReplacedOnWrite) {
    FileCredentialStore s(data, key);
    ASSERT_TRUE(s.write("k", "v"));
    std::string raw = slurp(data);
    // XOR with a non-zero value is certain to change the byte, so the read must notice the damage
    // and not return altered text.
    raw[raw.size() - 1] ^= 0x55;
    std::ofstream(data, std::ios::binary | std::ios::trunc) << raw;
    EXPECT_FALSE(s.read("k"));
    ASSERT_TRUE(s.write("k2", "v2"));
    EXPECT_EQ(s.read("k2").value_or(""), "v2");
    // s is still alive, so the empty result also shows that it does not go on using a remembered
    // key.
    unlink(key.c_str());
    EXPECT_FALSE(s.read("k2"));
}
