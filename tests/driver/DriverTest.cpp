// The headless driver's commands end to end: in process on a fixture layout, and through the kelpoker
// program with a script.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/HeadlessDriver.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextField.h"
#include "framework/KelDirector.h"
#include "framework/bridge/FunctionFactory.h"

using namespace engine;

namespace {

// The node names, positions and values expected in the tests below, such as panel x 100, depend on
// this layout, so a change there has to be matched here.
const std::string kFixture = std::string(KEL_SOURCE_DIR) + "/tests/driver/fixtures/driver.kel";

class DriverTest : public ::testing::Test {
  protected:
    // The Director is a singleton shared by the tests, so it is reset before the view and scene
    // are set up. One frame of 1/60 s runs before the button is looked up and given the listener
    // that counts clicks.
    void SetUp() override {
        Director::getInstance()->reset();
        Director::getInstance()->setView(new View(Size(640, 480)));
        ASSERT_TRUE(kel::KelDirector::getInstance()->runScene(kFixture));
        Director::getInstance()->mainLoop(1.0f / 60);
        auto* button = dynamic_cast<ui::Button*>(HeadlessDriver::findTopmost("okButton"));
        ASSERT_TRUE(button);
        button->addClickEventListener([this](Ref*) { ++clicks; });
    }
    // Functions are registered in a shared factory that outlives the fixture, so the one added by
    // the first test is removed here. This runs after each test, also those that never added it.
    void TearDown() override {
        fn::FunctionFactory::getInstance()->removeFunction("driver_echo");
        Director::getInstance()->reset();
    }
    // gtest builds a new fixture object for each test, so the count starts at 0 and the driver is
    // a new one too.
    int clicks = 0;
    HeadlessDriver driver;
};

TEST_F(DriverTest, StepTapKeyTypeCallAndQuit) {
    // Stepping takes seconds and runs 60 frames for each: 0.5 gives 30 frames, and 1 gives the 60
    // counted below.
    EXPECT_EQ(driver.execute("step 0.5"), "ok 30 frames");
    unsigned before = Director::getInstance()->getTotalFrames();
    driver.execute("step 1");
    EXPECT_EQ(Director::getInstance()->getTotalFrames() - before, 60u);

    // The button is drawn over the plain node of the same name, so the tap reaches it.
    EXPECT_EQ(driver.execute("tap okButton"), "ok");
    EXPECT_EQ(clicks, 1);
    // The point lies on the button, so tapping by position raises the same click count as tapping
    // by name.
    EXPECT_EQ(driver.execute("tap-at 300 250"), "ok");
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(driver.execute("tap hiddenNode"), "fail: no visible node hiddenNode");

    std::vector<int> keys;
    auto* kl = EventListenerKeyboard::create();
    // Records the released keys in order; the unknown key name below must add nothing to the list.
    kl->onKeyReleased = [&](KeyCode code, Event*) { keys.push_back(code); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(kl, 1);
    EXPECT_EQ(driver.execute("key KEY_BACK"), "ok");
    EXPECT_EQ(driver.execute("key KEY_A"), "ok");
    EXPECT_EQ(driver.execute("key KEY_NOPE"), "fail: unknown key KEY_NOPE");
    EXPECT_EQ(keys, (std::vector<int>{6, 124}));

    // Everything after the node name is the text, so spaces and non-ASCII characters have to
    // arrive unchanged.
    EXPECT_EQ(driver.execute("type nameField 你好 world"), "ok");
    auto* field = dynamic_cast<ui::TextField*>(HeadlessDriver::findTopmost("nameField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->getString(), "你好 world");
    EXPECT_EQ(driver.execute("type panel x"), "fail: panel is not a text field");

    fn::FunctionFactory::getInstance()->addFunction("driver_echo",
                                                    [](std::string a) { return "<" + a + ">"; });
    // The rest of the line reaches the function as one string, "a b", and its return value follows
    // the ok.
    EXPECT_EQ(driver.execute("call driver_echo a b"), "ok <a b>");
    EXPECT_EQ(driver.execute("call driver_missing x"), "fail: no function driver_missing");

    // A comment line gives an empty answer and doesn't count as a failure.
    EXPECT_EQ(driver.execute("# a comment"), "");
    EXPECT_EQ(driver.execute("frobnicate"), "fail: unknown command frobnicate");
    EXPECT_FALSE(driver.quitRequested());
    EXPECT_EQ(driver.execute("quit"), "ok");
    EXPECT_TRUE(driver.quitRequested());
    // The five are the hidden node, the unknown key, the panel that takes no text, the missing
    // function and the unknown command.
    EXPECT_EQ(driver.failures(), 5);
}

TEST_F(DriverTest, DumpExpectAndShot) {
    std::string all = driver.execute("dump");
    // The dump has to stay on one line, as a script's output has one answer line per command.
    EXPECT_EQ(all.find('\n'), std::string::npos);
    // rfind with position 0 matches only at the start, so this checks that the dump begins with
    // the scene as id 0.
    EXPECT_EQ(all.rfind("{\"id\":0,\"type\":\"Scene\",\"name\":\"driverScene\"", 0), 0u) << all.substr(0, 80);
    std::string panel = driver.execute("dump panel");
    EXPECT_NE(panel.find("\"type\":\"LayerColor\""), std::string::npos);
    EXPECT_EQ(driver.execute("dump nothing"), "fail: no node nothing");

    EXPECT_EQ(driver.execute("expect panel x 100"), "ok");
    EXPECT_EQ(driver.execute("expect panel visible true"), "ok");
    EXPECT_EQ(driver.execute("expect hiddenNode visible false"), "ok");
    EXPECT_EQ(driver.execute("expect panel opacity 255"), "ok");
    // A failed expect names the actual value as well as the wanted one.
    EXPECT_EQ(driver.execute("expect panel x 101"), "fail: panel x is 100, not 101");
    EXPECT_EQ(driver.execute("expect panel nosuch 1"), "fail: panel has no property nosuch");

    std::string png = std::string(KEL_TEST_BINARY_DIR) + "/driver_shot.png";
    // Removes the picture of an earlier run, so the size check below can only pass on a newly
    // written one.
    std::filesystem::remove(png);
    EXPECT_EQ(driver.execute("shot " + png), "ok");
    EXPECT_GT(std::filesystem::file_size(png), 100u);
    EXPECT_EQ(driver.execute("shot /nonexistent/dir/x.png"), "fail: can't write /nonexistent/dir/x.png");
}

// Checks the moves a drag sends, then that wait-log ignores lines logged before it began.
TEST_F(DriverTest, DragMovesAndWaitLogMatchesOnlyNewLines) {
    std::vector<Vec2> moves;
    auto* tl = EventListenerTouchOneByOne::create();
    tl->onTouchBegan = [](Touch*, Event*) { return true; };
    tl->onTouchMoved = [&](Touch* t, Event*) { moves.push_back(t->getLocation()); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(tl, -1);
    EXPECT_EQ(driver.execute("drag panel 50 -20"), "ok");
    // The drag arrives as ten moves. It starts at 300, 250, so an offset of 50, -20 has to end at
    // 350, 230.
    ASSERT_EQ(moves.size(), 10u);
    EXPECT_FLOAT_EQ(moves.back().x, 300 + 50);
    EXPECT_FLOAT_EQ(moves.back().y, 250 - 20);

    // Logged before the wait starts, so it must not satisfy the command below.
    engine::log("driver: marker 1");
    EXPECT_EQ(driver.execute("wait-log marker 0.1"), "fail: no log line matched marker");
    // Queued instead of logged right away, so that the line appears while wait-log is already
    // waiting.
    Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [] { engine::log("driver: marker 2"); });
    // The last word is the time limit and the words before it are the pattern, here "marker [0-9]"
    // with 2 seconds.
    EXPECT_EQ(driver.execute("wait-log marker [0-9] 2"), "ok");
    EXPECT_EQ(driver.execute("wait 0.05"), "ok");
}

TEST_F(DriverTest, WaitVisibleTapFirstRepeatUntilAndSay) {
    Node* hidden = HeadlessDriver::findTopmost("hiddenNode");
    // findTopmost passes over nodes that aren't visible, so the node exists in the scene but isn't
    // found yet.
    EXPECT_EQ(hidden, nullptr);
    // The message shows whole seconds, so a limit of 0.05 reads as 0 s.
    EXPECT_EQ(driver.execute("wait-visible hiddenNode 0.05"), "fail: hiddenNode not visible after 0 s");
    // Queued so that the node turns visible during the wait below. getChildByName finds it
    // although it is hidden.
    Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [] { Director::getInstance()->getRunningScene()->getChildByName("hiddenNode")->setVisible(true); });
    EXPECT_EQ(driver.execute("wait-visible hiddenNode 2"), "ok");

    // Numbered and nested names: the first "okButton" drawn is the plain node, the second the button.
    EXPECT_EQ(HeadlessDriver::findTopmost("okButton#2"), HeadlessDriver::findTopmost("okButton"));
    EXPECT_NE(HeadlessDriver::findTopmost("okButton#1"), HeadlessDriver::findTopmost("okButton#2"));
    EXPECT_EQ(HeadlessDriver::findTopmost("okButton#3"), nullptr);
    // A slash names a parent and its child. The panel is found under the scene, while the button
    // is not inside the panel.
    EXPECT_EQ(HeadlessDriver::findTopmost("driverScene/panel"), HeadlessDriver::findTopmost("panel"));
    EXPECT_EQ(HeadlessDriver::findTopmost("panel/okButton"), nullptr);

    // Names are tried in order and the answer tells which one was tapped; the missing first name
    // is no failure.
    EXPECT_EQ(driver.execute("tap-first nothing okButton"), "ok okButton");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(driver.execute("tap-first nothing none"), "fail: none visible of nothing none");

    // Each click logs; three logged clicks end the loop, the tap an attempt each frame.
    auto* button = dynamic_cast<ui::Button*>(HeadlessDriver::findTopmost("okButton"));
    button->addClickEventListener([](Ref*) { engine::log("driver: clicked"); });
    // The arguments are the number of matches, the time limit in seconds, the log pattern and,
    // after "do", the command to repeat.
    EXPECT_EQ(driver.execute("repeat-until 3 5 clicked do tap-first nothing okButton"),
              "ok 3 of 3 matched, tap-first done 3 times");
    // Failed attempts aren't counted as done, so tapping a missing node reports 0 times.
    EXPECT_EQ(driver.execute("repeat-until 1 0.05 never do tap nothing"),
              "fail: 0 of 1 matched, tap done 0 times in 0 s");
    EXPECT_EQ(driver.execute("repeat-until 1 1 x do quit"), "fail: quit can't be repeated");
    EXPECT_FALSE(driver.quitRequested());

    // This narrator returns its argument and the number of log lines it was given, which makes the
    // log window visible in the answer.
    HeadlessDriver::addNarrator("echo", [](const std::string& arg, const std::vector<std::string>& log) {
        return arg + "/" + std::to_string(log.size());
    });
    engine::log("driver: one line for the narrator");
    // Covers three forms at once: {panel.x} becomes 100, a doubled brace becomes a single one, and
    // {@echo hi} calls the narrator. Only the start is compared, leaving the number of log lines
    // open.
    std::string said = driver.execute("say panel at {panel.x}, {{braces}, {@echo hi}");
    EXPECT_EQ(said.rfind("panel at 100, {braces}, hi/", 0), 0u) << said;
    EXPECT_EQ(driver.execute("say {@echo again}"), "again/0");  // only lines since the last say
    // Spoken text that begins with "fail" comes back indented by two spaces, which sets it apart
    // from a real failure answer.
    EXPECT_EQ(driver.execute("say fail is only a word here"), "  fail is only a word here");
    int failures = driver.failures();
    EXPECT_EQ(driver.execute("say {nothing.x}"), "fail: no node nothing");
    EXPECT_EQ(driver.execute("say {@nobody}"), "fail: no narrator nobody");
    EXPECT_EQ(driver.failures(), failures + 2);
    // Narrators are registered on the class, not on this driver object, so the entry is cleared
    // before the test ends.
    HeadlessDriver::addNarrator("echo", nullptr);
    // The built-in narrator's summary has to include the two failed say commands above.
    EXPECT_EQ(driver.execute("say {@driver}").find("commands, " + std::to_string(failures + 2) + " failed") !=
                  std::string::npos,
              true);
}

// The program with a script: one answer per command, exit status 1 because one command fails.
TEST(DriverProgramTest, RunsAScriptHeadless) {
    std::string dir = std::string(KEL_TEST_BINARY_DIR) + "/driver_program";
    std::filesystem::create_directories(dir);
    std::string script = dir + "/run.script";
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before the program starts. The step after quit is there to show that nothing runs past it.
    std::ofstream(script) << "step 0.2\n# comment\nexpect nosuchnode visible true\nshot " << dir
                          << "/start.png\nquit\nstep 1\n";
    // The log goes to its own file, so out.txt holds the answers sent to standard output.
    std::string cmd = std::string(KEL_BINARY_DIR) + "/app/kelpoker --headless --writable " + dir +
                      "/writable --script " + script + " --log " + dir + "/log.txt > " + dir + "/out.txt";
    int status = std::system(cmd.c_str());
    // system returns a wait status, so check for a normal exit before reading the exit code from
    // it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream out(dir + "/out.txt");
    std::stringstream ss;
    ss << out.rdbuf();
    // Six script lines give four answers: 0.2 s is 12 frames, the comment prints nothing, and the
    // step after quit is not run.
    EXPECT_EQ(ss.str(), "ok 12 frames\nfail: no node nosuchnode\nok\nok\n");
    EXPECT_TRUE(std::filesystem::exists(dir + "/start.png"));
}

}  // namespace
