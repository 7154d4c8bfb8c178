/*
 * Covers the main lobby screen: loading the game data, the side panel in its notice and rank
 * modes, the scrolling notice line, the dialogs due on a visit, logging out, and the functions the
 * screen offers through the bridge. The show_rank setting chooses the panel's mode and has to be
 * stored before show(). Most tests route the data reply, show the layout, let the request settle
 * and then read the rows. Requests are counted over the whole test, so the numbers given to
 * settle() rise with each expected one.
 */
#include "engine/scene/Sprite.h"
#include "engine/ui/ListView.h"
#include "lobby/main/MainController.h"
#include "tests/lobby_main/LobbyFixture.h"

using namespace lobbytest;

namespace {

// One set of data serves both modes: five ranks, so that rows with and without a crown exist, and
// two type 1 notices of which only the second has an action. With giftDay 0 no gift dialog covers
// the screen.
const char* kRankData = R"({"zones":[],"scoreRank":[["a","Ann",5000],["b","",4000],["c","Cid",3000],
    ["d","Dan",2000],["e","Eve",1000]],
    "notices":[{"id":1,"type":1,"content":"欢迎来到德州扑克"},{"id":2,"type":1,"content":"每日登录送筹码",
    "action":"innerbrowser","actionArg":"http://example.com/a"}],"giftDay":0})";

class MainScreenTest : public LobbyFixture {
  protected:
    // Gives null when the main scene is not shown, so a caller that needs the controller checks it
    // first.
    kel::MainController* controller() {
        Node* root = find("mainScene");
        return root ? dynamic_cast<kel::MainController*>(root->getComponent("MainController")) : nullptr;
    }
    ui::ListView* rankList() { return get<ui::ListView>("rankList"); }
    // A row without the label still adds an entry, so an index in the result is also the row's
    // index.
    std::vector<std::string> rowTexts(const std::string& label) {
        std::vector<std::string> out;
        for (Node* row : rankList()->getItems()) {
            auto* l = dynamic_cast<Label*>(find(row, label));
            out.push_back(l ? l->getString() : "");
        }
        return out;
    }
    // Counts both data paths, so a repeated load is noticed whichever of the two it takes.
    size_t gameDataRequests() {
        size_t n = 0;
        for (const auto& r : peer.requests())
            if (r.path == "/rest/GameService/data" || r.path == "/rest/GameService/dailydata") ++n;
        return n;
    }
};

}  // namespace

TEST_F(MainScreenTest, GameDataOnceADayThenTheDailyPathIsNotAskedTheSameDay) {
    peer.route("GET", "/rest/GameService/data", {200, kRankData});
    show("layout/main.kel");
    EXPECT_TRUE(find("waitLayer")->isVisible());
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(peer.requests().at(0).query, "");  // "show_rank" is false: no rank list asked
    // The wait layer is checked after 12 more frames, which gives it engine time to go away once
    // the reply is in.
    step(0.2f);
    EXPECT_FALSE(find("waitLayer")->isVisible());
    EXPECT_FALSE(find("rankNode")->isVisible());
    EXPECT_TRUE(find("noticeNode")->isVisible());
    shot("main_notices");

    // Back to the main screen the same day: no request, the data is shown at once.
    show("layout/zone.kel");
    show("layout/main.kel");
    EXPECT_FALSE(find("waitLayer")->isVisible());
    EXPECT_EQ(rankList()->getItems().size(), 2u);
    // Leaves 100 ms for an unwanted request to reach the peer before the count is taken.
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(gameDataRequests(), 1u);
}

TEST_F(MainScreenTest, FailedGameDataKeepsWaitingAndTheNextVisitAsksAgain) {
    peer.route("GET", "/rest/GameService/data", {500, ""});
    show("layout/main.kel");
    ASSERT_TRUE(settle(1));
    step(0.5f);
    // A failed load does not lift the wait layer, so the player cannot go on without zones and
    // notices.
    EXPECT_TRUE(find("waitLayer")->isVisible());
    peer.route("GET", "/rest/GameService/data", {200, kRankData});
    show("layout/main.kel");
    // Two, because the failed request counts as well.
    ASSERT_TRUE(settle(2));
    step(0.2f);
    EXPECT_FALSE(find("waitLayer")->isVisible());
}

TEST_F(MainScreenTest, NoticeModeRowsLinkToTheirFunctionAndNoLineScrolls) {
    std::vector<std::string> opened;
    peer.route("GET", "/rest/GameService/data", {200, kRankData});
    show("layout/main.kel");
    // Added after show() on purpose: the screen registers its own innerbrowser function on
    // entering and would replace one added earlier.
    fn::FunctionFactory::getInstance()->addFunction("innerbrowser", [&](std::string url) {
        opened.push_back(url);
        return std::string();
    });
    ASSERT_TRUE(settle(1));
    // Only the notice with an action gets the suffix that invites a tap.
    EXPECT_EQ(rowTexts("content"), (std::vector<std::string>{"欢迎来到德州扑克", "每日登录送筹码→点击查看"}));
    auto items = rankList()->getItems();
    auto* plain = dynamic_cast<ui::Widget*>(find(items[0], "btn"));
    auto* linked = dynamic_cast<ui::Widget*>(find(items[1], "btn"));
    // A notice without an action has nothing to open, so its button takes no taps.
    EXPECT_FALSE(plain->isEnabled());
    EXPECT_EQ(dynamic_cast<Label*>(find(items[1], "content"))->getOpacity(), 200);
    float rowHeight = items[1]->getContentSize().height;
    // The row follows its text with 20 points to spare, so a notice that wraps makes a taller row.
    EXPECT_FLOAT_EQ(rowHeight, dynamic_cast<Label*>(find(items[1], "content"))->getContentSize().height + 20);
    // The button covers the row by scaling, so its content size has to be multiplied by the scale
    // before comparing.
    EXPECT_FLOAT_EQ(linked->getContentSize().height * linked->getScaleY(), rowHeight);
    tap(linked);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.com/a"}));
    int32_t before = controller()->getScrollX();
    // In rank mode this second would move the line by 20 points.
    step(1);
    EXPECT_EQ(controller()->getScrollX(), before);
}

TEST_F(MainScreenTest, NoticeModeWithoutNoticesShowsAnEmptyList) {
    // The reply has no notices key at all, so there is no type 1 list to read, which must give no
    // rows rather than an error.
    peer.route("GET", "/rest/GameService/data", {200, R"({"zones":[]})"});
    show("layout/main.kel");
    ASSERT_TRUE(settle(1));
    EXPECT_TRUE(rankList()->getItems().empty());
}

TEST_F(MainScreenTest, RankModeShowsCrownsOnTheFirstThreeAndTabsLoadTheirList) {
    UserDefault::getInstance()->setBoolForKey("show_rank", true);
    peer.route("GET", "/rest/GameService/data", {200, kRankData});
    peer.route("GET", "/rest/GameService/score_rank", {200, R"([["x","Wei",77],["y","Lin",66]])"});
    show("layout/main.kel");
    ASSERT_TRUE(settle(1));
    // The first tab's list comes with the game data, so opening in rank mode takes one request,
    // not two.
    EXPECT_EQ(peer.requests().at(0).query, "scoreRank=1");
    EXPECT_TRUE(find("rankNode")->isVisible());
    EXPECT_FALSE(find("noticeNode")->isVisible());
    EXPECT_EQ(rowTexts("rankNum"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(rowTexts("nameLabel"), (std::vector<std::string>{"Ann", "未知", "Cid", "Dan", "Eve"}));
    EXPECT_EQ(rowTexts("scoreLabel")[0], "5000");
    auto items = rankList()->getItems();
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(find(items[i], "rankTop")->isVisible(), i < 3) << "row " << i;
    // The tab shown is the disabled one, so the enabled states tell which tab is selected.
    EXPECT_FALSE(get<ui::Widget>("rank1")->isEnabled());
    step(0.2f);
    shot("main_ranks");

    tap("rank2");
    EXPECT_TRUE(get<ui::Widget>("rank1")->isEnabled());
    EXPECT_FALSE(get<ui::Widget>("rank2")->isEnabled());
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(peer.requests().at(1).queryParams.at("type"), "week");
    EXPECT_EQ(rowTexts("nameLabel"), (std::vector<std::string>{"Wei", "Lin"}));

    // A failed rank request leaves the list shown.
    peer.route("GET", "/rest/GameService/score_rank", {500, ""});
    // The tab changes although its request fails, which is why the rows still hold the week's
    // names below.
    tap("rank3");
    ASSERT_TRUE(settle(3));
    EXPECT_EQ(peer.requests().at(2).queryParams.at("type"), "total");
    EXPECT_EQ(rowTexts("nameLabel"), (std::vector<std::string>{"Wei", "Lin"}));
}

// An empty list says so; the shown tab is asked again when the player's chips change, not otherwise.
TEST_F(MainScreenTest, EmptyRankSaysSoAndTheShownTabFollowsTheChips) {
    UserDefault::getInstance()->setBoolForKey("show_rank", true);
    peer.route("GET", "/rest/GameService/data", {200, R"({"zones":[],"scoreRank":[]})"});
    peer.route("GET", "/rest/GameService/score_rank", {200, "[]"});
    show("layout/main.kel");
    ASSERT_TRUE(settle(1));
    EXPECT_TRUE(rankList()->getItems().empty());
    ASSERT_NE(find("rankEmpty"), nullptr);
    EXPECT_TRUE(find("rankEmpty")->isVisible());
    EXPECT_EQ(text("rankEmpty"), "暂无排名");

    tap("rank2");
    ASSERT_TRUE(settle(2));
    EXPECT_TRUE(find("rankEmpty")->isVisible()) << "an empty week says so too";
    // The score has not changed since the last look, so this refresh must not reach the server.
    // The 80 ms below give a wrong request time to show up.
    NotificationCenter::getInstance()->postNotification("refreshData");
    test::pumpFor(std::chrono::milliseconds(80));
    EXPECT_EQ(peer.requests().size(), 2u) << "same chips: nothing asked";

    peer.route("GET", "/rest/GameService/score_rank", {200, R"([["1","新手",500]])"});
    // Now the chips differ. The request must ask for the week, the tab chosen above, and not for
    // the first tab.
    kel::KelManager::getInstance()->getUser()->score += 500;
    NotificationCenter::getInstance()->postNotification("refreshData");
    ASSERT_TRUE(settle(3));
    EXPECT_EQ(peer.requests().at(2).queryParams.at("type"), "week") << "the tab shown";
    EXPECT_EQ(rowTexts("nameLabel"), (std::vector<std::string>{"新手"}));
    EXPECT_FALSE(find("rankEmpty")->isVisible());
}

TEST_F(MainScreenTest, ARankTabsReplyThatANewerTapSupersededIsDropped) {
    UserDefault::getInstance()->setBoolForKey("show_rank", true);
    peer.route("GET", "/rest/GameService/data", {200, kRankData});
    // The week list answers late, the total list at once: the server's order is not the taps' order.
    peer.route("GET", "/rest/GameService/score_rank", [](const test::RecordedRequest& r) {
        // At 400 ms the week's reply comes in well after the total's, although it was asked for
        // first.
        if (r.queryParams.at("type") == "week") return test::Reply(200, R"([["w","WeekRow",1]])", 400);
        return test::Reply(200, R"([["t","TotalRow",2]])");
    });
    show("layout/main.kel");
    ASSERT_TRUE(settle(1));
    tap("rank2");
    tap("rank3");
    // Three requests: the game data, the week list and the total list.
    ASSERT_TRUE(peer.waitForRequests(3));
    // This line proves that the late reply has arrived; without the wait the rows would look right
    // simply because it was still on its way.
    ASSERT_TRUE(test::pumpUntil([&] { return hasLog("rank list: a superseded reply is dropped"); }));
    test::pumpFor(std::chrono::milliseconds(80));
    EXPECT_FALSE(get<ui::Widget>("rank3")->isEnabled());
    EXPECT_EQ(rowTexts("nameLabel"), (std::vector<std::string>{"TotalRow"}));
}

TEST_F(MainScreenTest, NoticeLineMovesOnePointPerTwentiethAndReentersFromTheRight) {
    UserDefault::getInstance()->setBoolForKey("show_rank", true);
    peer.route("GET", "/rest/GameService/data", {200, kRankData});
    show("layout/main.kel");
    ASSERT_TRUE(settle(1));
    auto* label = get<Label>("noticeLabel");
    // Each notice is followed by three spaces, the last one too, and in the scrolling line the
    // action adds no suffix.
    EXPECT_EQ(label->getString(), "欢迎来到德州扑克   每日登录送筹码   ");
    int32_t start = controller()->getScrollX();
    // One second holds 20 ticks of 0.05 s at one point each.
    step(1);
    EXPECT_EQ(controller()->getScrollX(), start - 20);
    EXPECT_FLOAT_EQ(label->getPosition().x, static_cast<float>(start - 20));
    EXPECT_FLOAT_EQ(label->getPosition().y, 40);
    // Past its own width to the left, the text comes back at the board's right edge.
    float width = label->getContentSize().width;
    // The ticks needed to get one point past the width. With a width of 300 and scrollX at -100
    // that is 300 + 1 - 100 = 201, which ends at -301.
    int ticks = static_cast<int>(width) + 1 - (-controller()->getScrollX());
    // One tick more than computed, so that the jump to the right edge has taken place. The 2
    // points allowed below cover the steps made after it.
    step(ticks * 0.05f + 0.05f);
    EXPECT_GE(controller()->getScrollX(),
              static_cast<int32_t>(find("noticeBoard")->getContentSize().width) - 2);
}

TEST_F(MainScreenTest, GiftFirstAndAtOnceThenImportantThenTipOneAVisit) {
    // Type 2 is the important notice, which opens noticeDialog; type 3 is the tip, which opens
    // messageDialog.
    readData(R"({"notices":[{"id":5,"type":2,"content":"维护公告"},{"id":7,"type":3,"content":"小提示"}]})");
    kel::KelManager* data = kel::KelManager::getInstance();
    data->lastDataDay = 0;
    // A giftDay other than 0 makes a gift due.
    data->giftDay = 2;
    data->getUser()->score = 1234;
    // The cached day may differ from today's; let the data request answer in any case.
    peer.route("GET", "/rest/GameService/dailydata", {200, R"({"notices":[],"dailyGifts":[],"giftDay":2})"});
    // Enters the screen anew, waits in real time for the data reply, then runs 12 frames so that a
    // dialog due can open.
    auto visit = [&] {
        show("layout/main.kel");
        test::pumpFor(std::chrono::milliseconds(150));
        step(0.2f);
    };
    // The day's first visit opens with the gift, in the lobby's first frames: no tap gets there first.
    show("layout/main.kel");
    test::pumpUntil([&] { return find("stub_dailygift") != nullptr; });
    EXPECT_NE(find("stub_dailygift"), nullptr);
    step(0.2f);
    // Only one dialog opens a visit, so the notice and the tip wait behind the gift.
    EXPECT_EQ(find("noticeDialog"), nullptr);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("lastScore", 0), 1234);
    data->giftDay = 0;  // collected
    visit();
    EXPECT_NE(find("noticeDialog"), nullptr);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(find("stub_dailygift"), nullptr);
    shot("main_notice_dialog");
    // The tap is aimed at the button's centre but goes through the dispatcher, so it tests that
    // the dialog above really swallows it.
    tap("zoneType1");  // under the notice: the notice takes the touch
    step(0.5f);
    EXPECT_EQ(find("zoneScene"), nullptr);
    // Notice 5 has been seen by now, so this visit moves on to the tip.
    visit();
    EXPECT_EQ(find("noticeDialog"), nullptr);
    EXPECT_EQ(messages(), (std::vector<std::string>{"小提示"}));

    // A new important notice is shown once; no gift is due.
    data->notices[2]->front()->id = 6;
    visit();
    EXPECT_NE(find("noticeDialog"), nullptr);
    visit();
    EXPECT_EQ(find("noticeDialog"), nullptr);
    EXPECT_EQ(find("stub_dailygift"), nullptr);
}

TEST_F(MainScreenTest, TipNoticeWithoutImportantListShowsOnTheFirstVisit) {
    // Only type 3 is loaded, so the manager has no type 2 list; the tip must neither wait for one
    // nor depend on it.
    readData(R"({"notices":[{"id":9,"type":3,"content":"只有提示"}]})");
    kel::KelManager::getInstance()->lastDataDay = 0;
    peer.route("GET", "/rest/GameService/dailydata", {200, R"({"notices":[]})"});
    show("layout/main.kel");
    test::pumpFor(std::chrono::milliseconds(150));
    step(0.2f);
    EXPECT_EQ(messages(), (std::vector<std::string>{"只有提示"}));
}

TEST_F(MainScreenTest, ExitAsksThenLogsOutAndShowsLoginWhateverTheServerSays) {
    peer.route("GET", "/rest/GameService/data", {200, kRankData});
    // Logging out must not depend on the server's consent, so its answer here is a failure.
    peer.route("POST", "/rest/UserService/logout", {500, ""});
    show("layout/main.kel");
    ASSERT_TRUE(settle(1));
    tap("exitButton");
    EXPECT_EQ(text("msg"), "确定退出游戏？");
    shot("main_exit_confirm");
    tap("cancel");
    EXPECT_EQ(find("confirmDialog"), nullptr);
    tap("exitButton");
    // A paused director would keep the login scene from appearing, so confirming has to resume it
    // first.
    Director::getInstance()->pause();
    tap("ok");
    EXPECT_FALSE(Director::getInstance()->isPaused());
    ASSERT_TRUE(test::pumpUntil([&] { return find("stub_login") != nullptr; }));
    // Exactly one request: cancelling the first dialog sent none.
    EXPECT_EQ(peer.requests("/rest/UserService/logout").size(), 1u);
}

TEST_F(MainScreenTest, AnInvitationOnAColdStartJoinsOnceTheGameDataIsIn) {
    // The game data is slow; the room would answer at once.
    peer.route("GET", "/rest/GameService/data",
               {200, R"({"zones":[{"id":9,"type":3,"mode":1,"address":"ws://friend/9"}],"giftDay":0})", 300});
    peer.route("POST", "/rest/GameService/room/1024", {200, R"({"id":1024,"zoneId":9})"});
    // The call is stored before any screen has registered joinRoom and is carried out once the
    // main screen offers it.
    fn::FunctionFactory::getInstance()->invokeDelay("joinRoom", "1024");
    show("layout/main.kel");
    EXPECT_TRUE(hasLog("joinRoom 1024 waits for the game data"));
    // The room's zone 9 is known only from the game data, so asking for the room now could not
    // lead to a table.
    EXPECT_TRUE(peer.requests("/rest/GameService/room/1024").empty());
    ASSERT_TRUE(waitLog("onStartGame,roomid == 1024 address == ws://friend/9"));
    // A join tried too early would have ended in the failure tip.
    EXPECT_TRUE(tips().empty());
}

TEST_F(MainScreenTest, BrowserAndDelayedJoinRoomThroughTheBridge) {
    peer.route("GET", "/rest/GameService/data", {200, kRankData});
    peer.route("POST", "/rest/GameService/room/77", {500, ""});
    auto* bridge = fn::FunctionFactory::getInstance();
    bridge->invokeDelay("joinRoom", "77");  // opened from an invitation before the lobby is up
    show("layout/main.kel");
    ASSERT_TRUE(test::pumpUntil([&] { return peer.requests("/rest/GameService/room/77").size() == 1; }));
    test::pumpFor(std::chrono::milliseconds(80));
    // Exactly one tip also shows that the stored call ran once and was not repeated.
    EXPECT_EQ(tips(), (std::vector<std::string>{"抱歉！加入房间失败"}));

    bridge->invoke("innerbrowser", "http://example.com/news");
    EXPECT_NE(find("stub_browser"), nullptr);
    EXPECT_TRUE(hasLog("show browser http://example.com/news"));

    // A newer screen's registrations survive the older screen leaving.
    Node* older = find("mainScene");
    Node* newer = kel::KelDirector::getInstance()->addNode(running(), "layout/main.kel", nullptr);
    ASSERT_NE(newer, nullptr);
    frames(1);
    const void* newOwner = bridge->ownerOf("joinRoom");
    // The newer screen has taken over the name, so the older one no longer owns it and must not
    // remove it when leaving.
    EXPECT_NE(newOwner, older->getComponent("MainController"));
    show("layout/zone.kel");
    // Replacing the scene takes both screens away, and with them the functions they had
    // registered.
    EXPECT_FALSE(bridge->containsFunction("joinRoom"));
    EXPECT_FALSE(bridge->containsFunction("innerbrowser"));
}

TEST_F(MainScreenTest, RankAvatarReachesItsRowButNotARemovedOne) {
    // A picture from the resources serves as the downloaded avatar, so the bytes are a real image
    // that can be decoded.
    std::string png = fileText(std::string(KEL_RESOURCE_DIR) + "/main_resources/images/dialog/check_bg.png");
    test::Reply slow(200, png, 400);
    slow.contentType = "image/png";
    test::Reply quick(200, png);
    quick.contentType = "image/png";
    // The slow picture arrives 400 ms later, after its row has gone, while the quick one belongs
    // to the row that stays.
    peer.route("GET", "/slow.png", slow);
    peer.route("GET", "/quick.png", quick);
    show("layout/main.kel");
    kel::MainController* main = controller();
    ASSERT_NE(main, nullptr);
    std::vector<kel::ScoreRank> list(1);
    list[0].name = "Gone";
    list[0].avatar = "/slow.png";
    main->showRank(list);
    ASSERT_TRUE(peer.waitForRequests(2));  // the data request and the picture
    list[0].name = "Here";
    list[0].avatar = "/quick.png";
    main->showRank(list);  // the first row is removed while its picture is on the way
    frames(2);             // the removed row is released with the frame's pool
    ASSERT_TRUE(waitLog("download file success"));
    // Two lines are needed, one for each picture. Only when the slow one has finished as well is
    // it shown that its reply did no harm to the released row.
    ASSERT_TRUE(test::pumpUntil([&] {
        size_t n = 0;
        for (const auto& l : logs)
            n += l.find("download file success") != std::string::npos;
        return n == 2;
    }));
    auto* avatar = dynamic_cast<Sprite*>(find(rankList()->getItems().at(0), "avatar"));
    // The avatar is fitted by scale to 50 by 50 points whatever the picture's own size, hence size
    // times scale.
    EXPECT_NEAR(avatar->getContentSize().width * avatar->getScaleX(), 50, 0.01);
    EXPECT_NEAR(avatar->getContentSize().height * avatar->getScaleY(), 50, 0.01);
    EXPECT_EQ(rowTexts("nameLabel"), (std::vector<std::string>{"Here"}));
}
