// The side screens: the daily gift, the recommended applications and the in-game browser.
#include <fstream>

#include "ShopFixture.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/WebView.h"
#include "lobby/dialog/MessageController.h"
#include "lobby/side/App.h"
#include "lobby/side/DailyGiftController.h"
#include "lobby/side/RecommendController.h"

using namespace shoptest;
using kel::KelManager;

namespace {

// Extends ShopFixture with two helpers: one fills the gift table the dialog reads, the other loads
// a picture's raw bytes so that the peer can serve them.
class Side : public ShopFixture {
  protected:
    // Builds the table as JSON and hands it to readDailyGifts, as if it had come from the server.
    // Day i is worth i * 1000, so gifts(2) passes [{"value":1000},{"value":2000}]. The comma goes
    // in front of each entry but the first.
    void gifts(int count) {
        std::string json = "[";
        for (int i = 1; i <= count; ++i)
            json += (i > 1 ? "," : "") + std::string(R"({"value":)") + std::to_string(i * 1000) + "}";
        rapidjson::Document doc;
        doc.Parse((json + "]").c_str());
        KelManager::getInstance()->readDailyGifts(doc);
    }
    // Binary mode keeps the bytes of a picture unchanged. A file that cannot be opened gives an
    // empty string rather than an error.
    static std::string fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

}  // namespace

TEST_F(Side, GiftDayZeroHidesTheDialogAndSendsNothing) {
    gifts(7);
    // The day is set before the layout is opened, because the dialog decides on its visibility
    // while it opens.
    KelManager::getInstance()->giftDay = 0;
    engine::Node* root = open("layout/dailygift.kel");
    EXPECT_FALSE(root->isVisible());
    EXPECT_TRUE(logged("this day 0"));
    tap("onGainClicked");
    // The absence of a request can only be checked after giving one time to go out, hence the 50
    // ms of pumping before the count is read.
    test::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(peer.requestCount(), 0u);
}

TEST_F(Side, GiftDayThreeMarksTwoDaysCollectedTodayCollectableAndShowsEachDaysChips) {
    for (int count : {7, 5}) {
        gifts(count);
        KelManager::getInstance()->giftDay = 3;
        engine::Node* root = open("layout/dailygift.kel");
        for (int i = 1; i <= 7; ++i) {
            const std::string n = std::to_string(i);
            EXPECT_EQ(labelText(root, "dayGoldNum" + n), i <= count ? std::to_string(i * 1000) : "0")
                << count;
            EXPECT_EQ(find(root, "dayChoose" + n)->isVisible(), i <= 3) << i;
        }
        // Days one and two were collected; today's gift is still to collect and says so.
        auto* frames = engine::SpriteFrameCache::getInstance();
        for (const char* day : {"dayChoose1", "dayChoose2"})
            EXPECT_EQ(dynamic_cast<engine::Sprite*>(find(root, day))->getSpriteFrame(),
                      frames->getSpriteFrameByName("icon_gift_getted1.png"))
                << day;
        auto* today = dynamic_cast<engine::Sprite*>(find(root, "dayChoose3"));
        EXPECT_EQ(today->getSpriteFrame(), frames->getSpriteFrameByName("icon_gift_today.png"));
        EXPECT_EQ(labelText(root, "dayTitle3"), "今日可领");
        EXPECT_EQ(labelText(root, "dayTitle4"), "第4天");
        if (count == 7) shot("dailygift");
        root->removeFromParent();
    }
}

TEST_F(Side, CollectingTheGiftSendsOnceAddsTheChipsAndCloses) {
    gifts(7);
    // Day 3 of the table is worth 3000, so a score of 100 must end at 3100.
    KelManager::getInstance()->giftDay = 3;
    KelManager::getInstance()->getUser()->score = 100;
    // The answer is held back for 100 ms, so the second tap comes while the first request is still
    // under way. Without the delay the test could not tell a blocked second tap from one that came
    // too late.
    peer.route("POST", "/rest/GameService/daygift", {200, "{}", 100});
    int refreshed = 0;
    engine::NotificationCenter::getInstance()->addObserver(
        this, [&](engine::Ref*) { ++refreshed; }, "refreshData");
    open("layout/dailygift.kel");
    tap("onGainClicked");
    tap("onGainClicked");
    // The log line marks the point where the answer has been handled. The score, the day and the
    // closed dialog are only meaningful after it.
    ASSERT_TRUE(waitLog("result 200"));
    EXPECT_EQ(peer.requests("/rest/GameService/daygift").size(), 1u);
    EXPECT_EQ(KelManager::getInstance()->getUser()->score, 3100);
    // Back to 0, the value for which the dialog hides itself, so the same gift is not offered
    // again.
    EXPECT_EQ(KelManager::getInstance()->giftDay, 0);
    EXPECT_EQ(find("dailyGiftDialog"), nullptr);
    EXPECT_EQ(refreshed, 1);
}

// A refused gift uses up the day just as a granted one does: giftDay goes to 0 and the dialog
// closes. The player gets no chips and no message. The score check relies on the user starting at
// 0.
TEST_F(Side, AFailedGainStillClosesWithoutChips) {
    gifts(7);
    KelManager::getInstance()->giftDay = 2;
    peer.route("POST", "/rest/GameService/daygift", {500, ""});
    open("layout/dailygift.kel");
    tap("onGainClicked");
    ASSERT_TRUE(waitLog("result 500"));
    EXPECT_EQ(KelManager::getInstance()->getUser()->score, 0);
    EXPECT_EQ(KelManager::getInstance()->giftDay, 0);
    EXPECT_EQ(find("dailyGiftDialog"), nullptr);
    EXPECT_EQ(message(), "");
}

TEST_F(Side, RecommendationsTakeIconsByAddressPathAndFrameName) {
    StartedApp app;
    // The list of opened addresses is static and would carry entries over from earlier tests into
    // the exact comparison at the end.
    engine::Application::clearOpenedURLs();
    // An icon may be a plain frame name, which is looked up in the cache, so the frames are loaded
    // before the list is handled.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("images/game.plist");
    const std::string png =
        fileBytes(std::string(KEL_RESOURCE_DIR) + "/main_resources/images/shop/app_icon.png");
    test::Reply image(200, png);
    image.contentType = "image/png";
    peer.route("GET", "/apps/a.png", image);
    peer.route("GET", "/apps/b.png", image);
    // One entry for each form of icon: a full address on the peer, a path completed with the
    // peer's address, a frame name, and an address on another host. The ids differ as well: a
    // number, a string, none, and a number again.
    const std::string list =
        R"([{"id":5,"title":"斗地主","icon":")" + peer.url() + R"(/apps/a.png","url":"http://a/"},
        {"id":"7","title":"麻将","icon":"/apps/b.png","url":"http://b/"},
        {"title":"筹码","icon":"icon_chip05.png","url":"http://c/"},
        {"id":9,"title":"远程","icon":"https://example.invalid/x.png","url":"http://d/"}])";
    peer.route("GET", "/rest/GameService/applications", {200, list});
    engine::Node* root = open("layout/recommend.kel");
    auto* screen = dynamic_cast<kel::RecommendController*>(root->getComponent("RecommendController"));
    ASSERT_TRUE(test::pumpUntil([&] { return screen->m_listView->getItems().size() == 4; }));
    EXPECT_EQ(peer.requests("/rest/GameService/applications").at(0).queryParams.at("platform"), "2");
    ASSERT_TRUE(waitRequests("/apps/a.png", 1));
    ASSERT_TRUE(waitRequests("/apps/b.png", 1));
    // A request seen by the peer does not mean that the picture is in place yet. The extra time
    // lets the answers arrive before sizes are measured.
    test::pumpFor(std::chrono::milliseconds(100));
    shot("recommend");

    const auto& items = screen->m_listView->getItems();
    // Four items 270 wide in a list 340 high.
    EXPECT_EQ(screen->m_listView->getInnerContainerSize(), engine::Size(4 * 270, 340));
    std::vector<int> ids;
    for (engine::Node* item : items) {
        auto* visit = dynamic_cast<engine::ui::Button*>(find(item, "visit"));
        // The button carries its App as an untyped pointer, so this cast is unchecked and must
        // name the type the screen stored.
        ids.push_back(static_cast<kel::App*>(visit->getUserData())->id);
        auto* icon = dynamic_cast<engine::Sprite*>(find(item, "icon"));
        const engine::Size s = icon->getContentSize();
        // Content size times scale must come to 140 whatever the picture measures; a picture 70
        // wide would need a scale of 2. This holds for the item whose icon was not found too.
        EXPECT_FLOAT_EQ(s.width * icon->getScaleX(), 140);
        EXPECT_FLOAT_EQ(s.height * icon->getScaleY(), 140);
    }
    // Only numeric ids are taken over. The string "7" and the missing id both become 0, so an id
    // of 0 does not identify an item.
    EXPECT_EQ(ids, (std::vector<int>{5, 0, 0, 9}));
    EXPECT_EQ(labelText(items[1], "title"), "麻将");
    auto* frameIcon = dynamic_cast<engine::Sprite*>(find(items[2], "icon"));
    EXPECT_EQ(frameIcon->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("icon_chip05.png"));
    // The address on the other host is treated as a frame name, which is not in the cache, so it
    // ends in a log line.
    EXPECT_TRUE(logged("RecommendController: no sprite frame https://example.invalid/x.png"));
    EXPECT_TRUE(peer.requests("/x.png").empty());

    // This item has id 0, yet its own address is opened: the visit depends on the App behind the
    // button and not on the id.
    tap(find(items[1], "visit"));
    EXPECT_EQ(engine::Application::getOpenedURLs(), std::vector<std::string>{"http://b/"});
}

TEST_F(Side, AFailedRecommendationListStaysEmpty) {
    peer.route("GET", "/rest/GameService/applications", {500, ""});
    engine::Node* root = open("layout/recommend.kel");
    auto* screen = dynamic_cast<kel::RecommendController*>(root->getComponent("RecommendController"));
    ASSERT_TRUE(waitRequests("/rest/GameService/applications", 1));
    // Once the request has reached the peer, the failure still has to travel back. Checking at
    // once would find the list empty whatever the screen did with the answer.
    test::pumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(screen->m_listView->getItems().empty());
}

TEST_F(Side, TheBrowsersButtonsFollowItsHistory) {
    test::Reply page(200, "<html><body><h1>活动</h1><a href=\"/page2\">下一页</a></body></html>");
    page.contentType = "text/html; charset=utf-8";
    peer.route("GET", "/page1", page);
    peer.route("GET", "/page2", page);
    engine::Node* root = kel::addTextDialog(lobby, "layout/browser.kel", peer.url() + "/page1");
    ASSERT_NE(root, nullptr);
    auto* web = dynamic_cast<engine::ui::WebView*>(find(root, "webView"));
    auto* back = dynamic_cast<engine::ui::Widget*>(find(root, "retrunBtn"));
    auto* forward = dynamic_cast<engine::ui::Widget*>(find(root, "forwardBtn"));
    // A dynamic_cast to the wrong type gives null, so this stops the test before the pointers are
    // used.
    ASSERT_TRUE(web && back && forward);
    // The buttons are compared only after loading ends, because their state is brought up to date
    // when a page finishes.
    ASSERT_TRUE(test::pumpUntil([&] { return !web->isLoading(); }));
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    shot("browser");

    // Following a link: once the page has finished, back is possible.
    web->loadURL(peer.url() + "/page2");
    ASSERT_TRUE(test::pumpUntil([&] { return !web->isLoading(); }));
    EXPECT_TRUE(back->isEnabled());
    tap(back);
    ASSERT_TRUE(test::pumpUntil([&] { return !web->isLoading(); }));
    EXPECT_EQ(web->getURL(), peer.url() + "/page1");
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(forward->isEnabled());
    tap(forward);
    ASSERT_TRUE(test::pumpUntil([&] { return !web->isLoading(); }));
    EXPECT_EQ(web->getURL(), peer.url() + "/page2");
    tap("refreshBtn");
    // The three requests are the first visit, the step forward and the refresh, so going forward
    // fetches the page again instead of showing a kept copy.
    ASSERT_TRUE(test::pumpUntil([&] { return peer.requests("/page2").size() == 3; }));
    // Moving through the history and refreshing add no entries: the two pages loaded are still the
    // only ones.
    EXPECT_EQ(web->getHistory().size(), 2u);
    tap("browserClose");
    EXPECT_EQ(find("browserDialog"), nullptr);
}

TEST_F(Side, ABrowserWithoutAnAddressShowsAnEmptyPage) {
    // Opened through addNode with no data, so the screen gets no address to load and must cope
    // with that.
    engine::Node* root = kel::KelDirector::getInstance()->addNode(lobby, "layout/browser.kel", nullptr);
    frames(2);
    auto* web = dynamic_cast<engine::ui::WebView*>(find(root, "webView"));
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->getHistory().empty());
    EXPECT_FALSE(dynamic_cast<engine::ui::Widget*>(find(root, "retrunBtn"))->isEnabled());
}
