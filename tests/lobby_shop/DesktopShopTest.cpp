// The desktop platform side's payments and advertisements: what each scripted mode reports, and when.
#include "ShopFixture.h"
#include "app/DesktopVideoAd.h"

using namespace shoptest;
using Mode = DesktopPlatformSide::Mode;

namespace {

// Collects what the platform side reports. Each callback name gets a recorder that appends "name
// text" to reports, so a test can compare both the channel and the words in one string. The
// recorders capture this, and the fixture's TearDown clears the bridge while the object still
// exists.
class DesktopShop : public ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        // Registered after the base SetUp, which clears the bridge. The name is captured by value
        // because the loop variable changes with each pass.
        for (const char* name : {"iap_callback", "weixin_callback", "videoad_callback"})
            fn::FunctionFactory::getInstance()->addFunction(name, [this, name](std::string text) {
                reports.push_back(std::string(name) + " " + text);
                return std::string();
            });
    }
    // Invokes `name` and returns what is reported in the next frames; nothing arrives inside the call.
    std::vector<std::string> ask(const std::string& name, const std::string& argument) {
        // Leftovers of an earlier call would otherwise be returned as this call's reports.
        reports.clear();
        fn::FunctionFactory::getInstance()->invoke(name, argument);
        EXPECT_TRUE(reports.empty()) << name << " reported inside the call";
        // Two frames are enough for a scripted payment report, but not for a video that runs its
        // full countdown.
        frames(2);
        return reports;
    }
    std::vector<std::string> reports;
};

}  // namespace

// Runs each scripted mode through the bridge and compares the complete list of reports, so a
// second or stray report fails as well as a missing one.
TEST_F(DesktopShop, PaymentsReportAsScripted) {
    struct Case {
        const char* name;
        Mode mode;
        const char* text;
        const char* argument;
        std::vector<std::string> expected;
    };
    // With an empty text, Answer reports "paysuccess" followed by the whole argument; a text
    // replaces the report entirely, even with another order number. Fail and Cancel name just the
    // order, so "KEL1 r1" becomes "payfail KEL1". The argument "cancel" is no order and gets no
    // report even in Answer mode.
    const Case cases[] = {
        {"iap", Mode::Answer, "", "KEL1 r1", {"iap_callback paysuccess KEL1 r1"}},
        {"iap", Mode::Answer, "paysuccess KEL2 other", "KEL1 r1", {"iap_callback paysuccess KEL2 other"}},
        {"iap", Mode::Fail, "", "KEL1 r1", {"iap_callback payfail KEL1"}},
        {"iap", Mode::Cancel, "", "KEL1 r1", {"iap_callback paycancel KEL1"}},
        {"iap", Mode::Silent, "", "KEL1 r1", {}},
        {"iap", Mode::Answer, "", "cancel", {}},
        {"weixinpay", Mode::Answer, "", "KEL3", {"weixin_callback weixinPaySuccess"}},
        {"weixinpay", Mode::Fail, "", "KEL3", {"weixin_callback weixinPayFault"}},
        {"weixinpay", Mode::Cancel, "", "KEL3", {"weixin_callback weixinPayCancel"}},
        {"videoad_desktop", Mode::Fail, "", "show video", {"videoad_callback videoPlayFault"}},
        {"videoad_desktop", Mode::Cancel, "", "show video", {"videoad_callback videoPlayClose"}},
    };
    for (const Case& c : cases) {
        // Set anew for each row, so a mode does not carry over from the row before.
        platform->setScript(c.name, {c.mode, c.text});
        EXPECT_EQ(ask(c.name, c.argument), c.expected) << c.name << " " << c.argument;
    }
    EXPECT_TRUE(fn::FunctionFactory::getInstance()->containsFunction("iap"));
    EXPECT_TRUE(fn::FunctionFactory::getInstance()->containsFunction("videoad_desktop"));
}

// Without a script the countdown starts at 5 and falls by one every 60 frames. The test runs 2 +
// 60 + 242 = 304 frames, just past the 300 that five seconds take, and only then is the success
// reported and the node gone.
TEST_F(DesktopShop, AVideoCountsDownAndReportsWhenWatched) {
    EXPECT_TRUE(ask("videoad_desktop", "show video").empty());
    auto* ad = dynamic_cast<DesktopVideoAd*>(find(DesktopVideoAd::kName));
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(labelText(ad, "desktopVideoAdCountdown"), "5 秒后可领取奖励");
    frames(60);
    EXPECT_EQ(labelText(ad, "desktopVideoAdCountdown"), "4 秒后可领取奖励");
    EXPECT_TRUE(reports.empty());
    frames(4 * 60 + 2);
    EXPECT_EQ(find(DesktopVideoAd::kName), nullptr);
    EXPECT_EQ(reports, std::vector<std::string>{"videoad_callback videoPlaySuccess"});
}

// Covers both ways of leaving early: the close button and the loss of the scene. Each must give
// exactly one report, since the shared list is compared whole.
TEST_F(DesktopShop, AClosedOrAbandonedVideoReportsOnceAsClosed) {
    platform->setScript("videoad_desktop", {Mode::Answer, "3"});
    ask("videoad_desktop", "show video");
    tap("desktopVideoAdClose");
    frames(2);
    EXPECT_EQ(reports, std::vector<std::string>{"videoad_callback videoPlayClose"});

    reports.clear();
    ask("videoad_desktop", "show video");
    // Nobody taps close here; the video goes with its scene and still has to report. The 180
    // frames that follow would show a late success or a second close.
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    frames(3 * 60);
    EXPECT_EQ(reports, std::vector<std::string>{"videoad_callback videoPlayClose"});
}
