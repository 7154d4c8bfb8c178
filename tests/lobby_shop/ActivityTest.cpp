// The activities: starting each kind, the completion replies, the named functions' lifetimes, the lucky
// wheel, and the weighted choice of an advertisement provider.
#include <cmath>
#include <cstdlib>

#include "ShopFixture.h"
#include "app/DesktopVideoAd.h"
#include "engine/ui/Button.h"
#include "lobby/activity/ActivityController.h"
#include "lobby/activity/TurntableController.h"

using namespace shoptest;
using kel::ActivityController;
using kel::KelManager;

namespace {

// The order matters, because start() takes a position and not an id: 0 is id 1, 1 is id 2, 2 is id
// 3 and 3 is id 5. The client kinds carry their action here, while the share and server kinds get
// theirs from the reply to a start request.
const char* kActivities = R"([
  {"id":1,"title":"官方网站","description":"访问官方网站领取200筹码","action":"innerbrowser","actionArg":"about:blank","actionType":"client"},
  {"id":2,"title":"分享得筹码","description":"分享给好友领取1000筹码","action":"","actionArg":"","actionType":"share"},
  {"id":3,"title":"看视频领筹码","description":"看一段视频领取500筹码","action":"videoad","actionArg":"","actionType":"client"},
  {"id":5,"title":"每日福利","description":"每天领取300筹码","action":"","actionArg":"","actionType":"server"}])";

// Opens the activity screen against scripted replies. One path per activity serves two steps: a
// GET starts it and a POST reports it complete. A start reply's score is added to the chips, while
// a completion reply's score replaces them.
class Activities : public ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        // Set before the screen is opened, since opening it fetches the list. A test that needs
        // other rows replaces this route before it calls openActivities().
        peer.route("GET", "/rest/GameService/activities", {200, kActivities});
        peer.route("POST", "/rest/GameService/activity/1", {200, R"({"score":200,"message":"领取成功"})"});
        peer.route("POST", "/rest/GameService/activity/3", {200, R"({"score":500,"message":""})"});
        peer.route("POST", "/rest/GameService/activity/5", {200, R"({"score":300})"});
        peer.route("GET", "/rest/GameService/activity/5",
                   {200, R"({"score":300,"action":"","actionArg":""})"});
        rapidjson::Document doc;
        // Gives the video activity one advertisement provider to draw, so the outcome does not
        // depend on chance.
        doc.Parse(R"([{"name":"videoad_desktop","type":3,"priority":2}])");
        KelManager::getInstance()->readAdTypes(doc);
    }
    // The rows come with a reply from the peer, so this waits until the first start button exists.
    // Null means the layout did not open or carries no such controller.
    ActivityController* openActivities() {
        engine::Node* root = open("layout/activity.kel");
        if (!root) return nullptr;
        auto* c = dynamic_cast<ActivityController*>(root->getComponent("ActivityController"));
        test::pumpUntil([&] { return !findAll("visit").empty(); });
        return c;
    }
    // The position counts the rows as listed. A position past the end throws from at(), which
    // fails the test.
    void start(size_t index) { tap(findAll("visit").at(index)); }
    // Counts every request to the activity's path, whatever its method. A server or share activity
    // that completes therefore gives 2, the GET and the POST, while a client activity gives 1, the
    // POST alone.
    size_t completions(int id) {
        return peer.requests("/rest/GameService/activity/" + std::to_string(id)).size();
    }
    // An empty result can mean no tip or a tip without text. Tests that need to tell them apart
    // look for tipRoot itself.
    std::string tip() {
        engine::Node* t = find("tipRoot");
        return t ? labelText(t, "msg") : std::string();
    }
};

}  // namespace

TEST_F(Activities, AClientActivityWithoutACallbackCompletesAtOnce) {
    ActivityController* screen = openActivities();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(labelText(find("activityDialog"), "title"), "官方网站");
    shot("activity");
    start(0);
    // "innerbrowser" is this screen's: the page opens over it; there is no "innerbrowser_callback".
    EXPECT_NE(find(find("activityDialog"), "browserDialog"), nullptr);
    // The number at the end tells whether a callback of that name is registered. With 0 nobody
    // would report the end of the action, so the activity completes at once; with 1, as for the
    // video, it waits.
    EXPECT_TRUE(logged("check action innerbrowser_callback 0"));
    EXPECT_EQ(screen->currentActivity(), nullptr) << "released when the completion is sent";
    // The reply's score is the player's new total, so the chips become exactly 200.
    ASSERT_TRUE(test::pumpUntil([&] { return KelManager::getInstance()->getUser()->score == 200; }));
    EXPECT_EQ(completions(1), 1u);
    ASSERT_TRUE(test::pumpUntil([&] { return tip() == "领取成功"; }));
}

TEST_F(Activities, AVideoActivityShowsAnAdvertisementAndCompletesWhenItWasWatched) {
    platform->setScript("videoad_desktop", {DesktopPlatformSide::Mode::Answer, "2"});
    ActivityController* screen = openActivities();
    start(2);
    EXPECT_TRUE(logged("show ad videoad_desktop show video"));
    // A registered callback makes the activity wait for the provider's report instead of
    // completing at the start.
    EXPECT_TRUE(logged("check action videoad_callback 1"));
    auto* ad = dynamic_cast<DesktopVideoAd*>(find(DesktopVideoAd::kName));
    ASSERT_NE(ad, nullptr);
    shot("videoad");
    EXPECT_NE(screen->currentActivity(), nullptr) << "waits for the video";
    tap(find("visit"));  // the video covers the list: nothing starts
    EXPECT_EQ(find("tipRoot"), nullptr);
    // Lets the video run to its end. Its node has to be gone before the completion is looked for.
    frames(130);
    EXPECT_EQ(find(DesktopVideoAd::kName), nullptr);
    // One request is the completion alone, as a client activity starts without asking the server.
    ASSERT_TRUE(test::pumpUntil([&] { return completions(3) == 1; }));
    EXPECT_EQ(screen->currentActivity(), nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return KelManager::getInstance()->getUser()->score == 500; }));
}

TEST_F(Activities, AClosedVideoCompletesNothing) {
    ActivityController* screen = openActivities();
    start(2);
    tap("desktopVideoAdClose");
    frames(2);
    // Closing the video releases the activity although nothing was earned, so that another one can
    // be started.
    EXPECT_EQ(screen->currentActivity(), nullptr);
    // A request that must not be sent cannot be waited for, so a wrong one is given time to arrive
    // before the count.
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(completions(3), 0u);
}

TEST_F(Activities, AServerActivityStartsWithARequestAndItsScoreIsAdded) {
    KelManager::getInstance()->getUser()->score = 1000;
    ActivityController* screen = openActivities();
    // The completion is answered late and without a score. The chips checked below can then come
    // only from the start reply, and the next start falls before the answer.
    peer.route("POST", "/rest/GameService/activity/5", {200, "{}", 300});
    start(3);
    ASSERT_TRUE(test::pumpUntil([&] { return completions(5) == 2; }));
    EXPECT_EQ(peer.requests("/rest/GameService/activity/5")[0].method, "GET");
    // The start reply's 300 is added to the 1000 the player had.
    EXPECT_EQ(KelManager::getInstance()->getUser()->score, 1300);
    EXPECT_EQ(screen->currentActivity(), nullptr);
    start(0);
    EXPECT_EQ(find("tipRoot"), nullptr) << "the next may start before the completion is answered";
}

TEST_F(Activities, StartRepliesAddOnlyAThirtyTwoBitScore) {
    // A negative score is taken off: 1000 - 100 = 900. 4294967296 is 2 to the power of 32 and does
    // not fit in 32 bits, so nothing is added, and the same goes for a score given as text or a
    // body that is not an object. The completion is sent in all four cases.
    struct Case {
        const char* reply;
        int64_t chips;
    };
    const Case cases[] = {{R"({"score":-100})", 900},
                          {R"({"score":4294967296})", 1000},
                          {R"({"score":"7"})", 1000},
                          {"[1]", 1000}};
    ActivityController* screen = openActivities();
    for (const Case& c : cases) {
        KelManager::getInstance()->getUser()->score = 1000;
        peer.route("GET", "/rest/GameService/activity/5", {200, c.reply});
        // A completion that fails leaves the chips alone, so they show the effect of the start
        // reply only.
        peer.route("POST", "/rest/GameService/activity/5", {404, ""});
        // Starts the count again, so that 2 below means this case's GET and POST.
        peer.clearRequests();
        start(3);
        ASSERT_TRUE(test::pumpUntil([&] { return completions(5) == 2; })) << c.reply;
        EXPECT_EQ(KelManager::getInstance()->getUser()->score, c.chips) << c.reply;
        // The next case can start only when the screen is free; on a busy screen the tap would
        // just bring up the tip.
        test::pumpUntil([&] { return screen->currentActivity() == nullptr; });
    }
}

TEST_F(Activities, AFailedStartReleasesTheActivityAndABusyScreenShowsTheTip) {
    // The delay keeps the first activity busy long enough for the second start to meet it.
    peer.route("GET", "/rest/GameService/activity/5", {500, "", 200});
    ActivityController* screen = openActivities();
    start(3);
    start(0);
    EXPECT_EQ(tip(), "请等待其他活动完成.");
    ASSERT_TRUE(test::pumpUntil([&] { return screen->currentActivity() == nullptr; }));
    EXPECT_EQ(message(), "");
    // The one request is the failed GET: without a successful start no completion is sent.
    EXPECT_EQ(completions(5), 1u);
}

TEST_F(Activities, CompletionReplies) {
    // The score replaces the chips, and a reply without one leaves 0. 4294967297 is 2 to the power
    // of 32 plus 1, and its low 32 bits give 1, unlike in a start reply, where such a score is
    // ignored. Only a JSON true in reload fetches the list again; the text "true" and the number 1
    // do not.
    struct Case {
        const char* reply;
        int64_t chips;
        bool refetch;
        const char* tip;
    };
    const Case cases[] = {
        {R"({"score":7000,"message":"","reload":true})", 7000, true, ""},
        {R"({"score":7000,"reload":"true"})", 7000, false, ""},
        {R"({"score":7000,"reload":1})", 7000, false, ""},
        {R"({"message":"明天再来"})", 0, false, "明天再来"},
        {R"({"score":4294967297})", 1, false, ""},
    };
    ActivityController* screen = openActivities();
    for (const Case& c : cases) {
        // 123 is none of the expected results, so a change away from it shows that the reply was
        // handled, even in the case that ends at 0.
        KelManager::getInstance()->getUser()->score = 123;
        peer.route("POST", "/rest/GameService/activity/1", {200, c.reply});
        // Also drops the list request made when the screen opened, so a request for the list
        // counted below is a refetch.
        peer.clearRequests();
        start(0);
        // Every start opens the page over the list again. It is taken away so that the next case
        // begins with the bare list.
        find("browserDialog")->removeFromParent();
        ASSERT_TRUE(test::pumpUntil([&] { return KelManager::getInstance()->getUser()->score != 123; }))
            << c.reply;
        // Leaves time for a refetch to reach the peer, or for a wrong one to show up.
        test::pumpFor(std::chrono::milliseconds(60));
        EXPECT_EQ(KelManager::getInstance()->getUser()->score, c.chips) << c.reply;
        EXPECT_EQ(peer.requests("/rest/GameService/activities").size(), c.refetch ? 1u : 0u) << c.reply;
        EXPECT_EQ(tip(), c.tip) << c.reply;
        // All tips go, as tip() would otherwise read an earlier case's text in the next one.
        while (engine::Node* t = find("tipRoot"))
            t->removeFromParent();
        ASSERT_EQ(screen->currentActivity(), nullptr);
    }
}

TEST_F(Activities, ShareAndPaymentReportsCompleteOnlyOnSuccess) {
    // Each report arrives through a named function, whatever kind of activity is waiting. The
    // three success reports complete it and the other three only release it. A weixinPaySuccess
    // report also empties the advertisement types, which a paysuccess through iap_exit does not.
    struct Case {
        const char* function;
        const char* report;
        bool completes;
        bool adTypesEmptied;
    };
    const Case cases[] = {
        {"weixin_callback", "weixinShareSuccess", true, false},
        {"weixin_callback", "weixinPaySuccess", true, true},
        {"weixin_callback", "weixinShareFault", false, false},
        {"iap_exit", "paysuccess KEL1 r1", true, false},
        {"iap_exit", "payfail", false, false},
        {"videoad_callback", "videoPlayClose", false, false},
    };
    ActivityController* screen = openActivities();
    peer.route("GET", "/rest/GameService/activity/2", {200, R"({"action":"share_only","actionArg":""})"});
    // Only the existence of this function matters: it makes the activity wait, so that the reports
    // in the table decide how it ends.
    fn::FunctionFactory::getInstance()->addFunction("share_only_callback",
                                                    [](std::string) { return std::string(); });
    for (const Case& c : cases) {
        // Filled again for every case, because a reported payment can have emptied the types in
        // the case before.
        rapidjson::Document doc;
        doc.Parse(R"([{"name":"videoad_desktop","type":3,"priority":2}])");
        KelManager::getInstance()->readAdTypes(doc);
        peer.route("POST", "/rest/GameService/activity/2", {200, "{}"});
        peer.clearRequests();
        start(1);
        ASSERT_TRUE(test::pumpUntil([&] { return logged("check action share_only_callback 1"); }));
        ASSERT_NE(screen->currentActivity(), nullptr) << c.report;
        fn::FunctionFactory::getInstance()->invoke(c.function, c.report);
        EXPECT_EQ(screen->currentActivity(), nullptr) << c.report;
        test::pumpFor(std::chrono::milliseconds(60));
        // 2 is the start and the completion, 1 is the start alone.
        EXPECT_EQ(completions(2), c.completes ? 2u : 1u) << c.report;
        EXPECT_EQ(KelManager::getInstance()->adTypes.empty(), c.adTypesEmptied) << c.report;
    }
}

TEST_F(Activities, TheLobbysBrowserFunctionComesBackWhenTheScreenClosesOverALobbyThatStays) {
    engine::Node* mainRoot = engine::Node::create();
    lobby->addChild(mainRoot);
    int mainCalls = 0;
    // Only the address of this variable is used, as the mark of who registered the function.
    const int mainOwner = 0;
    auto* bridge = fn::FunctionFactory::getInstance();
    // Takes the part of the lobby's own registration. The activity screen registers the same name
    // over it, and the counter shows which of the two an invocation reaches.
    bridge->addFunction(
        "innerbrowser", [&](std::string) { return std::to_string(++mainCalls); }, &mainOwner);

    engine::Node* root = kel::KelDirector::getInstance()->addNode(mainRoot, "layout/activity.kel", nullptr);
    ASSERT_NE(root, nullptr);
    bridge->invoke("innerbrowser", "about:blank");
    // The call went to the activity screen, which opened its own page, and the lobby's function
    // was not run.
    EXPECT_EQ(mainCalls, 0);
    EXPECT_NE(find(root, "browserDialog"), nullptr);
    // Only the activity screen goes while its parent stays, so the name must fall back to the
    // earlier owner.
    root->removeFromParent();
    frames(1);
    EXPECT_EQ(bridge->ownerOf("innerbrowser"), &mainOwner);
    bridge->invoke("innerbrowser", "about:blank");
    EXPECT_EQ(mainCalls, 1);

    // When the whole lobby goes, the lobby's registration does not come back.
    kel::KelDirector::getInstance()->addNode(mainRoot, "layout/activity.kel", nullptr);
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    frames(2);
    EXPECT_FALSE(bridge->containsFunction("innerbrowser"));
    EXPECT_FALSE(bridge->containsFunction("videoad_callback"));
    // The wheel's function does not belong to the screen that registered it and outlives it. The
    // next test depends on this.
    EXPECT_TRUE(bridge->containsFunction("zhuanpan"));
}

TEST_F(Activities, TheLuckyWheelReplacesTheLobbyAlsoAfterTheScreenHasGone) {
    openActivities();
    find("activityDialog")->removeFromParent();
    // Lets the removal of the screen finish, so that the call below meets a registration whose
    // screen is gone.
    frames(1);
    fn::FunctionFactory::getInstance()->invoke("zhuanpan", "4");
    EXPECT_TRUE(logged("zhuanpan args == 4"));
    // The scene is replaced when the next frame runs, so the running scene can be read only after
    // it.
    frames(1);
    engine::Scene* scene = running();
    ASSERT_NE(scene, lobby);
    EXPECT_EQ(scene->getName(), "turntableScene");
    ASSERT_NE(scene->getUserData(), nullptr);
    // The new scene carries the activity's id as a string in its user data, and the wheel's
    // controller takes its activity from there.
    EXPECT_EQ(*static_cast<std::string*>(scene->getUserData()), "4");
    EXPECT_TRUE(logged("turntable activity 4"));
}

// The wheel's prize is the server's: the wheel lands on the segment named, then the chips and the message
// come; a spin already taken today does not turn.
TEST_F(Activities, TheWheelLandsOnTheServersPrizeThenPaysAndSaysSo) {
    peer.route("POST", "/rest/GameService/activity/4",
               {200, R"({"score":5500,"message":"恭喜获得1000筹码","reload":true,"prize":1,"value":1000})"});
    int refreshed = 0;
    engine::NotificationCenter::getInstance()->addObserver(
        this, [&](engine::Ref*) { ++refreshed; }, "refreshData");
    // These tests open no activity screen, which would otherwise register the function, so it is
    // registered by hand.
    fn::FunctionFactory::getInstance()->addFunction("zhuanpan", &ActivityController::showTurntable);
    fn::FunctionFactory::getInstance()->invoke("zhuanpan", "4");
    frames(2);
    auto* wheelScreen = dynamic_cast<kel::TurntableController*>(running()->getComponent("TurntableController"));
    ASSERT_NE(wheelScreen, nullptr);
    tap("spin");
    // The second tap comes while the first spin is under way and must not send another request.
    tap("spin");
    ASSERT_TRUE(waitRequests("/rest/GameService/activity/4", 1));
    // The wheel starts to turn only when the reply has named the prize, so a rotation other than 0
    // means that the reply is in and the payment is still held back.
    ASSERT_TRUE(test::pumpUntil([&] { return find("wheel")->getRotation() != 0.0f; }));
    EXPECT_EQ(KelManager::getInstance()->getUser()->score, 0) << "nothing paid while the wheel turns";
    EXPECT_EQ(find("tipRoot"), nullptr);
    // The whole spin at 60 frames a second, with five frames to spare for the landing and what
    // follows it.
    frames(int(kel::TurntableController::kSpinSeconds * 60) + 5);
    EXPECT_FLOAT_EQ(find("wheel")->getRotation(), kel::TurntableController::landingAngle(1, 6));
    // A segment is 45 degrees wide, and segment 1 comes under the pointer at 360 - 45 = 315. With
    // the six full turns in front that makes 2475.
    EXPECT_FLOAT_EQ(std::fmod(find("wheel")->getRotation(), 360.0f), 315.0f) << "segment 1 under the pointer";
    EXPECT_EQ(KelManager::getInstance()->getUser()->score, 5500);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(tip(), "恭喜获得1000筹码");
    EXPECT_EQ(peer.requests("/rest/GameService/activity/4").size(), 1u) << "one spin, one request";
    shot("turntable");

    // This reply names no prize, which leaves the wheel standing. The message is then shown
    // without waiting for a spin.
    peer.route("POST", "/rest/GameService/activity/4",
               {200, R"({"score":5500,"message":"今天已经领取过了","reload":false})"});
    // The wheel still stands where the first spin left it, so the check compares with that angle
    // and not with 0.
    float before = find("wheel")->getRotation();
    tap("spin");
    ASSERT_TRUE(test::pumpUntil([&] { return tip() == "今天已经领取过了"; }));
    EXPECT_FLOAT_EQ(find("wheel")->getRotation(), before);
    EXPECT_FALSE(wheelScreen->isSpinning());
}

TEST_F(Activities, TheWheelOpenedWithoutItsActivityAsksNothing) {
    fn::FunctionFactory::getInstance()->addFunction("zhuanpan", &ActivityController::showTurntable);
    // The argument is not an activity number, so the wheel screen opens without knowing which
    // activity to ask for.
    fn::FunctionFactory::getInstance()->invoke("zhuanpan", "wheel");
    frames(2);
    tap("spin");
    frames(2);
    EXPECT_EQ(tip(), kel::TurntableController::kUnavailable);
    // Counts requests to all paths, which works because no other screen that fetches data is
    // opened in this test.
    EXPECT_EQ(peer.requestCount(), 0u);
    // The angle is the full turns plus the way back to the segment: 2 x 360 for segment 0, 360 - 3
    // x 45 = 225 for segment 3 without a turn, and 360 + 45 = 405 for segment 7 with one. Segment
    // 0 adds nothing, not another 360.
    EXPECT_FLOAT_EQ(kel::TurntableController::landingAngle(0, 2), 720.0f);
    EXPECT_FLOAT_EQ(kel::TurntableController::landingAngle(3, 0), 225.0f);
    EXPECT_FLOAT_EQ(kel::TurntableController::landingAngle(7, 1), 405.0f);
}

// A wheel activity started from the list is completed by the wheel, not at once before the spin.
TEST_F(Activities, TheWheelsActivityWaitsForTheSpin) {
    peer.route("GET", "/rest/GameService/activities",
               {200, R"([{"id":4,"title":"幸运转盘","description":"每天转一次","action":"","actionArg":"",
                          "actionType":"zhuanpan"}])"});
    // The list row has no action of its own. This reply names the wheel and passes the activity's
    // id as its argument.
    peer.route("GET", "/rest/GameService/activity/4", {200, R"({"score":0,"action":"zhuanpan","actionArg":"4"})"});
    openActivities();
    start(0);
    ASSERT_TRUE(test::pumpUntil([&] { return running()->getName() == "turntableScene"; }));
    EXPECT_TRUE(logged("check action zhuanpan_callback 1"));
    // Time for a completion sent too early to reach the peer before the requests are counted.
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(peer.requests("/rest/GameService/activity/4").size(), 1u) << "only the start, no completion";
    EXPECT_EQ(peer.requests("/rest/GameService/activity/4").at(0).method, "GET");
}

// Done today: the row says so and cannot be started again.
TEST_F(Activities, ARowDoneTodaySaysSo) {
    peer.route("GET", "/rest/GameService/activities",
               {200, R"([{"id":1,"title":"官方网站","description":"x","action":"innerbrowser","actionArg":"about:blank",
                          "actionType":"client","done":true},
                         {"id":5,"title":"每日福利","description":"y","action":"","actionArg":"","actionType":"server",
                          "done":false}])"});
    openActivities();
    // Both rows are listed: a finished activity is disabled, not left out, so positions still
    // match the reply.
    auto visits = findAll("visit");
    ASSERT_EQ(visits.size(), 2u);
    auto* done = dynamic_cast<engine::ui::Button*>(visits[0]);
    EXPECT_FALSE(done->isEnabled());
    EXPECT_EQ(done->getTitleText(), "已完成");
    EXPECT_TRUE(dynamic_cast<engine::ui::Button*>(visits[1])->isEnabled());
    // The tap on the disabled button must be without effect, not just look that way.
    tap(visits[0]);
    frames(1);
    EXPECT_EQ(completions(1), 0u);
}

// Advertisement providers: a draw weighted by their priorities, among those the bridge knows.
class Ads : public ShopFixture {};

TEST_F(Ads, ProvidersArePickedInProportionToTheirPriorities) {
    rapidjson::Document doc;
    // Only adA and adB can be drawn: adZero has no weight, adOther is of another type, and
    // adMissing is not registered below. The weight of a provider that is not registered stays out
    // of the sum, which is 1 + 3 = 4 and not 6.
    doc.Parse(R"([{"name":"adA","type":3,"priority":1},{"name":"adB","type":3,"priority":3},
                  {"name":"adZero","type":3,"priority":0},{"name":"adOther","type":2,"priority":5},
                  {"name":"adMissing","type":3,"priority":2}])");
    auto* data = KelManager::getInstance();
    data->readAdTypes(doc);
    std::map<std::string, int> shown;
    std::vector<std::string> texts;
    auto* bridge = fn::FunctionFactory::getInstance();
    // adMissing is left out on purpose, so that the bridge does not know it.
    for (const char* name : {"adA", "adB", "adZero", "adOther"})
        bridge->addFunction(name, [&shown, &texts, name](std::string text) {
            ++shown[name];
            texts.push_back(text);
            return std::string();
        });
    const int rounds = 400;
    // The fixed seed makes the draws repeatable, so they can be worked out again below.
    srand48(20261224);
    for (int i = 0; i < rounds; ++i)
        data->showAd(3, "show video");
    // The same generator decides where in the sum of priorities (A 1, B 3) the draw falls.
    srand48(20261224);
    // Replays the draws from the same seed. Remainder 0 of 4 falls to adA and 1 to 3 to adB. The
    // exact match holds only while showAd() takes one lrand48() per call and goes through the
    // providers in list order.
    int expectedA = 0;
    for (int i = 0; i < rounds; ++i)
        expectedA += lrand48() % 4 == 0;
    EXPECT_EQ(shown["adA"], expectedA);
    EXPECT_EQ(shown["adB"], rounds - expectedA);
    EXPECT_GT(shown["adB"], 2 * shown["adA"]);
    EXPECT_EQ(shown.count("adZero") + shown.count("adOther"), 0u);
    // The bridge is asked anew on every call, so the unknown provider is logged once per round.
    EXPECT_EQ(countLogged("not support ad type adMissing "), size_t(rounds));
    EXPECT_EQ(texts.front(), "show video");
}

TEST_F(Ads, WithoutAnyKnownProviderNothingIsShown) {
    rapidjson::Document doc;
    doc.Parse(R"([{"name":"adMissing","type":3,"priority":1}])");
    KelManager::getInstance()->readAdTypes(doc);
    KelManager::getInstance()->showAd(3, "show video");
    EXPECT_TRUE(logged("not support ad type adMissing "));
    // The first line names the one provider that is unknown, the second says that none was left to
    // draw from.
    EXPECT_TRUE(logged("not support ad types "));
    // A priority far beyond any other is drawn as itself: no list of chances, no cap.
    doc.Parse(R"([{"name":"adHuge","type":3,"priority":2000000000}])");
    KelManager::getInstance()->readAdTypes(doc);
    KelManager::getInstance()->showAd(3, "show video");
    // Logged once although the priority is two billion: a provider is looked at once per call, not
    // once for each unit of its priority.
    EXPECT_EQ(countLogged("not support ad type adHuge "), 1u);
}

TEST_F(Ads, PrioritiesAboveAThousandKeepTheirWeight) {
    rapidjson::Document doc;
    // The weights of type 3 add up to 6000. Those of type 4 add up to 2147483648, one more than a
    // signed 32-bit number can hold, so that sum needs a wider type.
    doc.Parse(R"([{"name":"adBig","type":3,"priority":5000},{"name":"adSmall","type":3,"priority":1000},
                  {"name":"adMax","type":4,"priority":2147483647},{"name":"adOne","type":4,"priority":1}])");
    auto* data = KelManager::getInstance();
    data->readAdTypes(doc);
    std::map<std::string, int> shown;
    auto* bridge = fn::FunctionFactory::getInstance();
    for (const char* name : {"adBig", "adSmall", "adMax", "adOne"})
        bridge->addFunction(name, [&shown, name](std::string) {
            ++shown[name];
            return std::string();
        });
    srand48(77);
    const int rounds = 6000;
    for (int i = 0; i < rounds; ++i)
        data->showAd(3, "show video");
    // 5 to 1: about 5000 against 1000; a cap at 1000 would make them equal.
    EXPECT_GT(shown["adBig"], 4 * shown["adSmall"]);
    EXPECT_LT(shown["adBig"], 6 * shown["adSmall"]);
    // Every call shows exactly one provider.
    EXPECT_EQ(shown["adBig"] + shown["adSmall"], rounds);
    // The largest priority against 1: a sum beyond 31 bits is still drawn over its whole range.
    for (int i = 0; i < 200; ++i)
        data->showAd(4, "show video");
    // adOne has one chance in 2147483648 per draw, and the fixed seed keeps the result the same
    // from run to run.
    EXPECT_EQ(shown["adMax"], 200);
}
