// Live reload of the running screen: a change to its layout, to a layout it includes or to an image it
// uses brings a new screen with the old user data; a layout that no longer reads keeps the old screen.
#include <gtest/gtest.h>
#include <unistd.h>
#include "support/SceneQuery.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/LiveReload.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "framework/KelDirector.h"

namespace {

namespace fs = std::filesystem;

class LiveReloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Director::getInstance()->reset();
        engine::Director::getInstance()->setView(new engine::View(engine::Size(960, 640)));
        // One folder per process: CTest runs the cases in parallel.
        dir = std::string(KEL_TEST_BINARY_DIR) + "/live_reload_" + std::to_string(getpid());
        fs::remove_all(dir);
        fs::create_directories(dir + "/layout");
        fs::create_directories(dir + "/images");
        fs::copy_file(std::string(KEL_RESOURCE_DIR) + "/game_resources/images/table_bg.png",
                      dir + "/images/bg.png");
        engine::FileUtils::getInstance()->setSearchPaths({dir});
        previousHook = engine::setLogHook([this](const std::string& line) { logLines.push_back(line); });
        engine::setLogToStderr(false);
        write("layout/part.kel", "<Node><Label name=\"part\" text=\"first part\"/></Node>");
        write("layout/screen.kel", screen("one"));
    }
    void TearDown() override {
        engine::Director::getInstance()->reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
        engine::setLogHook(previousHook);
        engine::setLogToStderr(true);
    }
    static std::string screen(const std::string& title) {
        return "<Scene name=\"screen\">\n  <Label name=\"title\" text=\"" + title +
               "\"/>\n  <Sprite name=\"bg\" src=\"images/bg.png\"/>\n  <IncludeNode "
               "src=\"layout/part.kel\"/>\n"
               "</Scene>\n";
    }
    // Writes the file and moves its time on, so that the change shows whatever the clock's resolution.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name) << text;
        touch(name);
    }
    void touch(const std::string& name) {
        static int step = 0;
        fs::last_write_time(dir + "/" + name,
                            fs::file_time_type::clock::now() + std::chrono::seconds(++step));
    }
    static void frames(int n) { test::runFrames(n); }
    static engine::Scene* running() { return engine::Director::getInstance()->getRunningScene(); }
    static std::string text(const std::string& name) {
        auto* label = dynamic_cast<engine::Label*>(find(running(), name));
        return label ? label->getString() : "<none>";
    }
    static engine::Node* find(engine::Node* root, const std::string& name) {
        return test::findNamed(root, name);
    }
    bool loggedPart(const std::string& part) const {
        for (const auto& l : logLines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    void start(LiveReload&) {
        auto* scene =
            dynamic_cast<engine::Scene*>(kel::KelDirector::load(nullptr, "layout/screen.kel", &userData));
        ASSERT_NE(scene, nullptr);
        engine::Director::getInstance()->runWithScene(scene);
        frames(1);
    }

    std::string dir;
    int userData = 7;
    std::vector<std::string> logLines;
    engine::LogHook previousHook;
};

TEST_F(LiveReloadTest, WatchesTheLayoutItsInclusionsAndItsImages) {
    LiveReload live;
    start(live);
    std::vector<std::string> files = live.watchedFiles();
    for (const char* name : {"layout/screen.kel", "layout/part.kel", "images/bg.png"})
        EXPECT_NE(std::find(files.begin(), files.end(), dir + "/" + name), files.end()) << name;
    EXPECT_FALSE(live.poll());  // nothing changed
}

TEST_F(LiveReloadTest, AnEditReloadsTheScreenWithinASecondKeepingItsUserData) {
    LiveReload live;
    start(live);
    engine::Scene* before = running();
    EXPECT_EQ(text("title"), "one");
    write("layout/screen.kel", screen("two"));
    frames(60);  // one second of engine time: the poll runs four times a second
    ASSERT_NE(running(), before);
    EXPECT_EQ(text("title"), "two");
    EXPECT_EQ(running()->getUserData(), &userData);
    EXPECT_TRUE(loggedPart("live reload: layout/screen.kel reloaded"));

    // A change to the included layout reloads as well, and so does the image.
    write("layout/part.kel", "<Node><Label name=\"part\" text=\"second part\"/></Node>");
    ASSERT_TRUE(live.poll());
    frames(1);
    EXPECT_EQ(text("part"), "second part");
    touch("images/bg.png");
    EXPECT_TRUE(live.poll());
    frames(1);
    EXPECT_EQ(running()->getUserData(), &userData);
}

TEST_F(LiveReloadTest, ALayoutThatFailsToReadKeepsTheOldScreenAndSaysWhy) {
    LiveReload live;
    start(live);
    engine::Scene* before = running();
    write("layout/screen.kel", "<Scene name=\"screen\"><Label text=\"broken\"");
    EXPECT_FALSE(live.poll());
    frames(30);
    EXPECT_EQ(running(), before);
    EXPECT_EQ(text("title"), "one");
    EXPECT_TRUE(loggedPart("live reload: layout/screen.kel fails to read"));
    EXPECT_TRUE(loggedPart("keeping the old screen"));
    // Mended, it reloads on its next change.
    write("layout/screen.kel", screen("three"));
    EXPECT_TRUE(live.poll());
    frames(1);
    EXPECT_EQ(text("title"), "three");
}

}  // namespace
