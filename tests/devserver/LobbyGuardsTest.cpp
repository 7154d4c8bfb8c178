// The lobby's guards and the routes the screens reach: throttles, codes checked before numbers,
// nickname checks, logout closing tables, live room lists, ranks, switches, pictures and pages, tables per
// zone, payments and advertisements.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <set>

#include "Database.h"
#include "RateLimiter.h"
#include "TestClients.h"

using devtest::HttpClient;
using devtest::HttpResult;
using devtest::parse;
using devtest::WsClient;

namespace {

// Runs one server per test and gives the test clients for it. GoogleTest builds a fresh fixture
// for each test, so accounts, sessions and throttle counts are not carried over in the server
// object. A test picks its configuration and calls start first, because the helpers that open
// clients or build addresses read the port that start fills in. Table tests then follow one path:
// log in over HTTP, take the token from the reply, turn the lobby's address into a path with
// tablePath, and connect a WsClient to it.
struct LobbyGuards : ::testing::Test {
    std::unique_ptr<devserver::Server> server;
    int port = 0;
    // Returns void because the ASSERT macros can only be used in a void function; guest and dev
    // return a client and so check with EXPECT. A test changes the settings in a copy before this
    // call, as the server is started from what is passed here.
    void start(devserver::ServerConfig config = devtest::quickConfig()) {
        server = devtest::startServer(config);
        ASSERT_TRUE(server);
        port = server->port();
    }
    static devserver::ServerConfig limited() {
        auto c = devtest::quickConfig();
        c.limits.enabled = true;
        return c;
    }
    // Empty credentials ask for a new guest account, so two calls give two different players. The
    // returned client carries the login and must be kept for requests that need it; a new
    // HttpClient on the same port is not logged in. The reply is copied out only when the caller
    // passes a document, for instance to read the token.
    HttpClient guest(rapidjson::Document* user = nullptr) {
        HttpClient c(port);
        auto r = c.post("/rest/UserService/login_guest", {{"username", ""}, {"password", ""}});
        EXPECT_EQ(r.status, 200);
        if (user) *user = r.json();
        return c;
    }
    HttpClient dev(const char* name, rapidjson::Document* user = nullptr) {
        HttpClient c(port);
        auto r = c.post("/rest/UserService/login", {{"username", name}, {"password", "test-dev-pass"}});
        EXPECT_EQ(r.status, 200);
        if (user) *user = r.json();
        return c;
    }
    // "/TolvSocketBean/..." of a lobby address, as the client builds it.
    static std::string tablePath(std::string address, const std::string& token) {
        address += ";jsessionid=" + token;
        const std::string from = "GameTolvSocketBean", to = "TolvSocketBean";
        for (size_t at; (at = address.find(from)) != std::string::npos;)
            address.replace(at, from.size(), to);
        // The search starts at offset 5, past the two slashes of the scheme, so the first slash
        // found is the one that begins the path.
        return address.substr(address.find('/', std::string("ws://").size()));
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// Reads the player list of a table's type 19 message: "9" holds the players and "2" is the id of
// each. Being a set, it counts different players, and two tables can be compared by id.
std::set<int> playerIds(const rapidjson::Value& info) {
    std::set<int> ids;
    for (auto& p : info["9"].GetArray())
        ids.insert(p["2"].GetInt());
    return ids;
}

}  // namespace

TEST(RateLimiter, CountsWithinTheWindowAndFreesAsEventsAge) {
    devserver::RateLimiter r(2, 60);
    EXPECT_EQ(r.take("a", 1000), 0);
    EXPECT_EQ(r.take("a", 1010), 0);
    // Two events are allowed in 60 seconds. The first was at 1000 and leaves at 1060, so at 1020
    // the answer is the 40 seconds still to wait; 0 means the event was accepted.
    EXPECT_EQ(r.take("a", 1020), 40) << "free again when the first event leaves the window";
    EXPECT_EQ(r.take("b", 1020), 0) << "keys are counted apart";
    EXPECT_EQ(r.waitFor("a", 1059), 1);
    // At exactly 60 seconds the first event no longer counts. This also shows that neither the
    // refused take at 1020 nor the waitFor at 1059 was recorded: with the event of 1010 either one
    // would still fill the limit of two.
    EXPECT_EQ(r.take("a", 1060), 0);
    // A limit of 0 turns the limiter off instead of refusing everything, which is what the text
    // message test relies on for its minute limit.
    devserver::RateLimiter off(0, 60);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(off.take("a", 1000), 0);
}

TEST_F(LobbyGuards, TextMessagesAreThrottledAndWrongTriesSurviveResends) {
    auto config = limited();
    config.limits.smsPerNumberMinute = 0;  // resend at once, to reach the try counter
    config.limits.smsPerNumberHour = 3;
    start(config);
    HttpClient c(port);
    const char* number = "13800000001";
    // These three use up the hourly allowance of the number, so the fourth request is refused by
    // the hour limit and not by the minute limit, which is off here.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.post("/rest/UserService/send_vsms", {{"mobile", number}}).status, 200);
    auto r = c.post("/rest/UserService/send_vsms", {{"mobile", number}});
    EXPECT_EQ(r.status, 429);
    EXPECT_GT(r.json()["retryAfter"].GetInt(), 0);
    // Five wrong codes in all, whatever was resent in between, lock the number even for the right code.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.post("/rest/UserService/login_mobile", {{"mobile", number}, {"vcode", "000000"}}).status,
                  433);
    // The sixth attempt carries the right code and still gets 429, not a login, so the count of
    // tries has to be looked at before the code is compared.
    EXPECT_EQ(c.post("/rest/UserService/login_mobile", {{"mobile", number}, {"vcode", "246810"}}).status,
              429);
}

TEST_F(LobbyGuards, OneCodeAMinutePerNumberAndTenAnHourPerAddress) {
    start(limited());
    HttpClient c(port);
    EXPECT_EQ(c.post("/rest/UserService/send_vsms", {{"mobile", "13700000000"}}).status, 200);
    EXPECT_EQ(c.post("/rest/UserService/send_vsms", {{"mobile", "13700000000"}}).status, 429);
    // Starts at 1 because 0 would give the first number again, still inside its minute. The
    // accepted sends are then 1 + 9 = 10, the whole hourly allowance of the address. The refused
    // resend above must not count towards it, or the last of these nine would fail.
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(
            c.post("/rest/UserService/send_vsms", {{"mobile", "1370000000" + std::to_string(i)}}).status,
            200);
    // A number not used before, so only the limit of the address can refuse it.
    EXPECT_EQ(c.post("/rest/UserService/send_vsms", {{"mobile", "13711111111"}}).status, 429);
}

TEST_F(LobbyGuards, MobileLoginTellsNothingWithoutTheCode) {
    start(limited());
    HttpClient c(port);
    // A registered and an unregistered number answer alike to a wrong code.
    c.post("/rest/UserService/send_vsms", {{"mobile", "13800000001"}});
    c.post("/rest/UserService/send_vsms", {{"mobile", "13912345678"}});
    EXPECT_EQ(
        c.post("/rest/UserService/login_mobile", {{"mobile", "13800000001"}, {"vcode", "111111"}}).status,
        433);
    EXPECT_EQ(
        c.post("/rest/UserService/login_mobile", {{"mobile", "13912345678"}, {"vcode", "111111"}}).status,
        433);
    // Only someone who holds the code learns that the number has no account: 431 appears here,
    // where a wrong code gave 433. Checking the account before the code would give that away to
    // anybody.
    EXPECT_EQ(
        c.post("/rest/UserService/login_mobile", {{"mobile", "13912345678"}, {"vcode", "246810"}}).status,
        431);
}

TEST_F(LobbyGuards, PasswordLoginsAndGuestsAreThrottled) {
    auto config = limited();
    config.limits.guestsPerAddressHour = 3;
    start(config);
    HttpClient c(port);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.post("/rest/UserService/login", {{"username", "dev1"}, {"password", "guess"}}).status,
                  422);
    EXPECT_EQ(c.post("/rest/UserService/login", {{"username", "dev1"}, {"password", "test-dev-pass"}}).status,
              429)
        << "the account is locked, even for the right password";
    // Has to come before the failures at the end of the test, which lock the address for dev2 as
    // well.
    EXPECT_EQ(c.post("/rest/UserService/login", {{"username", "dev2"}, {"password", "test-dev-pass"}}).status,
              200)
        << "other accounts are not";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.post("/rest/UserService/login_guest", {{"username", ""}, {"password", ""}}).status, 200);
    EXPECT_EQ(c.post("/rest/UserService/login_guest", {{"username", ""}, {"password", ""}}).status, 429);
    // Many failures from one address lock it for every account.
    for (int i = 0; i < 15; ++i)
        c.post("/rest/UserService/login", {{"username", "nobody" + std::to_string(i)}, {"password", "x"}});
    // Each name in the loop is different, so no single account collects enough failures to lock.
    // With the five wrong passwords for dev1 they make twenty from this address. dev3 has had no
    // failure of its own, so its 429 can only come from the address count.
    EXPECT_EQ(c.post("/rest/UserService/login", {{"username", "dev3"}, {"password", "test-dev-pass"}}).status,
              429);
}

TEST_F(LobbyGuards, GuestNamesAreLongRandomAndNotInTheNickname) {
    start();
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        rapidjson::Document u;
        guest(&u);
        std::string name = u["name"].GetString(), nick = u["realName"].GetString();
        EXPECT_GE(name.size(), 32u);
        names.insert(name);
        // No run of the name's characters shows in the nickname.
        std::string digits;
        for (char ch : nick)
            if (ch >= '0' && ch <= '9') digits += ch;
        // The digits of the nickname are joined into one run and looked for in the login name. A
        // nickname without digits fails too, since an empty string is found at position 0.
        EXPECT_EQ(name.find(digits), std::string::npos) << name << " / " << nick;
    }
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(LobbyGuards, NicknamesMustBeSaneUtf8) {
    start();
    HttpClient c = guest();
    struct Case {
        std::string name;
        int status;
    };
    // The first three names are accepted, among them one with a space inside and one of exactly 24
    // letters; 25 letters are refused. The byte cases each need their own check: C0 AF would
    // decode to a slash, ED A0 80 to U+D800, and E5 B0 lacks its third byte. C2 85 is well-formed
    // UTF-8 for U+0085, so a test of the encoding alone would let it through.
    const Case cases[] = {
        {"小王", 200},
        {std::string(24, 'a'), 200},
        {"玩家 Tom", 200},
        {std::string(25, 'a'), 400},
        {"", 400},
        {"   ", 400},
        {"a\x01b", 400},
        {"\xff\xfe", 400},
        {"\xc0\xaf", 400},      // overlong "/"
        {"\xed\xa0\x80", 400},  // a surrogate
        {"\xe5\xb0", 400},      // cut short
        {"ab\xc2\x85", 400},    // a control character of the second block
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.post("/rest/UserService/user/realName", {{"realName", k.name}}).status, k.status)
            << k.name;
}

TEST_F(LobbyGuards, LogoutClosesThePlayersTables) {
    start();
    rapidjson::Document u;
    HttpClient c = guest(&u);
    auto data = c.get("/rest/GameService/data").json();
    WsClient ws;
    ASSERT_TRUE(ws.connect(port, tablePath(data["zones"][0]["address"].GetString(), u["token"].GetString())));
    // Waiting for the table's first message makes sure the player is at the table before the
    // logout; the close seen afterwards is then the effect of the logout.
    ASSERT_TRUE(ws.nextOfType(19));
    EXPECT_EQ(c.post("/rest/UserService/logout").status, 200);
    EXPECT_TRUE(ws.closedByPeer(3.0));
}

TEST_F(LobbyGuards, RoomsListOnlyLiveOrNewRoomsAndRanksOnlyWinners) {
    std::string path = devtest::freshDbPath("lobby_guards_rooms.db");
    int loser = 0, winner = 0, oldRoom = 0;
    {
        // The block ends the life of this Database before the server opens the same file, so the
        // prepared rows are written and the two do not hold it together.
        devserver::Database db;
        ASSERT_TRUE(db.open(path));
        loser = db.createUser(10, "loser-account", "", "输家", 1000);
        winner = db.createUser(10, "winner-account", "", "赢家", 1000);
        db.recordHand(loser, "新手场", -300, true, false);
        db.recordHand(winner, "新手场", 200, true, true);
        // Two hours old and with nobody in it. The room made later over HTTP is just as empty, so
        // age alone separates the one that is listed from the one that is not.
        oldRoom = db.createRoom(9, loser, static_cast<int64_t>(std::time(nullptr)) - 2 * 3600);
    }
    auto config = devtest::quickConfig();
    config.dbPath = path;
    start(config);
    HttpClient c = guest();
    int fresh = c.post("/rest/GameService/room", {{"zoneId", "9"}}).json()["id"].GetInt();
    auto rooms = c.get("/rest/GameService/rooms", {{"type", "3"}}).json();
    std::set<int> ids;
    for (auto& r : rooms.GetArray())
        ids.insert(r["id"].GetInt());
    EXPECT_TRUE(ids.count(fresh));
    EXPECT_FALSE(ids.count(oldRoom)) << "an old empty room is not listed";
    for (const char* type : {"day", "week"}) {
        auto rank = c.get("/rest/GameService/score_rank", {{"type", type}}).json();
        std::set<std::string> names;
        // In a rank row, index 1 is the nickname, 2 the amount won and 3 the portrait. The winner
        // stands at +200 and the loser at -300, so only the first may appear.
        for (auto& row : rank.GetArray()) {
            names.insert(row[1].GetString());
            EXPECT_GT(row[2].GetInt64(), 0) << type;
        }
        EXPECT_TRUE(names.count("赢家")) << type;
        EXPECT_FALSE(names.count("输家")) << type;
    }
}

TEST_F(LobbyGuards, SwitchesBySettingsAndPerAccount) {
    auto config = devtest::quickConfig();
    // An entry without a prefix applies to every account, one with "dev2:" to that account alone.
    // The text after the equals sign decides the JSON type the client gets: "false" becomes a
    // boolean, "2" a number and "dark" a string.
    config.prefers = {"show_rank=false", "dev2:show_charge=false", "dev2:notice_mode=2", "dev2:theme=dark"};
    start(config);
    rapidjson::Document d1, d2;
    dev("dev1", &d1);
    HttpClient c2 = dev("dev2", &d2);
    EXPECT_FALSE(d1["preferes"]["show_rank"].GetBool());
    EXPECT_TRUE(d1["preferes"]["show_charge"].GetBool());
    EXPECT_FALSE(d1["preferes"]["show_wechatservice"].GetBool());
    EXPECT_FALSE(d2["preferes"]["show_charge"].GetBool());
    EXPECT_EQ(d2["preferes"]["notice_mode"].GetInt(), 2);
    EXPECT_EQ(std::string(d2["preferes"]["theme"].GetString()), "dark");
    // A client sets its own account's switch.
    EXPECT_EQ(c2.post("/rest/DevService/prefer", {{"name", "show_wechatservice"}, {"value", "true"}}).status,
              200);
    EXPECT_EQ(c2.post("/rest/DevService/prefer", {{"name", "bad name"}, {"value", "1"}}).status, 400);
    // Read back through a new request, which shows the switch was kept for the account and not
    // merely echoed in the reply to the post.
    EXPECT_TRUE(c2.get("/rest/UserService/user").json()["preferes"]["show_wechatservice"].GetBool());
    EXPECT_EQ(HttpClient(port).post("/rest/DevService/prefer", {{"name", "x"}, {"value", "1"}}).status, 403);
}

TEST_F(LobbyGuards, PicturesAndPagesComeFromTheServer) {
    start();
    rapidjson::Document u1, u2, u3, ug;
    HttpClient c = dev("dev1", &u1);
    dev("dev2", &u2);
    dev("dev3", &u3);
    guest(&ug);
    // Every portrait form the client reads.
    EXPECT_EQ(std::string(u1["avatar"].GetString()), base() + "/static/avatar/dev1.png");
    EXPECT_EQ(std::string(u2["avatar"].GetString()), "/static/avatar/dev2.png");
    EXPECT_EQ(std::string(u3["avatar"].GetString()), "block_player_girl.png");
    EXPECT_EQ(std::string(ug["avatar"].GetString()), "");
    auto png = c.get("/static/avatar/dev1.png");
    EXPECT_EQ(png.status, 200);
    EXPECT_EQ(png.body.substr(0, 4), "\x89PNG");
    EXPECT_EQ(c.get(u2["avatar"].GetString()).status, 200);
    for (const char* page : {"/static/notice/daily.html", "/static/activity/site.html", "/invite"}) {
        auto r = c.get(page);
        EXPECT_EQ(r.status, 200) << page;
        EXPECT_NE(r.body.find("德州扑克"), std::string::npos) << page;
    }
    EXPECT_EQ(c.get("/invite", {{"action", "joinRoom"}, {"actionArg", "12"}}).status, 200);
    EXPECT_EQ(c.get("/static/nothing.png").status, 404);
    // A refused path answers 403, while a permitted path with no file behind it answers 404 as
    // above. The list covers climbing out with dots, plain and percent-encoded, a hidden file and
    // an empty path segment.
    for (const char* bad : {"/static/../CMakeLists.txt", "/static/avatar/../../main.cpp", "/static/.hidden",
                            "/static/%2e%2e/main.cpp", "/static/avatar//dev1.png"})
        EXPECT_EQ(c.get(bad).status, 403) << bad;
    // The addresses in the replies point at the server itself and answer.
    auto data = c.get("/rest/GameService/data").json();
    for (auto& n : data["notices"].GetArray()) {
        std::string arg = n["actionArg"].GetString();
        if (arg.empty()) continue;
        // Stops the test here, because cutting off the base address below makes sense only when
        // the argument begins with it; substr throws if the argument is shorter.
        ASSERT_EQ(arg.rfind(base(), 0), 0u) << arg;
        EXPECT_EQ(c.get(arg.substr(base().size())).status, 200) << arg;
    }
    auto apps = c.get("/rest/GameService/applications", {{"platform", "2"}}).json();
    std::set<char> forms;
    for (auto& a : apps.GetArray()) {
        std::string icon = a["icon"].GetString();
        // Sorts the icon by form: "h" for a full address, "/" for a path on the server, "f" for a
        // bare file name that the client has itself. The check after the loop wants all three
        // present, so the sample list must keep one of each.
        forms.insert(icon.rfind("http://", 0) == 0 ? 'h' : icon[0] == '/' ? '/' : 'f');
        if (icon.rfind(base(), 0) == 0) icon = icon.substr(base().size());
        if (icon[0] == '/') {
            EXPECT_EQ(c.get(icon).status, 200) << icon;
        }
        std::string url = a["url"].GetString();
        EXPECT_EQ(c.get(url.substr(base().size())).status, 200) << url;
    }
    EXPECT_EQ(forms, (std::set<char>{'h', '/', 'f'}));
    auto acts = c.get("/rest/GameService/activities").json();
    EXPECT_EQ(std::string(acts[0]["actionArg"].GetString()), base() + "/static/activity/site.html");
    // The rank list carries the portraits too.
    auto rank = c.get("/rest/GameService/score_rank", {{"type", "total"}}).json();
    std::set<std::string> avatars;
    for (auto& row : rank.GetArray())
        avatars.insert(row[3].GetString());
    EXPECT_TRUE(avatars.count("/static/avatar/dev2.png"));
}

TEST_F(LobbyGuards, PaymentsAndAdvertisementsADesktopCanComplete) {
    start();
    HttpClient c = guest();
    auto data = c.get("/rest/GameService/data").json();
    ASSERT_EQ(data["payments"].Size(), 1u);
    EXPECT_EQ(std::string(data["payments"][0]["name"].GetString()), "iap");
    EXPECT_EQ(
        c.post("/rest/GameService/pay", {{"itemId", "1"}, {"itemType", "product"}, {"payType", "weixinpay"}})
            .status,
        400);
    std::set<std::string> ads;
    for (auto& a : data["adTypes"].GetArray())
        ads.insert(a["name"].GetString());
    EXPECT_TRUE(ads.count("videoad_desktop"));
    // The desktop answers "paysuccess " followed by the order's "actionArg"; the client confirms it.
    auto o = c.post("/rest/GameService/pay", {{"itemId", "2"}, {"itemType", "product"}, {"payType", "iap"}})
                 .json();
    std::string report = std::string("paysuccess ") + o["actionArg"].GetString();
    // "paysuccess " is 11 characters long, so the order number runs from offset 11 to the next
    // space and the receipt follows the last one. "paysuccess 42 abc" gives order number "42" and
    // receipt "abc".
    std::string orderNum = report.substr(11, report.find(' ', 11) - 11);
    std::string receipt = report.substr(report.rfind(' ') + 1);
    auto paid = c.post("/rest/GameService/pay_result", {{"orderNum", orderNum}, {"receipt", receipt}});
    EXPECT_EQ(paid.status, 200);
    EXPECT_TRUE(paid.json()["credited"].GetBool());
}

TEST_F(LobbyGuards, ZonesOpenTablesAsTheyFillAndPlayersChangeTable) {
    auto config = devtest::quickConfig();
    config.bots = 2;
    start(config);
    rapidjson::Document u;
    HttpClient c = guest(&u);
    auto first = c.get("/rest/GameService/zone_address", {{"id", "2"}}).json();
    std::string url = first["url"].GetString();
    EXPECT_EQ(url.substr(url.size() - 2), "@1");
    // The zone's bare address places the player at a table with a seat.
    std::string bare = url.substr(0, url.find('@'));
    WsClient a;
    ASSERT_TRUE(a.connect(port, tablePath(bare, u["token"].GetString())));
    auto infoA = parse(*a.nextOfType(19));
    // A table change: the same address again gives another table (other bots), and the first connection ends.
    WsClient b;
    ASSERT_TRUE(b.connect(port, tablePath(bare, u["token"].GetString())));
    auto infoB = parse(*b.nextOfType(19));
    EXPECT_TRUE(a.closedByPeer(3.0));
    std::set<int> botsA = playerIds(infoA), botsB = playerIds(infoB);
    // Exactly the two bots: the guest is connected but has not asked for a seat, so he is not in
    // the list.
    EXPECT_EQ(botsA.size(), 2u);
    for (int id : botsB)
        EXPECT_FALSE(botsA.count(id)) << "another table";
    EXPECT_EQ(devtest::upgradeStatus(port, tablePath(bare + "@99", u["token"].GetString())), 404)
        << "beyond the zone's tables";
}

TEST_F(LobbyGuards, AFullZoneAnswersNoFreeTable) {
    auto config = devtest::quickConfig();
    config.bots = 5;
    config.maxTablesPerZone = 1;
    start(config);
    rapidjson::Document u1, u2;
    HttpClient c1 = dev("dev1", &u1);
    HttpClient c2 = dev("dev2", &u2);
    std::string url = c1.get("/rest/GameService/zone_address", {{"id", "4"}}).json()["url"].GetString();
    WsClient ws;
    ASSERT_TRUE(ws.connect(port, tablePath(url, u1["token"].GetString())));
    // Wait until the table has taken dev1 before dev2 asks. He never sends a request to sit, yet
    // his connection already counts: 5 bots + 1 leave no place free.
    ASSERT_TRUE(ws.nextOfType(19));
    // Five bots and dev1 fill the only table the zone may open.
    auto r = c2.get("/rest/GameService/zone_address", {{"id", "4"}});
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(std::string(r.json()["url"].GetString()), "");
    std::string bare = url.substr(0, url.find('@'));
    // The zone address route and a direct connection must agree, since a client may hold an older
    // bare address and skip the lobby.
    EXPECT_EQ(devtest::upgradeStatus(port, tablePath(bare, u2["token"].GetString())), 503);
}

TEST_F(LobbyGuards, WithNoBotsAPersonAloneSitsAndWaits) {
    start();
    rapidjson::Document u;
    HttpClient c = guest(&u);
    std::string url = c.get("/rest/GameService/zone_address", {{"id", "2"}}).json()["url"].GetString();
    WsClient ws;
    ASSERT_TRUE(ws.connect(port, tablePath(url, u["token"].GetString())));
    auto info = parse(*ws.nextOfType(19));
    EXPECT_EQ(info["9"].Size(), 0u);
    ws.send(R"({"7":12})");
    auto sit = parse(*ws.nextOfType(12));
    EXPECT_GT(sit["4"].GetInt(), 0);
    // Message type 4 must not come, so this call waits out its full half second.
    EXPECT_FALSE(ws.nextOfType(4, 0.5)) << "no hand with nobody to play against";
    // The touched player's own figures come from his account.
    ws.send(R"({"7":10,"2":)" + std::to_string(u["id"].GetInt()) + "}");
    auto me = parse(*ws.nextOfType(10));
    // The account figures are compared with the login reply, which still holds because no hand has
    // been played since. For the same reason the stack in "10" must equal the one given when he
    // sat down.
    EXPECT_EQ(me["38"].GetInt(), u["levelValue"].GetInt());
    EXPECT_EQ(std::string(me["39"].GetString()), u["levelName"].GetString());
    EXPECT_EQ(me["40"].GetInt64(), u["count1"].GetInt64());
    EXPECT_EQ(me["41"].GetInt64(), u["count2"].GetInt64());
    EXPECT_EQ(me["42"].GetInt64(), u["count3"].GetInt64());
    EXPECT_EQ(me["10"].GetInt64(), sit["10"].GetInt64()) << "his stack at the table";
}
