// The desktop's platform side: each name it answers, the scripted answers, and replies in a later frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/AppDelegate.h"

#include "app/DesktopPlatformSide.h"
#include "app/HeadlessDriver.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "framework/bridge/FunctionFactory.h"

namespace {
using Mode = DesktopPlatformSide::Mode;

// Tests the desktop platform side through the bridge alone, without a login screen. The fixture
// takes the screen's part by registering "weixin_callback" and collecting what arrives, and it
// replaces the opener so that addresses are noted and not opened.
class PlatformSide : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Director::getInstance()->reset();
        bridge = fn::FunctionFactory::getInstance();
        bridge->clear();
        // The bridge must be empty at this point, since installUnlessJavaSide gives null when a
        // side is already present. The side it returns belongs to the bridge, so it is only
        // borrowed here.
        bridge->setJavaSide(nullptr);
        side = DesktopPlatformSide::installUnlessJavaSide();
        ASSERT_NE(side, nullptr);
        side->setOpener([this](const std::string& address) {
            opened.push_back(address);
            // Returning true tells the platform side that the address was opened.
            return true;
        });
        bridge->addFunction("weixin_callback", [this](std::string text) {
            callbacks.push_back(text);
            return std::string();
        });
    }
    void TearDown() override {
        // The registered functions capture this fixture, so they have to be gone before it is
        // destroyed.
        bridge->clear();
        bridge->setJavaSide(nullptr);
        engine::Director::getInstance()->reset();
    }
    // Advances the director by one step of a sixtieth of a second, which is when queued callbacks
    // are delivered.
    static void frame() { engine::Director::getInstance()->mainLoop(1.0f / 60); }
    // Invokes through the bridge and returns the callbacks that arrive within one frame after it.
    std::vector<std::string> ask(const std::string& name, const std::string& argument) {
        callbacks.clear();
        bridge->invoke(name, argument);
        // The callback must not run inside invoke, because a caller may not be ready for the
        // answer until the call has returned. The check therefore comes before the frame and the
        // collected answers after it.
        EXPECT_TRUE(callbacks.empty()) << name << " answered inside the call";
        frame();
        return callbacks;
    }

    fn::FunctionFactory* bridge = nullptr;
    DesktopPlatformSide* side = nullptr;
    std::vector<std::string> callbacks;
    std::vector<std::string> opened;
};
}  // namespace

TEST_F(PlatformSide, AnswersEachNameAsAPhoneWould) {
    EXPECT_TRUE(bridge->containsFunction("platform"));
    EXPECT_TRUE(bridge->containsFunction("weixin"));
    EXPECT_TRUE(bridge->containsFunction("openUrl"));
    EXPECT_FALSE(bridge->containsFunction("iap"));
    EXPECT_EQ(bridge->invoke("platform", "channel"), "desktop");
    EXPECT_EQ(bridge->invoke("platform", "other"), "");
    EXPECT_EQ(bridge->invoke("weixin", "checkInstalled"), "true");
    EXPECT_EQ(ask("weixin", "login kelpoker_login"),
              std::vector<std::string>{"weixinLoginSuccess wxdev-desktop"});
    EXPECT_EQ(ask("weixin", "sendSession url 邀请 http://x/?action=joinRoom&actionArg=5"),
              std::vector<std::string>{"weixinShareSuccess"});
    EXPECT_EQ(bridge->invoke("nothing", "x"), "");
    // Five calls are recorded: two to "platform" and three to "weixin". The call to "nothing"
    // isn't among them, as no feature answers to that name, and asking containsFunction doesn't
    // count as a call.
    ASSERT_EQ(side->calls().size(), 5u);
    EXPECT_EQ(side->calls()[0].name, "platform");
    EXPECT_EQ(side->calls()[0].result, "desktop");

    // Web addresses go to the opener and are recorded; anything else is refused.
    bridge->invoke("openUrl", "https://example.org/a?b=1");
    bridge->invoke("openUrl", "file:///etc/passwd");
    // The text contains a web address but doesn't begin with one. It must be refused, or the
    // leading "-n" could reach the opener as an option.
    bridge->invoke("openUrl", "-n http://x");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/a?b=1"});
    // The side's own record agrees with what the opener received, so refused addresses are left
    // out of it as well.
    EXPECT_EQ(side->openedAddresses(), opened);
}

TEST_F(PlatformSide, ScriptsAnswerFailCancelOrStaySilentPerName) {
    // One row for each mode that replies, with the three results expected. Fail and Cancel both
    // report WeChat as not installed and differ only in the callback words.
    struct Case {
        Mode mode;
        std::string text, installed, login, share;
    } cases[] = {
        {Mode::Answer, "wxdev-alice", "true", "weixinLoginSuccess wxdev-alice", "weixinShareSuccess"},
        {Mode::Fail, "", "false", "weixinLoginFault", "weixinShareFault"},
        {Mode::Cancel, "", "false", "weixinLoginCancel", "weixinShareCancel"},
    };
    for (const Case& c : cases) {
        // The scripted text matters for a login alone: Answer with "wxdev-alice" yields
        // "weixinLoginSuccess wxdev-alice", while the share reply stays the same.
        side->setScript("weixin", {c.mode, c.text});
        EXPECT_EQ(bridge->invoke("weixin", "checkInstalled"), c.installed);
        EXPECT_EQ(ask("weixin", "login x"), std::vector<std::string>{c.login});
        EXPECT_EQ(ask("weixin", "sendSession url a b"), std::vector<std::string>{c.share});
    }
    side->setScript("weixin", {Mode::Silent, ""});
    EXPECT_TRUE(ask("weixin", "login x").empty());
    // One more frame after the one inside ask, to show that a silent answer isn't just late.
    frame();
    EXPECT_TRUE(callbacks.empty());
    // Scripts are per name.
    EXPECT_EQ(bridge->invoke("platform", "channel"), "desktop");
    side->setScript("platform", {Mode::Answer, "qa"});
    EXPECT_EQ(bridge->invoke("platform", "channel"), "qa");
    // Drops the scripts for all names at once, so "platform" goes back from "qa" to its built-in
    // "desktop".
    side->clearScripts();
    EXPECT_EQ(bridge->invoke("platform", "channel"), "desktop");
}

TEST_F(PlatformSide, FeaturesCanBeAddedAndAPhonesJavaSideIsNotReplaced) {
    side->addFeature("iap", [](const DesktopPlatformSide::Request& r) {
        // A feature can reply twice: the returned text is the direct result of the call, and
        // later() queues a callback for the next frame. Here "order-1 receipt" gives "started" at
        // once and "paysuccess order-1 receipt" one frame afterwards.
        r.later("iap_callback", "paysuccess " + r.argument);
        return std::string("started");
    });
    std::string paid;
    bridge->addFunction("iap_callback", [&](std::string text) {
        paid = text;
        return std::string();
    });
    EXPECT_EQ(bridge->invoke("iap", "order-1 receipt"), "started");
    EXPECT_EQ(paid, "");
    frame();
    EXPECT_EQ(paid, "paysuccess order-1 receipt");

    // Stands for a phone's own side: it claims every name and answers each call with the same
    // text, so a reply from the desktop side would stand out.
    struct PhoneSide : fn::JavaSide {
        bool containsFunction(const std::string&) override { return true; }
        bool callLocalString(const std::string&, const std::string&, std::string& r) override {
            r = "phone";
            return true;
        }
    };
    // The bridge now holds this side in place of the desktop one, so the fixture's side pointer
    // must not be used from here on.
    bridge->setJavaSide(std::make_unique<PhoneSide>());
    EXPECT_EQ(DesktopPlatformSide::installUnlessJavaSide(), nullptr);
    EXPECT_EQ(bridge->invoke("platform", "channel"), "phone");
}

// The driver turns text commands into scripts on the installed side. Its replies begin with "ok"
// or "fail:", and values such as "false" or the count of opened addresses follow the "ok".
TEST_F(PlatformSide, TheDriverScriptsItByName) {
    HeadlessDriver driver;
    EXPECT_EQ(driver.execute("platform weixin answer wxdev-qa_1"), "ok");
    EXPECT_EQ(ask("weixin", "login x"), std::vector<std::string>{"weixinLoginSuccess wxdev-qa_1"});
    EXPECT_EQ(driver.execute("platform weixin silent"), "ok");
    EXPECT_TRUE(ask("weixin", "login x").empty());
    EXPECT_EQ(driver.execute("platform weixin fail"), "ok");
    EXPECT_EQ(driver.execute("call weixin checkInstalled"), "ok false");
    // Only the start of the reply is compared, which leaves the rest of the usage text free to
    // change. An unknown mode and an unknown name are both refused.
    EXPECT_EQ(driver.execute("platform weixin loudly").rfind("fail: usage", 0), 0u);
    EXPECT_EQ(driver.execute("platform nosuch answer").rfind("fail:", 0), 0u);
    EXPECT_EQ(driver.execute("platform opened"), "ok 0");
    bridge->invoke("openUrl", "http://127.0.0.1/notice");
    EXPECT_EQ(driver.execute("platform opened"), "ok 1 http://127.0.0.1/notice");
}

TEST(PlatformSideAtStartUp, TheApplicationInstallsItWhenNoJavaSideIsThere) {
    // There is no fixture here to prepare the paths, so the test sets a writable directory and the
    // resource root before the application starts.
    engine::FileUtils::getInstance()->setWritablePath(std::string(KEL_TEST_BINARY_DIR) +
                                                      "/platform-writable-" + std::to_string(getpid()) + "/");
    engine::FileUtils::getInstance()->setResourceRoot(KEL_RESOURCE_DIR);
    engine::Director::getInstance()->reset();
    auto* bridge = fn::FunctionFactory::getInstance();
    bridge->clear();
    bridge->setJavaSide(nullptr);
    {
        // The block ends the application's life before the bridge is cleared. The director is
        // reset inside it, so scenes are released while the application object still exists.
        AppDelegate app;
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        EXPECT_NE(DesktopPlatformSide::installed(), nullptr);
        EXPECT_EQ(bridge->invoke("platform", "channel"), "desktop");
        engine::Director::getInstance()->reset();
    }
    bridge->clear();
    bridge->setJavaSide(nullptr);
}
