// The lobby screens against the real development server, in this process on a free loopback port.
#include <memory>

#include "Log.h"
#include "Server.h"
#include "engine/net/HttpClient.h"
#include "engine/ui/ListView.h"
#include "tests/lobby_main/LobbyFixture.h"

using namespace lobbytest;

namespace {

// Runs the lobby against a devserver::Server instead of the fixture's peer. Everything else, such
// as the temporary directory, log capture and node lookup, comes from LobbyFixture.
class DevServerTest : public LobbyFixture {
  protected:
    void SetUp() override {
        // Has to come first: it creates the directory used for dev.db, points the director at the
        // peer and clears the function table. The base URL and the "weixin" function set below
        // would otherwise be overwritten.
        LobbyFixture::SetUp();
        devserver::ServerConfig config;
        config.host = "127.0.0.1";
        config.port = 0;
        config.seed = 7;
        config.seeded = true;
        config.bots = 0;
        config.dbPath = dir + "dev.db";
        devserver::Log::setQuiet(true);
        server = std::make_unique<devserver::Server>(config);
        ASSERT_TRUE(server->start()) << server->error();
        server->runInBackground();
        // Port 0 above lets the system choose, so the real number is known only from the started
        // server.
        kel::KelDirector::getInstance()->setHttpBaseUrl("http://127.0.0.1:" + std::to_string(server->port()));
        fn::FunctionFactory::getInstance()->addFunction(
            "weixin", [](std::string arg) { return std::string(arg == "checkInstalled" ? "true" : ""); });
    }
    void TearDown() override {
        // The server stops before the base class deletes the directory that holds its database.
        if (server) server->stop();
        server.reset();
        LobbyFixture::TearDown();
    }
    // One JSON request through the director, pumped until it is answered.
    int call(bool post, const std::string& path, const kel::KelDirector::Params& params,
             rapidjson::Document* out = nullptr) {
        int code = 0;
        bool done = false;
        auto cb = [&](int c, rapidjson::Document& doc) {
            code = c;
            // Copied with the allocator of `out`, so the caller's document does not depend on the
            // reply document after the callback ends.
            if (out) out->CopyFrom(doc, out->GetAllocator());
            done = true;
        };
        auto* d = kel::KelDirector::getInstance();
        if (post)
            d->httpPostGetJson(path, params, cb, this);
        else
            d->httpGetJson(path, params, cb, this);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. Without an answer the code stays 0, which fails the callers'
        // comparison.
        EXPECT_TRUE(test::pumpUntil([&] { return done; })) << path;
        return code;
    }
    bool waitFor(const std::string& name) {
        return test::pumpUntil([&] { return find(name) != nullptr; });
    }
    std::unique_ptr<devserver::Server> server;
};

}  // namespace

TEST_F(DevServerTest, GuestWalksFromTheLobbyToTablesAndFriendRoomsAndLogsOut) {
    rapidjson::Document user;
    auto params = kel::loginClientParams();
    params["username"] = "";
    params["password"] = "";
    ASSERT_EQ(call(true, "/rest/UserService/login_guest", params, &user), 200);
    kel::KelManager::getInstance()->readUser(user);

    show("layout/main.kel");
    ASSERT_TRUE(test::pumpUntil([&] { return !find("waitLayer")->isVisible(); }));
    // The day's rank: nobody won a hand today, and the panel says so.
    EXPECT_TRUE(get<ui::ListView>("rankList")->getItems().empty());
    EXPECT_TRUE(find("rankEmpty")->isVisible());
    // Whatever the day's one-time notice or gift was, close it.
    for (const char* dialog : {"noticeDialog", "messageDialog", "stub_dailygift"})
        if (Node* d = find(dialog)) d->removeFromParent();
    shot("dev_main");

    tap("zoneType1");
    ASSERT_TRUE(waitFor("zoneScene"));
    step(0.5f);
    auto* zones = get<ui::ListView>("listView");
    ASSERT_EQ(zones->getItems().size(), 2u);  // 1 and 2 are of type 1
    shot("dev_zones");

    // Zone 2 has no address of its own: the server names one.
    Node* zone2 = zones->getItems().at(1);
    ASSERT_EQ(static_cast<kel::Zone*>(zone2->getUserData())->id, 2);
    tap(find(zone2, "cellBtn"));
    ASSERT_TRUE(waitLog("onStartGame,roomid == 2 address == ws://"));

    // Zone 9, the first of type 3: the friend rooms; create one and join it.
    engine::UserDefault::getInstance()->setIntegerForKey("zone_type", 3);
    show("layout/zone.kel");
    zones = get<ui::ListView>("listView");
    ASSERT_EQ(zones->getItems().size(), 4u);  // 9, 10, 11 and 12 are of type 3
    ASSERT_EQ(static_cast<kel::Zone*>(zones->getItems().at(0)->getUserData())->id, 9);
    tap(find(zones->getItems().at(0), "cellBtn"));
    ASSERT_TRUE(waitFor("zoneFriendDialog"));
    tap("create");
    ASSERT_TRUE(test::pumpUntil([&] { return !tips().empty(); }));
    EXPECT_EQ(tips().back(), "恭喜！创建房间成功");
    Node* dialog = find("zoneFriendDialog");
    auto* rooms = dynamic_cast<ui::ListView*>(find(dialog, "listView"));
    ASSERT_TRUE(test::pumpUntil([&] { return !rooms->getItems().empty(); }));
    shot("dev_friend_rooms");
    logs.clear();
    tap(find(rooms->getItems().at(0), "join"));
    ASSERT_TRUE(waitLog("onStartGame,roomid == "));
    EXPECT_TRUE(hasLog("table address ws://"));
    EXPECT_TRUE(hasLog("/GameTolvSocketBean/9@"));

    // The profile, its history, and logging out (a guest is asked first).
    blank();
    kel::KelDirector::getInstance()->addNode(running(), "layout/user.kel", nullptr);
    frames(1);
    tap("userFortuneTab");
    ASSERT_TRUE(waitLog("loadUserScores"));
    ASSERT_TRUE(test::pumpUntil([&] { return !find("loading")->isVisible(); }));
    tap("userInfoTab");
    tap("exit");
    EXPECT_EQ(text("msg"), "确定注销？");
    tap("ok");
    ASSERT_TRUE(waitFor("stub_login"));
    EXPECT_EQ(call(false, "/rest/UserService/user", {}), 403);
}
