/*
 * Shows the zone screen from its layout and checks what a player sees and what a click on a zone
 * leads to. Zones are loaded from JSON into the shared manager, the list builds one item per zone
 * of the stored type, and each item points back to its zone through its user data. A click goes
 * through the chip limits, then to an address lookup, a table start or the friend room dialog. The
 * tests follow that path by node names, log lines and the requests the peer has recorded. Stored
 * type, user chips and zones are shared state, so they are set before the screen is shown.
 */
#include "engine/scene/Sprite.h"
#include "engine/ui/ListView.h"
#include "table/ZoneItemController.h"
#include "tests/lobby_main/LobbyFixture.h"

using namespace lobbytest;

namespace {

// The zones cover the cases the tests need. Types 1 and 2 split the list into 1, 2, 9 and 3, 10.
// Zone 1 has both chip limits, while zone 2 has maxScore 0, which means no upper limit. Zones 9
// and 10 have mode 1, the friend zones, and name no limits at all.
const char* kZones = R"({"zones":[
    {"id":1,"name":"新手场","type":1,"minScore":100,"maxScore":5000,"betScore":5,"players":12,
     "maxLoseDesc":"2千","description":"携带100以上","address":"ws://127.0.0.1:1/GameTolvSocketBean/1"},
    {"id":2,"name":"初级场","type":1,"minScore":1000,"maxScore":0,"betScore":50,"players":3,
     "maxLoseDesc":"2万","description":"携带1000以上","address":""},
    {"id":3,"name":"中级场","type":2,"minScore":10000,"betScore":500,"address":"ws://a"},
    {"id":9,"name":"好友房","type":1,"mode":1,"betScore":10,"address":"ws://friend/9"},
    {"id":10,"name":"好友高级房","type":2,"mode":1,"betScore":100,"address":"ws://friend/10"}]})";

class ZoneTest : public LobbyFixture {
  protected:
    // The base fixture comes first, and the zones are loaded before a test shows a screen, because
    // the list is built from what the manager holds at that moment.
    void SetUp() override {
        LobbyFixture::SetUp();
        readData(kZones);
    }
    // Looked up afresh on each call, since showing a layout again builds a new list and an earlier
    // pointer would belong to the old one.
    ui::ListView* zoneList() { return get<ui::ListView>("listView"); }
    // The zone item showing zone `id`.
    Node* item(int id) {
        // Items are matched by the zone in their user data, not by position, so the result does
        // not depend on the list order. Null means that the zone is not on the shown list.
        for (Node* it : zoneList()->getItems()) {
            auto* zone = static_cast<kel::Zone*>(it->getUserData());
            if (zone && zone->id == id) return it;
        }
        return nullptr;
    }
    // Null when the zone has no item, which is also the case once the zone screen has been left.
    // The chip limit test relies on this.
    kel::ZoneItemController* itemController(int id) {
        Node* it = item(id);
        return it ? dynamic_cast<kel::ZoneItemController*>(it->getComponent("ZoneItemController")) : nullptr;
    }
    // The zone must be on the list now shown, as the tap goes to the button inside its own item.
    void click(int id) { tap(find(item(id), "cellBtn")); }
    // The ids come in list order, so comparing them checks the order as well as the choice of
    // zones. Each item must carry a zone here, as the user data is read without a null check.
    std::vector<int> shownZones() {
        std::vector<int> ids;
        for (Node* it : zoneList()->getItems())
            ids.push_back(static_cast<kel::Zone*>(it->getUserData())->id);
        return ids;
    }
    int count(const std::string& text) {
        int n = 0;
        for (const auto& l : logs)
            n += l.find(text) != std::string::npos;
        return n;
    }
};

}  // namespace

TEST_F(ZoneTest, ListsTheZonesOfTheStoredTypeUnderItsTitle) {
    struct Case {
        int type;  // 0: not stored
        std::vector<int> zones;
        const char* title;
    } cases[] = {{0, {1, 2, 9}, "lobby_title_type1.png"},
                 {2, {3, 10}, "lobby_title_type2.png"},
                 {7, {}, "lobby_title_type1.png"}};  // no such type: empty, the layout's own title
    // The case with nothing stored has to run first: a type written by a later case stays in
    // UserDefault for the rest of the loop.
    for (const Case& c : cases) {
        if (c.type) UserDefault::getInstance()->setIntegerForKey("zone_type", c.type);
        show("layout/zone.kel");
        EXPECT_EQ(shownZones(), c.zones) << "type " << c.type;
        auto* title = get<Sprite>("zoneTitle");
        EXPECT_EQ(title->getSpriteFrame()->getName(), c.title) << "type " << c.type;
    }
}

TEST_F(ZoneTest, ItemShowsTheZonesPicturesAndFigures) {
    show("layout/zone.kel");
    Node* it = item(1);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(dynamic_cast<Label*>(find(it, "onlineLabel"))->getString(), "12人在玩");
    // The pair is the bet score and its double: betScore 5 reads as 5/10.
    EXPECT_EQ(dynamic_cast<Label*>(find(it, "lowLabel"))->getString(), "盲注：5/10");
    // This text is the zone's maxLoseDesc, not its maxScore of 5000, which belongs to the carry
    // label below.
    EXPECT_EQ(dynamic_cast<Label*>(find(it, "maxLabel"))->getString(), "最大携带：2千");
    EXPECT_EQ(dynamic_cast<Label*>(find(it, "requireLabel"))->getString(), "携带：100 - 5千")
        << "both limits the entry checks, not the description's one";
    // The hot badge of zone 2 stands only over a zone someone plays in.
    EXPECT_TRUE(find(item(2), "imageSprite2")->isVisible());
    // The count is changed in the manager's own zone, and the screen is shown again so that the
    // new item has to read it.
    kel::KelManager::getInstance()->getZone(2)->players = 0;
    show("layout/zone.kel");
    EXPECT_FALSE(find(item(2), "imageSprite2")->isVisible());
    EXPECT_TRUE(find(item(1), "imageSprite2")->isVisible()) << "other badges stay";
    // A card follows its zone's description when a screen changed it (a match entered).
    kel::Zone* friends = kel::KelManager::getInstance()->getZone(9);
    EXPECT_EQ(dynamic_cast<Label*>(find(item(9), "maxLabel"))->getString(), "") << "no largest buy-in named";
    // No screen is shown again here: the item already on the list has to update itself on the
    // notification. Zone 9 has no chip limits, so its carry label falls back to the description.
    friends->description = "已报名：每日快速赛";
    NotificationCenter::getInstance()->postNotification("refreshData");
    EXPECT_EQ(dynamic_cast<Label*>(find(item(9), "requireLabel"))->getString(), "已报名：每日快速赛");
    // Fetched again, because the item found at the start belonged to the first list.
    it = item(1);
    EXPECT_EQ(dynamic_cast<Sprite*>(find(it, "titleSprite"))->getSpriteFrame()->getName(),
              "lobby_zone_title_1.png");
    EXPECT_TRUE(hasLog("zoneData list value lobby_zone_btn.png"));
    shot("zone_list");
}

TEST_F(ZoneTest, CardsNameBothChipLimits) {
    // Two limits give a range, a lower limit alone gives "以上", and without limits the description
    // is shown as it is. A figure is shortened only where nothing is lost: 150000 becomes 15万 and
    // 15000 becomes 1.5万, but 1234 and 99999 stay in full, since a rounded limit would not be the
    // one checked at entry.
    struct Case {
        int64_t min, max;
        const char* description;
        const char* shown;
    } cases[] = {{100, 150000, "携带100以上", "携带：100 - 15万"},
                 {1000, 0, "x", "携带：1千以上"},
                 {10000, 15000, "", "携带：1万 - 1.5万"},
                 {0, 0, "门票1张", "门票1张"},
                 {1234, 99999, "", "携带：1234 - 99999"}};
    for (const Case& c : cases) {
        kel::Zone z;
        z.minScore = static_cast<int32_t>(c.min);
        z.maxScore = static_cast<int32_t>(c.max);
        z.description = c.description;
        EXPECT_EQ(kel::ZoneItemController::carryText(z), c.shown) << c.min << " " << c.max;
    }
}

TEST_F(ZoneTest, AnyZoneIdTheServerSendsFindsItsPicturesInTheLayout) {
    // A layout that also carries pictures for zone 23, found before the packed one.
    const std::string packed = FileUtils::getInstance()->getStringFromFile("layout/zone_item.kel");
    // Zone 23 is given the title picture numbered 2, so a name built from the zone id could not
    // pass: the picture has to come from this list.
    const std::string list =
        "<List name=\"zone23\"><Item>lobby_zone_btn.png</Item>"
        "<Item>lobby_zone_btn_pressed.png</Item><Item>lobby_zone_pic_1.png</Item>"
        "<Item>lobby_badge_new.png</Item><Item>lobby_zone_title_2.png</Item></List>";
    const size_t at = packed.find("<List name=\"zone1\">");
    // Without the marker, at would be npos and packed.substr(at) below would throw instead of
    // failing the test clearly.
    ASSERT_NE(at, std::string::npos);
    FileUtils::getInstance()->createDirectory(dir + "layouts/layout");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the layout is loaded.
    std::ofstream(dir + "layouts/layout/zone_item.kel") << packed.substr(0, at) + list + packed.substr(at);
    std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
    // The new directory goes in front so that its zone_item.kel wins. The former paths stay behind
    // it because it holds nothing else, and zone.kel still has to be found.
    paths.insert(paths.begin(), dir + "layouts");
    FileUtils::getInstance()->setSearchPaths(paths);
    readData(R"({"zones":[{"id":23,"type":1},{"id":24,"type":1}]})");
    show("layout/zone.kel");
    EXPECT_EQ(dynamic_cast<Sprite*>(find(item(23), "titleSprite"))->getSpriteFrame()->getName(),
              "lobby_zone_title_2.png");
    // An id the layout has no list for keeps the item as drawn.
    EXPECT_TRUE(hasLog("zone_item: no pictures for zone 24"));
    EXPECT_FALSE(hasLog("zone_item: no pictures for zone 23"));
}

TEST_F(ZoneTest, ChipLimitsLetThroughOrNameTheWayToGo) {
    // Both limits are inclusive. Zone 1 takes 100 to 5000, so 5000 passes, 5001 is sent to a
    // higher zone and 99 to a lower one. Zone 2 starts at 1000 and has no upper limit, so 50000000
    // passes.
    struct Case {
        int zone;
        int64_t chips;
        const char* tip;  // null: goes on to the table
    } cases[] = {{2, 999, "抱歉!您的筹码数不符合本场次要求,请选择更低场次!"},
                 {2, 1000, nullptr},
                 {2, 50000000, nullptr},
                 {1, 5000, nullptr},
                 {1, 5001, "抱歉!您的筹码数不符合本场次要求,请选择更高场次!"},
                 {1, 99, "抱歉!您的筹码数不符合本场次要求,请选择更低场次!"}};
    // The look-up stays unanswered while a case is checked: an answer in the checked frame would end the
    // connecting state the check looks for.
    peer.route("GET", "/rest/GameService/zone_address", {500, "", 5000});
    for (const Case& c : cases) {
        kel::KelManager::getInstance()->getUser()->score = c.chips;
        show("layout/zone.kel");
        // Cleared so that an onStartGame line from an earlier case cannot satisfy the check below.
        logs.clear();
        click(c.zone);
        frames(1);
        if (c.tip) {
            EXPECT_EQ(tips(), (std::vector<std::string>{c.tip})) << c.zone << " " << c.chips;
            EXPECT_FALSE(itemController(c.zone)->isConnecting());
        } else {
            EXPECT_TRUE(tips().empty()) << c.zone << " " << c.chips;
            // A click let through may still be looking up its address or may have started the
            // table already. In the second case the zone screen can be gone, and its controller
            // with it.
            EXPECT_TRUE(itemController(c.zone) == nullptr || itemController(c.zone)->isConnecting() ||
                        hasLog("onStartGame"))
                << c.zone << " " << c.chips;
        }
    }
}

TEST_F(ZoneTest, AddressLookupOneRequestAtATimeAndAgainOnTheNextVisit) {
    kel::KelManager::getInstance()->getUser()->score = 5000;
    peer.route("GET", "/rest/GameService/zone_address",
               {200, R"({"url":"ws://127.0.0.1:9/GameTolvSocketBean/2"})", 150});
    show("layout/zone.kel");
    click(2);
    // The answer takes 150 ms, so this click falls into the running lookup and must not send a
    // second request.
    click(2);
    ASSERT_TRUE(waitLog("onStartGame,roomid == 2 address == ws://127.0.0.1:9/GameTolvSocketBean/2"));
    EXPECT_EQ(peer.requests("/rest/GameService/zone_address").size(), 1u);
    EXPECT_EQ(peer.requests().at(0).queryParams.at("id"), "2");
    EXPECT_TRUE(hasLog("table address ws://127.0.0.1:9/GameTolvSocketBean/2"));
    EXPECT_TRUE(hasLog("controller==(nil)"));  // the stand-in table has no controller
    // The address found is passed to the table but not written back to the zone, which is why the
    // next visit asks again.
    EXPECT_EQ(kel::KelManager::getInstance()->getZone(2)->address, "");

    // No free server: the message, and the item takes clicks again.
    peer.route("GET", "/rest/GameService/zone_address", {200, R"({"url":""})"});
    show("layout/zone.kel");
    click(2);
    ASSERT_TRUE(test::pumpUntil([&] { return !messages().empty(); }));
    EXPECT_EQ(messages(), (std::vector<std::string>{"没有找到空闲的服务器,请更换其他场次."}));
    EXPECT_FALSE(itemController(2)->isConnecting());
    shot("zone_no_server");
    tap("messageDialog");
    click(2);
    // The count runs over the whole test: one request from the first visit, one that found no
    // server, and this one.
    ASSERT_TRUE(peer.waitForRequests(3));
    EXPECT_EQ(peer.requests("/rest/GameService/zone_address").size(), 3u);
}

TEST_F(ZoneTest, LookupAnsweredAfterTheItemLeftIsDropped) {
    kel::KelManager::getInstance()->getUser()->score = 5000;
    peer.route("GET", "/rest/GameService/zone_address", {200, R"({"url":"ws://late"})", 200});
    show("layout/zone.kel");
    click(2);
    // Leaving before the request has arrived would not test a late answer, so the peer must have
    // seen it first.
    ASSERT_TRUE(peer.waitForRequests(1));
    show("layout/main.kel");
    // Longer than the 200 ms delay of the answer, so it has come in by the time the log is
    // checked.
    test::pumpFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(hasLog("ws://late"));
}

TEST_F(ZoneTest, TableAddressTakesTheRoomOfFriendZones) {
    kel::Zone* friendZone = kel::KelManager::getInstance()->getZone(9);
    kel::Zone* plain = kel::KelManager::getInstance()->getZone(1);
    // Room 12 of a friend zone is appended as "@12". Room 0 adds nothing, and a plain zone ignores
    // the room number.
    EXPECT_EQ(kel::ZoneItemController::tableAddress(friendZone, 12, "A"), "A@12");
    EXPECT_EQ(kel::ZoneItemController::tableAddress(friendZone, 0, "A"), "A");
    EXPECT_EQ(kel::ZoneItemController::tableAddress(plain, 12, "A"), "A");
    // The address passed in is logged, but the table gets the friend zone's own address with the
    // room appended.
    kel::ZoneItemController::onStartGame(friendZone, 12, "ignored");
    EXPECT_TRUE(hasLog("onStartGame,roomid == 12 address == ignored"));
    EXPECT_TRUE(hasLog("table address ws://friend/9@12"));
}

TEST_F(ZoneTest, FriendZoneOpensItsRoomScreenOverTheZoneList) {
    show("layout/zone.kel");
    click(9);
    Node* dialog = find("zoneFriendDialog");
    ASSERT_NE(dialog, nullptr);
    // The dialog is a child of the zone scene, so the list stays underneath, and it receives its
    // zone as user data.
    EXPECT_EQ(dialog->getParent(), find("zoneScene"));
    EXPECT_EQ(static_cast<kel::Zone*>(dialog->getUserData())->id, 9);
}
