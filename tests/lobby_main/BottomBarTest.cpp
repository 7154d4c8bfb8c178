/*
 * Checks the bottom bar as the zone and main layouts embed it: the name and chip labels, the
 * avatar, the service buttons and the button that leads to the shop. Each test first seeds the
 * shared user, the settings or a peer route, then calls show(), so that the bar enters with that
 * state in place. A refreshed user comes back later over loopback HTTP, which is why tests wait
 * for the refreshData log line or for settle() before they read the labels again.
 */
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "tests/lobby_main/LobbyFixture.h"

using namespace lobbytest;

namespace {
class BottomBarTest : public LobbyFixture {
  protected:
    Node* bar() { return find("bottomBar"); }
};
}  // namespace

TEST_F(BottomBarTest, DirtyUserIsFetchedAndChipsThatGrewBlinkOnce) {
    kel::KelManager* data = kel::KelManager::getInstance();
    data->getUser()->realName = "旧名";
    data->getUser()->score = 100;
    data->userDirty = true;
    // The stored score equals the one shown, so the reply's 150 is the only growth that can start
    // the blink.
    UserDefault::getInstance()->setIntegerForKey("lastScore", 100);
    peer.route("GET", "/rest/UserService/user",
               {200, R"({"id":3,"realName":"新名","score":150,"gender":1,"avatar":""})", 300});
    show("layout/zone.kel");  // the zone list carries the bar too; the reply comes later
    EXPECT_EQ(text("nicknameLabel"), "旧名");
    EXPECT_EQ(text("scoreLabel"), "100");
    ASSERT_TRUE(waitLog("refreshData"));
    EXPECT_EQ(text("nicknameLabel"), "新名");
    EXPECT_EQ(text("scoreLabel"), "150");
    EXPECT_EQ(get<Label>("scoreLabel")->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(get<Sprite>("avatar")->getSpriteFrame()->getName(), "icon_user_girl.png");
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("lastScore", 0), 150);
    // 1.1 s is 66 frames, enough for the blink to end. Visibility is checked afterwards because a
    // blink must not stop in its hidden phase.
    step(1.1f);
    EXPECT_EQ(get<Label>("scoreLabel")->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(get<Label>("scoreLabel")->isVisible());

    // Equal (or fewer) chips at the next refresh: no blink.
    NotificationCenter::getInstance()->postNotification("refreshData");
    EXPECT_EQ(get<Label>("scoreLabel")->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(text("versionLabel").rfind("版本:", 0) == 0);
}

TEST_F(BottomBarTest, FailedUserRequestLeavesTheBar) {
    kel::KelManager* data = kel::KelManager::getInstance();
    data->getUser()->realName = "旧名";
    data->userDirty = true;
    peer.route("GET", "/rest/UserService/user", {500, ""});
    show("layout/zone.kel");
    // By the time settle() returns the 500 reply has had time to arrive, so the unchanged name is
    // not just an early look.
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(text("nicknameLabel"), "旧名");
    EXPECT_FALSE(hasLog("refreshData"));
}

// The buttons shown fill the bar's places from the first: a hidden one leaves no gap.
TEST_F(BottomBarTest, ServiceButtonsShownFillThePlacesFromTheFirst) {
    const float first = 540, second = 680;  // the layout's places of 客服 and 推荐
    // Positions are checked for hidden buttons too: {true, false} leaves the hidden recommend
    // button at its own 680, while {false, true} moves it to 540, where the hidden weChat button
    // still stands.
    struct Case {
        bool wechat, recommend;
        float weChatX, recommendX;
    } cases[] = {{true, true, first, second}, {true, false, first, second}, {false, true, first, first}};
    for (const Case& c : cases) {
        UserDefault::getInstance()->setBoolForKey("show_wechatservice", c.wechat);
        UserDefault::getInstance()->setBoolForKey("show_recommend", c.recommend);
        show("layout/zone.kel");
        Node* weChat = find("weChatServiceBtn");
        Node* recommend = find("recommendBtn");
        EXPECT_EQ(weChat->isVisible(), c.wechat);
        EXPECT_EQ(recommend->isVisible(), c.recommend);
        EXPECT_EQ(weChat->getPosition().x, c.weChatX) << c.wechat << c.recommend;
        EXPECT_EQ(recommend->getPosition().x, c.recommendX) << c.wechat << c.recommend;
    }
}

TEST_F(BottomBarTest, ChipsButtonOpensTheShopOrTheActivities) {
    show("layout/zone.kel");
    tap("scoreBtn");
    ASSERT_NE(find("stub_charge"), nullptr);
    EXPECT_EQ(find("stub_charge")->getParent(), find("bottomBar")->getParent());
    EXPECT_EQ(get<ui::Button>("scoreBtn")->getTitleText(), "充值");
    // The screen is shown again after the change, so the new bar enters with the setting already
    // stored.
    UserDefault::getInstance()->setBoolForKey("show_charge", false);
    show("layout/zone.kel");
    EXPECT_EQ(get<ui::Button>("scoreBtn")->getTitleText(), "活动") << "the button says where it leads";
    tap("scoreBtn");
    EXPECT_NE(find("stub_activity"), nullptr);
}

TEST_F(BottomBarTest, RecommendButtonOpensTheRecommendationsOverTheWholeScreen) {
    for (const char* screen : {"layout/zone.kel", "layout/main.kel"}) {
        show(screen);
        tap("recommendBtn");
        Node* dialog = find("stub_recommend");
        ASSERT_NE(dialog, nullptr) << screen;
        EXPECT_EQ(dialog->getParent(), find("bottomBar")->getParent()) << screen;
        // The fixture's design resolution is 1024x768, so this size proves the dialog's parent
        // spans the screen and not merely the bar.
        EXPECT_EQ(dialog->getParent()->getContentSize(), engine::Size(1024, 768)) << screen;
    }
}
