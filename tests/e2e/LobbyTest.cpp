// Logins, sessions, lobby data and account errors: the client's requests and readers against the server.
#include <algorithm>
#include <set>

#include "ClientServerFixture.h"
#include "engine/io/UserDefault.h"
#include "framework/JsonUtil.h"

using e2e::Reply;
using kel::JsonUtil;
using kel::KelManager;

namespace {
class Lobby : public e2e::ClientServerFixture {};
}  // namespace

TEST_F(Lobby, GuestLoginKeepsItsSessionInTheCookieJarUntilLogout) {
    startServer();
    kel::User* user = loginGuest();
    EXPECT_GT(user->id, 0);
    EXPECT_EQ(user->type, 10);
    EXPECT_EQ(user->name.rfind("guest", 0), 0u) << user->name;
    EXPECT_FALSE(user->realName.empty());
    EXPECT_EQ(user->score, 20000);
    EXPECT_EQ(user->token.size(), 48u);
    EXPECT_EQ(user->levelValue, 1);
    EXPECT_FALSE(user->levelName.empty());
    EXPECT_EQ(user->count3, 0);
    EXPECT_FALSE(KelManager::getInstance()->userDirty);
    // The server switches client features through "preferes".
    EXPECT_TRUE(logged("read prefer show_rank 1"));
    EXPECT_TRUE(engine::UserDefault::getInstance()->getBoolForKey("show_rank", false));
    EXPECT_FALSE(engine::UserDefault::getInstance()->getBoolForKey("show_wechatservice", true));

    // The session cookie came back through the client's jar: the user is known, with a fresh table token.
    const std::string firstToken = user->token;
    Reply me = get("/rest/UserService/user");
    ASSERT_EQ(me.code, 200);
    KelManager::getInstance()->readUser(me.doc);
    EXPECT_EQ(user->id, kel::JsonUtil::getInt(&me.doc, "id"));
    EXPECT_NE(user->token, firstToken);

    // The guest logs in again with the name and password the client keeps.
    const int id = user->id;
    Reply again =
        login("/rest/UserService/login_guest", {{"username", user->name}, {"password", user->name}});
    ASSERT_EQ(again.code, 200);
    EXPECT_EQ(kel::JsonUtil::getInt(&again.doc, "id"), id);

    // After logout the server no longer knows the session: 403, and the status callback runs first.
    std::vector<std::string> order;
    kel::KelDirector::getInstance()->setHttpStatusCallback(
        403, [&](int s) { order.push_back("status " + std::to_string(s)); });
    EXPECT_EQ(post("/rest/UserService/logout").code, 200);
    bool done = false;
    kel::KelDirector::getInstance()->httpGetJson(
        "/rest/UserService/user",
        [&](int code, rapidjson::Document&) {
            order.push_back("caller " + std::to_string(code));
            done = true;
        },
        this);
    ASSERT_TRUE(test::pumpUntil([&] { return done; }));
    EXPECT_EQ(order, (std::vector<std::string>{"status 403", "caller 403"}));
    // "logout" answers 200 also without a session.
    EXPECT_EQ(post("/rest/UserService/logout").code, 200);
}

TEST_F(Lobby, TheSessionSurvivesARestartButNotAnEmptyJar) {
    startServer();
    loginGuest();
    ASSERT_EQ(get("/rest/UserService/user").code, 200);
    ASSERT_EQ(engine::HttpClient::getInstance()->getCookieFilename(), m_jar);
    // A restart: a new client reads the jar the old one wrote, so the start-up "user" request is known.
    engine::HttpClient::destroyInstance();
    engine::HttpClient::getInstance()->enableCookies(m_jar.c_str());
    ASSERT_EQ(get("/rest/UserService/user").code, 200);
    // A new client with an empty jar (a reinstalled application) has no session.
    engine::HttpClient::destroyInstance();
    std::remove(m_jar.c_str());
    engine::HttpClient::getInstance()->enableCookies(m_jar.c_str());
    int statusSeen = 0;
    kel::KelDirector::getInstance()->setHttpStatusCallback(403, [&](int s) { statusSeen = s; });
    EXPECT_EQ(get("/rest/UserService/user").code, 403);
    EXPECT_EQ(get("/rest/GameService/data").code, 403);
    EXPECT_EQ(statusSeen, 403);
}

TEST_F(Lobby, GameDataFillsTheDataManagerAsServed) {
    startServer();
    loginGuest();
    auto* data = KelManager::getInstance();
    int calls = 0;
    data->onGameData("/rest/GameService/data", this, [&] { ++calls; });
    ASSERT_TRUE(test::pumpUntil([&] { return calls == 1; }));
    EXPECT_TRUE(data->gameDataLoaded);
    ASSERT_TRUE(data->lastDataDay.has_value());

    // Zones in reply order, with ids, types, modes and addresses as the server serves them.
    std::vector<int> ids, types, modes;
    for (kel::Zone* z : data->zones) {
        ids.push_back(z->id);
        types.push_back(z->type);
        modes.push_back(z->mode);
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 9, 10, 11, 12}));
    EXPECT_EQ(types, (std::vector<int>{1, 1, 2, 2, 3, 3, 3, 3}));
    EXPECT_EQ(modes, (std::vector<int>{0, 0, 0, 0, 1, 1, 2, 2}));
    const std::string wsBase = "ws://127.0.0.1:" + std::to_string(m_server->port());
    kel::Zone* z1 = data->getZone(1);
    ASSERT_TRUE(z1);
    EXPECT_EQ(z1->name, "新手场");
    EXPECT_EQ(z1->betScore, 5);
    EXPECT_EQ(z1->minScore, 100);
    EXPECT_EQ(z1->maxScore, 150000);
    EXPECT_EQ(z1->maxLoseScore, 2000);
    EXPECT_EQ(z1->maxLoseDesc, "2千");
    EXPECT_EQ(z1->address, wsBase + "/GameTolvSocketBean/1");
    EXPECT_EQ(z1->options, (std::map<std::string, std::string>{{"blinds", "5/10"}, {"seats", "6"}}));
    EXPECT_EQ(data->getZone(2)->address, "");
    EXPECT_EQ(data->getZone(4)->options.size(), 0u);
    EXPECT_EQ(data->getZone(11)->ticketScore, 1);
    EXPECT_EQ(data->getZone(12)->ticketScore, 5);

    ASSERT_EQ(data->products.size(), 4u);
    EXPECT_EQ(data->products[0]->id, 1);
    EXPECT_EQ(data->products[0]->quantity, 10000);
    EXPECT_EQ(data->products[0]->type, "chips");
    EXPECT_EQ(data->products[3]->id, 11);
    EXPECT_EQ(data->products[3]->type, "ticket");
    ASSERT_EQ(data->payments.size(), 1u) << "only payments a desktop can complete";
    EXPECT_EQ(data->payments[0]->name, "iap");

    ASSERT_EQ(data->notices.size(), 3u);
    EXPECT_EQ(data->notices.at(1)->size(), 2u);
    EXPECT_EQ(data->notices.at(2)->size(), 1u);
    EXPECT_EQ(data->notices.at(3)->size(), 1u);
    kel::Message* link = data->notices.at(1)->at(1);
    EXPECT_EQ(link->action, "innerbrowser");
    EXPECT_EQ(link->actionArg, base() + "/static/notice/daily.html") << "a page of the server itself";

    ASSERT_EQ(data->dailyGifts.size(), 7u);
    EXPECT_EQ(data->dailyGifts[0]->value, 500);
    EXPECT_EQ(data->dailyGifts[6]->value, 6000);
    EXPECT_EQ(data->giftDay, 1);  // a new account's first day
    ASSERT_EQ(data->adTypes.size(), 2u);
    EXPECT_EQ(data->adTypes[0]->type, 3);
    EXPECT_EQ(data->adTypes[0]->name, "videoad_desktop");
    EXPECT_EQ(data->adTypes[0]->priority, 3);
    EXPECT_TRUE(data->scoreRank.empty());  // only "data?scoreRank=1" carries a rank list

    // Same day: the cache answers at once, whatever the path.
    data->onGameData("/rest/GameService/data?scoreRank=1", this, [&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(data->scoreRank.empty());

    // The literal query path brings the rank list the lobby opens with, the day's: nobody has won a hand
    // today, so it is empty (the seeded accounts' 200000 are the all-time list's).
    data->lastDataDay.reset();
    data->scoreRank.push_back(kel::ScoreRank());
    data->onGameData("/rest/GameService/data?scoreRank=1", this, [&] { ++calls; });
    ASSERT_TRUE(test::pumpUntil([&] { return calls == 3; }));
    EXPECT_TRUE(data->scoreRank.empty());
}

TEST_F(Lobby, ProductsActivitiesAndZoneAddress) {
    startServer();
    loginGuest();
    auto* data = KelManager::getInstance();
    std::vector<kel::Product*> products;
    bool got = false;
    data->onProducts("/rest/GameService/products", this, [&](std::vector<kel::Product*>& list) {
        products = list;
        got = true;
    });
    ASSERT_TRUE(test::pumpUntil([&] { return got; }));
    ASSERT_EQ(products.size(), 4u);
    EXPECT_EQ(products[1]->title, "6万筹码");
    EXPECT_EQ(products[1]->amount, 30);
    EXPECT_EQ(products[1]->orderNum, 2);

    got = false;
    std::vector<std::string> actionTypes;
    data->onActivities("/rest/GameService/activities", false, this, [&](std::vector<kel::Activity*>& list) {
        for (auto* a : list)
            actionTypes.push_back(a->actionType);
        got = true;
    });
    ASSERT_TRUE(test::pumpUntil([&] { return got; }));
    EXPECT_EQ(actionTypes, (std::vector<std::string>{"client", "share", "video", "zhuanpan", "server"}));
    EXPECT_EQ(data->activities[0]->action, "innerbrowser");

    // A zone without an address: the zone entry asks for one.
    Reply address = get("/rest/GameService/zone_address", {{"id", "2"}});
    ASSERT_EQ(address.code, 200);
    EXPECT_EQ(kel::JsonUtil::getString(&address.doc, "url"),
              "ws://127.0.0.1:" + std::to_string(m_server->port()) + "/GameTolvSocketBean/2@1")
        << "a table of the zone with a free seat";
    // A match zone has no tables: the client shows "no free server" for any status but 200.
    EXPECT_EQ(get("/rest/GameService/zone_address", {{"id", "11"}}).code, 404);
}

TEST_F(Lobby, AccountErrorsReachTheCallerAsTheirStatus) {
    startServer();
    // The text message code is fixed by the server's settings.
    ASSERT_EQ(post("/rest/UserService/send_vsms", {{"mobile", "13800000001"}}).code, 200);
    ASSERT_EQ(post("/rest/UserService/send_vsms", {{"mobile", "13912345678"}}).code, 200);
    struct Case {
        const char* path;
        kel::KelDirector::Params params;
        int code;
    };
    const std::vector<Case> cases = {
        {"/rest/UserService/login", {{"username", "dev1"}, {"password", "wrong"}}, 422},
        {"/rest/UserService/login", {{"username", "nobody"}, {"password", "e2e-dev-pass"}}, 431},
        {"/rest/UserService/login", {{"username", ""}, {"password", ""}}, 431},
        {"/rest/UserService/login_guest", {{"username", "guest00000000"}, {"password", "x"}}, 431},
        {"/rest/UserService/login_mobile", {{"mobile", "13800000001"}, {"vcode", "000000"}}, 433},
        {"/rest/UserService/login_mobile", {{"mobile", "13912345678"}, {"vcode", "135790"}}, 431},
        {"/rest/UserService/login_third",
         {{"usertype", "8"}, {"usertoken", "not-a-code"}, {"appid", "3"}},
         422},
        {"/rest/UserService/login_mobile", {{"mobile", "13800000001"}, {"vcode", "135790"}}, 200},
        {"/rest/UserService/login", {{"username", "dev2"}, {"password", "e2e-dev-pass"}}, 200},
    };
    for (const Case& c : cases) {
        Reply r = login(c.path, c.params);
        EXPECT_EQ(r.code, c.code) << c.path << " "
                                  << (c.params.count("username") ? c.params.at("username") : "");
        if (c.code != 200) {
            EXPECT_TRUE(r.doc.IsNull()) << "a failure hands the caller an empty document";
        }
    }
    // The code was used once: the mobile login above went through as dev1.
    Reply me = get("/rest/UserService/user");
    ASSERT_EQ(me.code, 200);
    EXPECT_EQ(kel::JsonUtil::getString(&me.doc, "name"), "dev2");

    // Bindings while logged in: a wrong code 433, a number held by another account 426.
    ASSERT_EQ(post("/rest/UserService/send_vsms", {{"mobile", "13700000002"}}).code, 200);
    EXPECT_EQ(
        post("/rest/UserService/binder", {{"type", "9"}, {"openId", "13700000002"}, {"token", "1"}}).code,
        433);
    ASSERT_EQ(post("/rest/UserService/send_vsms", {{"mobile", "13800000001"}}).code, 200);
    EXPECT_EQ(
        post("/rest/UserService/binder", {{"type", "9"}, {"openId", "13800000001"}, {"token", "135790"}})
            .code,
        426);
}

TEST_F(Lobby, ProfileEditsAndBindingsRoundTrip) {
    startServer();
    loginGuest();
    auto* data = KelManager::getInstance();
    // Form encoding on one side, decoding on the other: spaces, separators and UTF-8 survive.
    const std::string nickname = "Big Tom & co=1 老王+";
    EXPECT_EQ(post("/rest/UserService/user/realName", {{"realName", nickname}}).code, 200);
    EXPECT_EQ(post("/rest/UserService/user/gender", {{"gender", "1"}}).code, 200);
    EXPECT_EQ(post("/rest/UserService/user/gender", {{"gender", "2"}}).code, 400);
    Reply me = get("/rest/UserService/user");
    ASSERT_EQ(me.code, 200);
    data->readUser(me.doc);
    EXPECT_EQ(data->getUser()->realName, nickname);
    EXPECT_EQ(data->getUser()->gender, 1);

    EXPECT_EQ(post("/rest/UserService/binder", {{"type", "8"}, {"token", "wxdev-e2e_open-1"}}).code, 200);
    Reply binds = get("/rest/UserService/binders");
    ASSERT_EQ(binds.code, 200);
    data->readUserBind(binds.doc);
    EXPECT_TRUE(data->isBind(8));
    EXPECT_FALSE(data->isBind(9));
    // The bound WeChat account logs in as this user.
    Reply wx = login("/rest/UserService/login_third",
                     {{"usertype", "8"}, {"usertoken", "wxdev-e2e_open-1"}, {"appid", "3"}});
    ASSERT_EQ(wx.code, 200);
    EXPECT_EQ(JsonUtil::getInt(&wx.doc, "id"), data->getUser()->id);
}

TEST_F(Lobby, DailyGiftAndActivityRewardsAgreeWithTheServersChips) {
    startServer();
    loginGuest();
    auto* data = KelManager::getInstance();
    ASSERT_TRUE(loadGameData());
    ASSERT_EQ(data->giftDay, 1);
    int64_t chips = data->getUser()->score;

    // The daily gift screen credits the gift of its day itself; the server must credit the same.
    ASSERT_EQ(post("/rest/GameService/daygift").code, 200);
    chips += data->dailyGifts.at(static_cast<size_t>(data->giftDay - 1))->value;
    EXPECT_EQ(post("/rest/GameService/daygift").code, 409) << "once a day";
    data->lastDataDay.reset();
    ASSERT_TRUE(loadGameData("/rest/GameService/dailydata"));
    EXPECT_LT(data->giftDay, 1) << "no gift due after collecting it";
    EXPECT_EQ(data->notices.at(1)->size(), 4u) << "the daily reply adds its notices";
    EXPECT_EQ(data->zones.size(), 8u) << "members the daily reply lacks leave their lists";

    // An activity's start adds its "score" to the chips; its completion sets them to its "score".
    Reply start = get("/rest/GameService/activity/5");
    ASSERT_EQ(start.code, 200);
    chips += JsonUtil::getInt(&start.doc, "score");
    Reply video = get("/rest/GameService/activity/3");
    ASSERT_EQ(video.code, 200);
    EXPECT_EQ(JsonUtil::getString(&video.doc, "action"), "videoad");
    chips += JsonUtil::getInt(&video.doc, "score");
    Reply done = post("/rest/GameService/activity/3");
    ASSERT_EQ(done.code, 200);
    EXPECT_TRUE(JsonUtil::getValue(&done.doc, "reload").IsTrue());
    EXPECT_FALSE(JsonUtil::getString(&done.doc, "message").empty());
    EXPECT_EQ(JsonUtil::getInt64(&done.doc, "score"), chips + 500);
    Reply me = get("/rest/UserService/user");
    ASSERT_EQ(me.code, 200);
    EXPECT_EQ(JsonUtil::getInt64(&me.doc, "score"), chips + 500);

    // Rank lists of the rank tab read into a list of their own.
    Reply rank = get("/rest/GameService/score_rank", {{"type", "total"}});
    ASSERT_EQ(rank.code, 200);
    std::vector<kel::ScoreRank> rows;
    KelManager::readScoreRank(rank.doc, rows);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_GE(rows[0].score, rows[1].score);
}
