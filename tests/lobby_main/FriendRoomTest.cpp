/*
 * Drives the friend-room dialog: listing rooms, inviting through the weixin bridge function,
 * creating a room and joining one. SetUp loads the zones and routes the room list; open() then
 * adds the dialog for one zone to the running scene and waits for its rows, after which a test
 * taps buttons and reads the outcome from tips, log lines or the requests the peer recorded. Tests
 * that open the dialog more than once call blank() in between, so that find() meets only the
 * newest one. One plain test covers the building of the invitation link without any screen.
 */
#include "engine/ui/ListView.h"
#include "lobby/zone/ZoneFriendController.h"
#include "tests/lobby_main/LobbyFixture.h"

using namespace lobbytest;

namespace {

// Zone 9 is the one the tests open: its betScore 10 appears in the rows as blinds 10/20, and its
// address is the fallback when a join reply gives no usable one.
const char* kZones = R"({"zones":[
    {"id":9,"name":"好友房","type":1,"mode":1,"betScore":10,"address":"ws://friend/9"},
    {"id":10,"type":2,"mode":1,"address":"ws://friend/10"}]})";
// open() waits for exactly two rows, so a change in the number of rooms here has to be made there
// as well.
const char* kRooms = R"([{"id":1024,"owner":5,"members":3,"zoneId":9,"zoneType":1},
                         {"id":1025,"owner":6,"members":1,"zoneId":9,"zoneType":1}])";

class FriendRoomTest : public LobbyFixture {
  protected:
    void SetUp() override {
        LobbyFixture::SetUp();
        readData(kZones);
        peer.route("GET", "/rest/GameService/rooms", {200, kRooms});
    }
    // Stands in for the platform side of the bridge. Every argument is recorded, including
    // checkInstalled, so a test looks at shared.back() for the latest call.
    void weChat(bool installed) {
        fn::FunctionFactory::getInstance()->addFunction("weixin", [this, installed](std::string arg) {
            shared.push_back(arg);
            return std::string(arg == "checkInstalled" && installed ? "true" : "");
        });
    }
    // The friend-room screen of zone `id` over an empty scene, with its room list loaded.
    Node* open(int id) {
        Node* root = kel::KelDirector::getInstance()->addNode(running(), "layout/zonefriend.kel",
                                                              kel::KelManager::getInstance()->getZone(id));
        frames(1);
        // list() searches below this node, so it must be set before the wait that follows.
        dialog = root;
        test::pumpUntil([&] { return list()->getItems().size() == 2; });
        return root;
    }
    // The zone screen names its list listView too, so the search starts at the dialog and not at
    // the scene.
    ui::ListView* list() { return dynamic_cast<ui::ListView*>(find(dialog, "listView")); }
    Node* row(size_t i) { return list()->getItems().at(i); }
    Node* dialog = nullptr;
    std::vector<std::string> shared;
};

}  // namespace

TEST_F(FriendRoomTest, RowsNameRoomAndMembersAndInviteNeedsWeChat) {
    open(9);
    EXPECT_EQ(peer.requests().at(0).queryParams.at("type"), "1");
    EXPECT_EQ(dynamic_cast<Label*>(find(row(0), "title"))->getString(), "房间编号:1024");
    EXPECT_EQ(dynamic_cast<Label*>(find(row(0), "detail"))->getString(), "房间人数:3");
    EXPECT_EQ(dynamic_cast<Label*>(find(row(0), "zone"))->getString(), "好友房 盲注10/20");
    EXPECT_FALSE(find(dialog, "emptyHint")->isVisible());
    // SetUp cleared the function factory and no weixin function has been added yet, so the button
    // has nothing to call and stays hidden.
    EXPECT_FALSE(find(row(0), "invite")->isVisible());
    EXPECT_TRUE(find(row(0), "join")->isVisible());
    blank();

    weChat(true);
    open(9);
    EXPECT_TRUE(find(row(1), "invite")->isVisible());
    shot("zone_friend");
    tap(find(row(0), "invite"));
    // The link leads to the lobby server in use, whatever port the layout names.
    EXPECT_EQ(shared.back(),
              "sendSession url 德州扑克好友房 " + peer.url() + "/invite?action=joinRoom&actionArg=1024");
    // The test plays the platform's part here: it reports the result of the share through the
    // callback that the dialog registered.
    auto* bridge = fn::FunctionFactory::getInstance();
    bridge->invoke("weixin_callback", "weixinShareSuccess");
    bridge->invoke("weixin_callback", "weixinShareFault 3");
    EXPECT_EQ(tips(), (std::vector<std::string>{"恭喜！成功发出邀请", "抱歉！邀请失败"}));
}

TEST_F(FriendRoomTest, AnEmptyListSaysHowToBegin) {
    peer.route("GET", "/rest/GameService/rooms", {200, "[]"});
    // open() is not used because it waits for two rows, which an empty list never has.
    Node* root = kel::KelDirector::getInstance()->addNode(running(), "layout/zonefriend.kel",
                                                          kel::KelManager::getInstance()->getZone(9));
    dialog = root;
    ASSERT_TRUE(settle(1));
    frames(1);
    EXPECT_TRUE(list()->getItems().empty());
    EXPECT_TRUE(find(dialog, "emptyHint")->isVisible());
    shot("zone_friend_empty");
}

TEST(InviteAddress, ThePathOfTheLayoutsLinkOnTheLobbyInUse) {
    using kel::ZoneFriendController;
    const struct {
        const char* layout;
        const char* base;
        const char* address;
    } cases[] = {
        {"http://127.0.0.1:8080/invite", "http://127.0.0.1:8090", "http://127.0.0.1:8090/invite"},
        {"http://example.com/a/invite", "https://lobby.example:443/", "https://lobby.example:443/a/invite"},
        {"/invite", "http://10.0.0.2:8090", "http://10.0.0.2:8090/invite"},
        {"invite", "http://10.0.0.2:8090", "http://10.0.0.2:8090/invite"},
        {"http://host", "http://10.0.0.2:8090", "http://10.0.0.2:8090/"},
        {"http://127.0.0.1:8080/invite", "", "http://127.0.0.1:8080/invite"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZoneFriendController::inviteAddress(c.layout, c.base), c.address)
            << c.layout << " " << c.base;
}

TEST_F(FriendRoomTest, CreateTwiceQuicklySendsOneRequestThenRefreshes) {
    // The 150 ms delay keeps the first request unanswered while the second tap arrives.
    peer.route("POST", "/rest/GameService/room", {200, R"({"id":1026})", 150});
    open(9);
    tap("create");
    tap("create");
    // The first list request came from open(), the second is the refresh after the room was
    // created.
    ASSERT_TRUE(test::pumpUntil([&] { return peer.requests("/rest/GameService/rooms").size() == 2; }));
    EXPECT_EQ(peer.requests("/rest/GameService/room").size(), 1u);
    EXPECT_EQ(peer.requests("/rest/GameService/room").at(0).form.at("zoneId"), "9");
    EXPECT_EQ(tips(), (std::vector<std::string>{"恭喜！创建房间成功"}));

    peer.route("POST", "/rest/GameService/room", {500, ""});
    tap("create");
    ASSERT_TRUE(test::pumpUntil([&] { return tips().size() == 2; }));
    EXPECT_EQ(tips().back(), "抱歉！创建房间失败");
    tap("create");  // creating is possible again
    // Three in all: the successful one, the failed one and this retry, which shows that a failure
    // unlocks the button.
    ASSERT_TRUE(test::pumpUntil([&] { return peer.requests("/rest/GameService/room").size() == 3; }));
}

TEST_F(FriendRoomTest, JoinUsesTheRepliedAddressOrTheZonesOwn) {
    // Only an address that is a string counts; a missing one and the number 7 both fall back to
    // zone 9's own.
    struct Case {
        const char* reply;
        const char* address;
    } cases[] = {{R"({"id":1024,"zoneId":9,"address":"ws://other/9"})", "ws://other/9"},
                 {R"({"id":1024,"zoneId":9})", "ws://friend/9"},
                 {R"({"id":1024,"zoneId":9,"address":7})", "ws://friend/9"}};
    for (const Case& c : cases) {
        peer.route("POST", "/rest/GameService/room/1024", {200, c.reply});
        open(9);
        // hasLog() searches all kept lines, so a line left by the previous case could otherwise
        // satisfy the wait.
        logs.clear();
        tap(find(row(0), "join"));
        std::string expected = std::string("onStartGame,roomid == 1024 address == ") + c.address;
        EXPECT_TRUE(waitLog(expected)) << c.reply;
        // The table always goes to the zone's own address, with the room.
        EXPECT_TRUE(hasLog("table address ws://friend/9@1024")) << c.reply;
        blank();
    }
}

TEST_F(FriendRoomTest, JoinFailsWithTheTipAlsoForARoomOfAnUnknownZone) {
    open(9);
    // The second reply is a success by its status, but zone 99 is not among the loaded zones, so
    // there is no table to enter.
    for (const test::Reply& reply : {test::Reply(500, ""), test::Reply(200, R"({"id":1024,"zoneId":99})")}) {
        peer.route("POST", "/rest/GameService/room/1024", reply);
        // Tips from the earlier join may still be on screen, so the wait is for one more than
        // before.
        size_t before = tips().size();
        tap(find(row(0), "join"));
        ASSERT_TRUE(test::pumpUntil([&] { return tips().size() == before + 1; }));
        EXPECT_EQ(tips().back(), "抱歉！加入房间失败");
    }
    EXPECT_FALSE(hasLog("onStartGame"));
}

TEST_F(FriendRoomTest, LeavingKeepsANewerScreensShareCallback) {
    Node* older = open(9);
    auto* bridge = fn::FunctionFactory::getInstance();
    int newer = 0;
    // Only the address of this variable matters: it is an owner key different from the dialog's
    // own.
    int owner = 0;
    bridge->addFunction(
        "weixin_callback",
        [&](std::string) {
            ++newer;
            return std::string();
        },
        &owner);
    // Leaving must remove only the registrations the dialog still owns; removing by name alone
    // would take the newer callback with it.
    older->removeFromParent();
    frames(1);
    bridge->invoke("weixin_callback", "weixinShareSuccess");
    EXPECT_EQ(newer, 1);
}

TEST_F(FriendRoomTest, AnInvitationWhoseRoomIsNoNumberSendsNothing) {
    Node* root = open(9);
    auto* screen = dynamic_cast<kel::KelComponent*>(root->getComponent("ZoneFriendController"));
    // Counted after open(), so the list request is already included and any rise comes from
    // enterRoom().
    size_t before = peer.requestCount();
    // The id becomes part of the request path, so anything but plain digits is refused. The last
    // one is all digits but exceeds the 32-bit maximum of 2147483647.
    for (const char* id : {"", "12/../../UserService/logout", "1 2", "99999999999"}) {
        kel::ZoneFriendController::enterRoom(screen, id);
        EXPECT_EQ(tips().back(), "抱歉！加入房间失败") << id;
    }
    // A request sent by mistake would need a moment to reach the peer, so the count is compared
    // only after 50 ms.
    test::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(peer.requestCount(), before);
}
