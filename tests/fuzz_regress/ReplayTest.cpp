// Every fuzz target replays its seed corpus and the inputs kept from past crashes (fuzz/regress/<target>)
// in its replay program; an input that crashes again, or trips a sanitizer in the sanitizer build, fails.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Takes the target names from the sources themselves: fuzz_x.cpp gives "fuzz_x", and files with
// another prefix or extension are passed over. A new target is therefore picked up without an edit
// here, but needs a matching replay program.
std::vector<std::string> targets() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(KEL_FUZZ_DIR)) {
        const std::string name = e.path().stem().string();
        if (e.path().extension() == ".cpp" && name.rfind("fuzz_", 0) == 0) out.push_back(name);
    }
    // Directory order is unspecified; sorting keeps the test order stable.
    std::sort(out.begin(), out.end());
    return out;
}

class FuzzReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, KeptInputsRunClean) {
    const std::string name = GetParam();
    const std::string program = std::string(KEL_REPLAY_BIN_DIR) + "/replay_" + name;
    ASSERT_TRUE(fs::exists(program)) << program;
    std::string cmd = "'" + program + "'";
    int inputs = 0;
    for (const std::string& dir :
         {std::string(KEL_FUZZ_DIR) + "/corpus/" + name, std::string(KEL_FUZZ_DIR) + "/regress/" + name}) {
        // A target without one of the two directories still runs on the other.
        if (!fs::is_directory(dir)) continue;
        cmd += " '" + dir + "'";
        inputs += int(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    EXPECT_GT(inputs, 0) << "no seeds for " << name;
    // Standard error goes to a log per target, so a sanitizer report can be read after the run.
    const int status =
        std::system((cmd + " 2>" + std::string(KEL_REPLAY_BIN_DIR) + "/replay_" + name + ".log").c_str());
    // Ending by a signal counts as failure just like a non-zero exit code.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << cmd << " failed (" << status << "), see replay_" << name << ".log";
}

// The target name becomes the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(targets()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
