// The lobby REST API over real HTTP on loopback.
#include <gtest/gtest.h>

#include <set>

#include "TestClients.h"

using devtest::HttpClient;
using devtest::HttpResult;

namespace {

// Starts a server for each test and drives its REST routes with HTTP clients, checking status
// codes and reply fields. The fixture owns the server, so it runs until the test ends, while the
// clients know only its port. A login stays with the client object that made it, so client() gives
// a caller without a session and guest() one that has it. Inside a test the order of calls
// matters, because later checks build on the sessions, codes, orders and scores that earlier calls
// left on the server.
struct LobbyApi : ::testing::Test {
    std::unique_ptr<devserver::Server> server;
    int port = 0;
    void SetUp() override {
        server = devtest::startServer(devtest::quickConfig());
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against port 0.
        ASSERT_TRUE(server);
        port = server->port();
    }
    HttpClient client() { return HttpClient(port); }
    // A logged-in new guest.
    HttpClient guest(rapidjson::Document* user = nullptr) {
        HttpClient c(port);
        auto r =
            c.post("/rest/UserService/login_guest", {{"username", ""}, {"password", ""}, {"platform", "2"}});
        // ASSERT_EQ can't stand here: gtest's fatal assertions need a function that returns void.
        EXPECT_EQ(r.status, 200);
        // A rapidjson document can be moved but not copied, so the caller's document takes over
        // the parsed reply.
        if (user) *user = r.json();
        return c;
    }
};

}  // namespace

// The first half calls routes without a session and the second half with one, so a 403 in the
// first part can't be mistaken for a refusal of the parameters.
TEST_F(LobbyApi, RoutesNeedALoginAndAnswerTheirStatuses) {
    HttpClient anon = client();
    const char* gets[] = {
        "/rest/UserService/user",         "/rest/UserService/binders",    "/rest/GameService/data",
        "/rest/GameService/dailydata",    "/rest/GameService/products",   "/rest/GameService/activities",
        "/rest/GameService/score_rank",   "/rest/GameService/scores",     "/rest/GameService/rooms",
        "/rest/GameService/zone_address", "/rest/GameService/activity/1", "/rest/GameService/applications"};
    for (const char* p : gets)
        EXPECT_EQ(anon.get(p).status, 403) << p;
    const char* posts[] = {
        "/rest/UserService/binder",     "/rest/UserService/user/gender", "/rest/UserService/user/realName",
        "/rest/GameService/room",       "/rest/GameService/room/1",      "/rest/GameService/pay",
        "/rest/GameService/pay_result", "/rest/GameService/daygift",     "/rest/GameService/activity/1"};
    for (const char* p : posts)
        EXPECT_EQ(anon.post(p).status, 403) << p;
    // Logging out without a session is no error.
    EXPECT_EQ(anon.post("/rest/UserService/logout").status, 200);
    // An unknown service and a wrong verb are reported as such even to a caller without a login,
    // not hidden behind 403.
    EXPECT_EQ(anon.get("/rest/NoService/x").status, 404);
    EXPECT_EQ(anon.get("/rest/UserService/login").status, 405);

    HttpClient c = guest();
    struct Case {
        bool post;
        const char* path;
        std::map<std::string, std::string> params;
        int status;
    };
    // The rows run in order on one guest. 400 stands for a value the route won't take, such as a
    // page size of 1000 or a type of "year"; 404 for a well-formed request whose target isn't
    // there, such as zone 11. A room id in the path differs: "abc" gives 404 just like 999, while
    // a malformed zone id in a parameter gives 400.
    const Case cases[] = {
        {false, "/rest/GameService/score_rank", {{"type", "day"}}, 200},
        {false, "/rest/GameService/score_rank", {{"type", "week"}}, 200},
        {false, "/rest/GameService/score_rank", {{"type", "total"}}, 200},
        {false, "/rest/GameService/score_rank", {{"type", "year"}}, 400},
        {false, "/rest/GameService/scores", {{"pageOffset", "0"}, {"pageSize", "10"}}, 200},
        {false, "/rest/GameService/scores", {{"pageOffset", "-1"}, {"pageSize", "10"}}, 400},
        {false, "/rest/GameService/scores", {{"pageOffset", "0"}, {"pageSize", "1000"}}, 400},
        {false, "/rest/GameService/zone_address", {{"id", "2"}}, 200},
        {false, "/rest/GameService/zone_address", {{"id", "11"}}, 404},
        {false, "/rest/GameService/zone_address", {{"id", "1 OR 1=1"}}, 400},
        {false, "/rest/GameService/rooms", {{"type", "1"}}, 200},
        {true, "/rest/GameService/room", {{"zoneId", "1"}}, 404},
        {true, "/rest/GameService/room/999", {}, 404},
        {true, "/rest/GameService/room/abc", {}, 404},
        {true, "/rest/UserService/user/gender", {{"gender", "2"}}, 400},
        {true, "/rest/UserService/user/gender", {{"gender", "1"}}, 200},
        {true, "/rest/UserService/user/realName", {{"realName", ""}}, 400},
        {true, "/rest/UserService/user/realName", {{"realName", "小王"}}, 200},
        {true, "/rest/GameService/pay", {{"itemId", "99"}, {"itemType", "product"}, {"payType", "iap"}}, 404},
        {true, "/rest/GameService/pay", {{"itemId", "1"}, {"itemType", "product"}, {"payType", "card"}}, 400},
        {true, "/rest/GameService/pay_result", {{"orderNum", "KEL1"}, {"receipt", "x"}}, 404},
        {false, "/rest/GameService/activity/77", {}, 404},
        {false, "/rest/GameService/activity/1", {}, 409},
        {false, "/rest/GameService/applications", {{"platform", "2"}}, 200},
    };
    for (const Case& k : cases) {
        HttpResult r = k.post ? c.post(k.path, k.params) : c.get(k.path, k.params);
        EXPECT_EQ(r.status, k.status) << k.path;
    }
    // Gender 2 and the empty name were refused before gender 1 and the new name were accepted, so
    // the record must now hold the accepted pair.
    auto user = c.get("/rest/UserService/user").json();
    EXPECT_EQ(user["gender"].GetInt(), 1);
    EXPECT_EQ(std::string(user["realName"].GetString()), "小王");
}

// The first client stays logged in while other clients log in, and is used again at the end to
// check its own logout.
TEST_F(LobbyApi, GuestAndAccountLogins) {
    rapidjson::Document user;
    HttpClient c = guest(&user);
    // A copy, since the string inside the document belongs to the document, and the name is needed
    // for the logins below.
    std::string name = user["name"].GetString();
    EXPECT_EQ(user["type"].GetInt(), 10);
    EXPECT_FALSE(std::string(user["token"].GetString()).empty());
    EXPECT_TRUE(user["preferes"].IsObject());
    // The guest comes back with its name as password.
    HttpClient again = client();
    auto r = again.post("/rest/UserService/login_guest", {{"username", name}, {"password", name}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json()["id"].GetInt(), user["id"].GetInt());
    // Stops the test here if the count is wrong, because the next line reads the first cookie.
    ASSERT_EQ(r.setCookies.size(), 1u);
    // HttpOnly keeps the session cookie out of reach of scripts in a page.
    EXPECT_NE(r.setCookies[0].find("HttpOnly"), std::string::npos);
    // One side is a std::string, so the texts are compared and not two pointers.
    EXPECT_NE(r.json()["token"].GetString(), std::string(user["token"].GetString())) << "a fresh token";
    // A known name with a wrong password gives 422 for guests and accounts alike; a name nobody
    // has gives 431.
    EXPECT_EQ(client().post("/rest/UserService/login_guest", {{"username", name}, {"password", "x"}}).status,
              422);
    EXPECT_EQ(client()
                  .post("/rest/UserService/login", {{"username", "dev1"}, {"password", "test-dev-pass"}})
                  .status,
              200);
    EXPECT_EQ(client().post("/rest/UserService/login", {{"username", "dev1"}, {"password", "wrong"}}).status,
              422);
    EXPECT_EQ(client().post("/rest/UserService/login", {{"username", "nobody"}, {"password", "x"}}).status,
              431);
    // Logging out ends the session.
    EXPECT_EQ(c.get("/rest/UserService/user").status, 200);
    // The client's session outlived the second login of the same guest, so a new login doesn't end
    // older ones. Only its own logout turns the 200 above into the 403 below.
    EXPECT_EQ(c.post("/rest/UserService/logout").status, 200);
    EXPECT_EQ(c.get("/rest/UserService/user").status, 403);
}

// After send_vsms the server accepts 246810 as the number's code. The statuses tell the cases
// apart: 433 for a code that is wrong, used or not sent, 431 for a right code on a number without
// an account, 426 for an identity another account already has, and 422 for a WeChat token that
// isn't accepted.
TEST_F(LobbyApi, MobileAndWeixinLoginsAndBindings) {
    HttpClient phone = client();
    EXPECT_EQ(phone.post("/rest/UserService/send_vsms", {{"mobile", "13800000001"}}).status, 200);
    EXPECT_EQ(
        phone.post("/rest/UserService/login_mobile", {{"mobile", "13800000001"}, {"vcode", "111111"}}).status,
        433);
    // The wrong try before this one didn't use up the code, so no second message is needed.
    auto r = phone.post("/rest/UserService/login_mobile", {{"mobile", "13800000001"}, {"vcode", "246810"}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(std::string(r.json()["name"].GetString()), "dev1");
    // The code is used up.
    EXPECT_EQ(
        phone.post("/rest/UserService/login_mobile", {{"mobile", "13800000001"}, {"vcode", "246810"}}).status,
        433);
    // The code is checked before the number: without a code sent, an unbound number looks like any other.
    EXPECT_EQ(
        phone.post("/rest/UserService/login_mobile", {{"mobile", "13900000000"}, {"vcode", "246810"}}).status,
        433);
    // With a code sent, the same request as above passes the code check and reaches the account
    // lookup, so 433 becomes 431.
    phone.post("/rest/UserService/send_vsms", {{"mobile", "13900000000"}});
    EXPECT_EQ(
        phone.post("/rest/UserService/login_mobile", {{"mobile", "13900000000"}, {"vcode", "246810"}}).status,
        431);

    HttpClient g = guest();
    // The earlier code for this number was spent by the login. A new one is needed so that the
    // binding fails on ownership and not on the code.
    g.post("/rest/UserService/send_vsms", {{"mobile", "13800000001"}});
    EXPECT_EQ(
        g.post("/rest/UserService/binder", {{"openId", "13800000001"}, {"token", "246810"}, {"type", "9"}})
            .status,
        426)
        << "dev1 has this number";
    // A number no account has: a wrong code leaves it unbound and its code still usable, so the
    // second binding succeeds.
    g.post("/rest/UserService/send_vsms", {{"mobile", "13800000002"}});
    EXPECT_EQ(
        g.post("/rest/UserService/binder", {{"openId", "13800000002"}, {"token", "000000"}, {"type", "9"}})
            .status,
        433);
    EXPECT_EQ(
        g.post("/rest/UserService/binder", {{"openId", "13800000002"}, {"token", "246810"}, {"type", "9"}})
            .status,
        200);
    // Type 8 is bound by its token alone, without an openId or a text message.
    EXPECT_EQ(g.post("/rest/UserService/binder", {{"type", "8"}, {"token", "garbage"}}).status, 422);
    EXPECT_EQ(g.post("/rest/UserService/binder", {{"type", "8"}, {"token", "wxdev-alice"}}).status, 200);
    auto binds = g.get("/rest/UserService/binders").json();
    ASSERT_TRUE(binds.IsArray());
    // Exactly two, since the refused attempts must leave no binding; the lines below index both.
    ASSERT_EQ(binds.Size(), 2u);
    // The list isn't in the order of binding: type 9 was bound first, yet type 8 comes first.
    EXPECT_EQ(binds[0]["type"].GetInt(), 8);
    EXPECT_EQ(std::string(binds[1]["openid"].GetString()), "13800000002");
    HttpClient other = guest();
    EXPECT_EQ(other.post("/rest/UserService/binder", {{"type", "8"}, {"token", "wxdev-alice"}}).status, 426);

    // WeChat login finds the bound account, and makes a new one for a new openid.
    auto me = g.get("/rest/UserService/user").json();
    // A fresh client with no session, so the token alone must lead to the guest's account.
    auto wx = client().post("/rest/UserService/login_third",
                            {{"usertype", "8"}, {"usertoken", "wxdev-alice"}, {"appid", "3"}});
    ASSERT_EQ(wx.status, 200);
    EXPECT_EQ(wx.json()["id"].GetInt(), me["id"].GetInt());
    // This token was never bound, so the login creates an account and still answers 200, unlike an
    // unknown mobile number, which gets 431.
    auto bob = client().post("/rest/UserService/login_third",
                             {{"usertype", "8"}, {"usertoken", "wxdev-bob"}, {"appid", "3"}});
    ASSERT_EQ(bob.status, 200);
    EXPECT_NE(bob.json()["id"].GetInt(), me["id"].GetInt());
    EXPECT_EQ(
        client().post("/rest/UserService/login_third", {{"usertype", "8"}, {"usertoken", "nope"}}).status,
        422);
}

// Checks that the game data of a new guest covers the different cases a client has to handle, then
// that the daily gift changes both the score and the gift day.
TEST_F(LobbyApi, GameDataCarriesEveryKindOfRecord) {
    HttpClient c = guest();
    auto d = c.get("/rest/GameService/data?scoreRank=1").json();
    ASSERT_TRUE(d.IsObject());
    // Each flag is raised by at least one zone in the loop; they are judged together afterwards,
    // so the order of the zones doesn't matter.
    bool withAddress = false, withoutAddress = false, types[3] = {false, false, false};
    std::set<int> ids;
    for (auto& z : d["zones"].GetArray()) {
        ids.insert(z["id"].GetInt());
        if (z["mode"].GetInt() == 0) {
            (std::string(z["address"].GetString()).empty() ? withoutAddress : withAddress) = true;
            // The array has three slots, so a zone of mode 0 must have a type from 0 to 2.
            types[z["type"].GetInt()] = true;
        }
    }
    EXPECT_TRUE(withAddress && withoutAddress && types[1] && types[2]);
    for (int id : {9, 10, 11, 12})
        EXPECT_TRUE(ids.count(id)) << id;
    EXPECT_GE(d["products"].Size(), 2u);
    EXPECT_GE(d["payments"].Size(), 1u);
    EXPECT_TRUE(d["scoreRank"].IsArray());
    std::set<int> noticeTypes;
    for (auto& n : d["notices"].GetArray())
        noticeTypes.insert(n["type"].GetInt());
    // Comparing whole sets demands that all three types occur and that no other does.
    EXPECT_EQ(noticeTypes, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(d["dailyGifts"].Size(), 7u);
    EXPECT_EQ(d["giftDay"].GetInt(), 1);
    EXPECT_GE(d["adTypes"].Size(), 1u);
    // The rank list is sent on request only; without the parameter the field is left out
    // altogether, not sent empty.
    EXPECT_FALSE(c.get("/rest/GameService/data").json().HasMember("scoreRank"));
    auto daily = c.get("/rest/GameService/dailydata").json();
    EXPECT_TRUE(daily.HasMember("notices") && daily.HasMember("giftDay") && !daily.HasMember("zones"));

    // The daily gift once a day.
    auto before = c.get("/rest/UserService/user").json()["score"].GetInt64();
    EXPECT_EQ(c.post("/rest/GameService/daygift").status, 200);
    EXPECT_EQ(c.post("/rest/GameService/daygift").status, 409);
    // One gift of 500 was added although two claims were made: the second got 409 and left the
    // score alone. The gift day then drops from 1 to 0.
    EXPECT_EQ(c.get("/rest/UserService/user").json()["score"].GetInt64(), before + 500);
    EXPECT_EQ(c.get("/rest/GameService/dailydata").json()["giftDay"].GetInt(), 0);
}

// The refused confirmations come before the genuine one, so each is tried on an unpaid order, and
// the genuine one then shows that none of them spoiled it.
TEST_F(LobbyApi, PaymentCreditsOnceAndRefusesForgedReceipts) {
    HttpClient c = guest();
    auto start = c.get("/rest/UserService/user").json()["score"].GetInt64();
    auto order =
        c.post("/rest/GameService/pay", {{"itemId", "1"}, {"itemType", "product"}, {"payType", "iap"}});
    ASSERT_EQ(order.status, 200);
    auto o = order.json();
    EXPECT_EQ(std::string(o["action"].GetString()), "iap");
    std::string arg = o["actionArg"].GetString();
    // The argument is the order number, a space and the receipt. The first space splits it: "KEL1
    // abc" gives "KEL1" here and "abc" below.
    std::string orderNum = arg.substr(0, arg.find(' '));
    std::string receipt = arg.substr(arg.find(' ') + 1);
    // The receipt is intact but one character too long, so a matching beginning isn't enough.
    EXPECT_EQ(
        c.post("/rest/GameService/pay_result", {{"orderNum", orderNum}, {"receipt", receipt + "0"}}).status,
        422);
    std::string forged = receipt;
    // Swaps the first character for one that surely differs: an 'a' becomes 'b', anything else
    // becomes 'a'. The length stays the same, so only the content can give it away.
    forged[0] = forged[0] == 'a' ? 'b' : 'a';
    EXPECT_EQ(c.post("/rest/GameService/pay_result", {{"orderNum", orderNum}, {"receipt", forged}}).status,
              422);
    // Even with the right receipt, another guest gets the same 404 as for an order that doesn't
    // exist.
    HttpClient stranger = guest();
    EXPECT_EQ(
        stranger.post("/rest/GameService/pay_result", {{"orderNum", orderNum}, {"receipt", receipt}}).status,
        404)
        << "another user's order";
    auto paid = c.post("/rest/GameService/pay_result", {{"orderNum", orderNum}, {"receipt", receipt}});
    ASSERT_EQ(paid.status, 200);
    EXPECT_EQ(paid.json()["score"].GetInt64(), start + 10000);
    // Repeating a confirmation isn't an error, so a client that missed the first reply can send it
    // again. The score stays at start + 10000 and "credited" tells that nothing was added.
    auto replay = c.post("/rest/GameService/pay_result", {{"orderNum", orderNum}, {"receipt", receipt}});
    EXPECT_EQ(replay.status, 200);
    EXPECT_EQ(replay.json()["score"].GetInt64(), start + 10000) << "a replayed receipt credits nothing";
    EXPECT_FALSE(replay.json()["credited"].GetBool());
}

// Scores are checked against one balance read before the first activity, so the activities must
// run in this order.
TEST_F(LobbyApi, FriendRoomsAndActivities) {
    HttpClient c = guest();
    auto created = c.post("/rest/GameService/room", {{"zoneId", "9"}});
    ASSERT_EQ(created.status, 200);
    int room9 = created.json()["id"].GetInt();
    int room10 = c.post("/rest/GameService/room", {{"zoneId", "10"}}).json()["id"].GetInt();
    // Both friend-room zones are of type 3; the newest room comes first.
    auto list = c.get("/rest/GameService/rooms", {{"type", "3"}}).json();
    // The server is new for this test, so the two rooms made above are the only ones.
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list[0]["id"].GetInt(), room10);
    EXPECT_EQ(list[1]["id"].GetInt(), room9);
    EXPECT_EQ(list[1]["zoneId"].GetInt(), 9);
    // Creating a room doesn't make its creator a member.
    EXPECT_EQ(list[1]["members"].GetInt(), 0);
    EXPECT_EQ(c.get("/rest/GameService/rooms", {{"type", "1"}}).json().Size(), 0u);
    // Joining a room of zone 9 answers with a table address, while one of zone 10 answers without
    // one; a client has to handle both.
    auto j9 = c.post("/rest/GameService/room/" + std::to_string(room9)).json();
    EXPECT_TRUE(j9.HasMember("address"));
    EXPECT_EQ(j9["zoneId"].GetInt(), 9);
    auto j10 = c.post("/rest/GameService/room/" + std::to_string(room10)).json();
    EXPECT_FALSE(j10.HasMember("address"));
    EXPECT_EQ(j10["id"].GetInt(), room10);

    auto acts = c.get("/rest/GameService/activities").json();
    std::set<std::string> kinds;
    for (auto& a : acts.GetArray())
        kinds.insert(a["actionType"].GetString());
    EXPECT_TRUE(kinds.count("client") && kinds.size() >= 3);
    // Taken before any reward: activity 1 adds 200 and activity 2 adds 1000, which makes the 1200
    // expected further down.
    int64_t score = c.get("/rest/UserService/user").json()["score"].GetInt64();
    // A client activity completes without a start; a second completion gives nothing.
    auto done = c.post("/rest/GameService/activity/1").json();
    EXPECT_EQ(done["score"].GetInt64(), score + 200);
    EXPECT_TRUE(done["reload"].GetBool());
    // The second completion still answers with the current balance, so it equals the first reply.
    EXPECT_EQ(c.post("/rest/GameService/activity/1").json()["score"].GetInt64(), score + 200);
    // A server activity must be started first; its start names the function to call.
    EXPECT_EQ(c.post("/rest/GameService/activity/2").status, 409);
    // The GET is the start. After it the same POST that was refused with 409 succeeds.
    auto start = c.get("/rest/GameService/activity/2").json();
    EXPECT_EQ(std::string(start["action"].GetString()), "weixin");
    EXPECT_EQ(c.post("/rest/GameService/activity/2").json()["score"].GetInt64(), score + 1200);
    // The start bonus of activity 5 is given once.
    EXPECT_EQ(c.get("/rest/GameService/activity/5").json()["score"].GetInt(), 300);
    EXPECT_EQ(c.get("/rest/GameService/activity/5").json()["score"].GetInt(), 0);
}
