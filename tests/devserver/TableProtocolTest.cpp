// Tables played through real WebSocket connections on loopback.
#include <gtest/gtest.h>

#include <algorithm>

#include "Database.h"
#include "HandEvaluator.h"
#include "TestClients.h"

using devtest::HttpClient;
using devtest::parse;
using devtest::typeOf;
using devtest::WsClient;

namespace {

// One logged-in guest with its HTTP session and table socket. target() reads the token afresh on
// each call, so a test that replaces it gets the new one in the next address.
struct Player {
    HttpClient http;
    int id = 0;
    std::string token;
    int64_t score = 0;
    WsClient ws;
    explicit Player(int port) : http(port) {}
};

struct TableProtocol : ::testing::Test {
    std::unique_ptr<devserver::Server> server;
    int port = 0;

    // Must run before login() and target(), since both use the port that is read from the started
    // server.
    void start(devserver::ServerConfig config = devtest::quickConfig()) {
        server = devtest::startServer(config);
        ASSERT_TRUE(server);
        port = server->port();
    }
    // Logs in as a guest and keeps the score of that moment, the baseline for later checks of the
    // account.
    std::unique_ptr<Player> login() {
        auto p = std::make_unique<Player>(port);
        auto r = p->http.post("/rest/UserService/login_guest", {{"username", ""}, {"password", ""}});
        EXPECT_EQ(r.status, 200);
        auto u = r.json();
        p->id = u["id"].GetInt();
        p->token = u["token"].GetString();
        p->score = u["score"].GetInt64();
        return p;
    }
    // The table address of a zone as the client builds it from the lobby's address.
    std::string target(Player& p, int zoneId, int room = 0) {
        auto data = p.http.get("/rest/GameService/data").json();
        std::string address;
        for (auto& z : data["zones"].GetArray()) {
            if (z["id"].GetInt() == zoneId) address = z["address"].GetString();
        }
        // A zone listed without an address has to be asked for by its id in a second request.
        if (address.empty()) {
            address = p.http.get("/rest/GameService/zone_address", {{"id", std::to_string(zoneId)}})
                          .json()["url"]
                          .GetString();
        }
        // The room goes before the session part, giving a path such as
        // /TolvSocketBean/9@4242;jsessionid=...
        if (room > 0) address += "@" + std::to_string(room);
        address += ";jsessionid=" + p.token;
        const std::string from = "GameTolvSocketBean", to = "TolvSocketBean";
        // Each pass shortens the address by the four letters of "Game", so the loop must end.
        for (size_t at; (at = address.find(from)) != std::string::npos;)
            address.replace(at, from.size(), to);
        return address.substr(address.find('/', std::string("ws://").size()));
    }
};

// A value that is not an array gives an empty vector, which the size checks on the hole cards and
// board then catch.
std::vector<int> ints(const rapidjson::Value& v) {
    std::vector<int> out;
    if (v.IsArray()) {
        for (auto& x : v.GetArray())
            out.push_back(x.GetInt());
    }
    return out;
}

}  // namespace

// Each player puts in 10, so the pot is 20 whatever the cards are. The expected winnings are
// worked out from the dealt cards, not from fixed ones.
TEST_F(TableProtocol, SeededHeadsUpHandToShowdown) {
    start();
    auto a = login();
    auto b = login();
    ASSERT_TRUE(a->ws.connect(port, target(*a, 1)));
    auto info = parse(*a->ws.next());
    ASSERT_EQ(info["7"].GetInt(), 19);
    EXPECT_EQ(info["5"].GetInt(), 0);
    EXPECT_EQ(info["4"].GetInt(), 0);
    EXPECT_EQ(info["9"].Size(), 0u);
    EXPECT_EQ(info["33"].GetInt(), 5);
    EXPECT_EQ(info["34"].GetInt(), 20);
    ASSERT_TRUE(b->ws.connect(port, target(*b, 1)));
    // B's info is read before A asks for a seat, so B's join (18) comes before both seat frames
    // (12) in the order compared below.
    auto infoB = parse(*b->ws.next());
    ASSERT_EQ(infoB["9"].Size(), 1u);
    EXPECT_EQ(infoB["9"][0]["2"].GetInt(), a->id);
    a->ws.send(R"({"7":12})");
    ASSERT_EQ(typeOf(*a->ws.nextOfType(18)), 18);  // B joined
    b->ws.send(R"({"7":12})");

    // Both players check or call to the end; A sees every broadcast.
    std::vector<int> board;
    std::vector<int> holeA, holeB;
    std::vector<int> classesA;
    rapidjson::Document over;
    // The guard bounds the number of frames and the time limit bounds each wait, so a stuck hand
    // fails instead of hanging.
    for (int guard = 0; guard < 200; ++guard) {
        auto f = a->ws.next(5.0);
        ASSERT_TRUE(f) << "table went quiet";
        auto d = parse(*f);
        int t = d["7"].GetInt();
        if (t == 14) holeA = ints(d["26"]);
        if (t == 15) {
            for (int c : ints(d["26"]))
                board.push_back(c);
            classesA.push_back(d["29"].GetInt());
        }
        if (t == 1) {
            // A true "20" says that checking is possible, so the reply is 3 (check); otherwise it
            // is 1 (call). It goes out on the socket of the player named in "2".
            bool check = d.HasMember("20") && d["20"].IsTrue();
            std::string bet = std::string(R"({"19":0,"7":2,"18":)") + (check ? "3}" : "1}");
            (d["2"].GetInt() == a->id ? a : b)->ws.send(bet);
        }
        // The copy uses the allocator of "over" because d is destroyed at the end of this pass.
        if (t == 17) over.CopyFrom(d, over.GetAllocator());
        if (t == 16) break;
    }
    ASSERT_TRUE(over.IsObject());

    std::vector<int> types;
    for (auto& f : a->ws.received()) {
        int t = typeOf(f);
        // Type 21 answers a ping and is no step of the hand, so it is left out of the order.
        if (t != 21) types.push_back(t);
    }
    // After the joins and seats come the start (4), two blinds (3, 3) and A's hole cards (14).
    // Four betting rounds follow, each with two pairs of turn (1) and bet (3), separated by three
    // deals (15). The result (17) precedes the end (16).
    const std::vector<int> expected = {19, 18, 12, 12, 4, 3, 3, 14, 1, 3, 1, 3, 15, 1, 3,
                                       1,  3,  15, 1,  3, 1, 3, 15, 1, 3, 1, 3, 17, 16};
    EXPECT_EQ(types, expected);
    // Sequence numbers count every frame of the connection from 1.
    int seq = 0;
    for (auto& f : a->ws.received())
        EXPECT_EQ(parse(f)["1"].GetInt(), ++seq);

    // B's own frames: its cards, and hand classes of its own hand.
    std::vector<int> classesB;
    // B's socket was not read during play, since turns were answered from A's view; its waiting
    // frames are gone through here up to the end of the hand.
    for (int guard = 0; guard < 200; ++guard) {
        auto f = b->ws.next(2.0);
        ASSERT_TRUE(f);
        auto d = parse(*f);
        if (d["7"].GetInt() == 14) holeB = ints(d["26"]);
        if (d["7"].GetInt() == 15) classesB.push_back(d["29"].GetInt());
        if (d["7"].GetInt() == 16) break;
    }
    ASSERT_EQ(holeA.size(), 2u);
    ASSERT_EQ(holeB.size(), 2u);
    ASSERT_EQ(board.size(), 5u);
    std::vector<int> all = board;
    all.insert(all.end(), holeA.begin(), holeA.end());
    all.insert(all.end(), holeB.begin(), holeB.end());
    std::sort(all.begin(), all.end());
    // Sorting puts equal cards side by side, so unique() returns the end only if there are no
    // duplicates.
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end()) << "nine different cards";
    for (size_t street = 0; street < 3; ++street) {
        // Streets 0, 1 and 2 show 3, 4 and 5 public cards; with the two hole cards the evaluator
        // gets 5, 6 and 7.
        std::vector<int> seenA(board.begin(), board.begin() + 3 + static_cast<long>(street));
        std::vector<int> seenB = seenA;
        seenA.insert(seenA.end(), holeA.begin(), holeA.end());
        seenB.insert(seenB.end(), holeB.begin(), holeB.end());
        EXPECT_EQ(classesA[street], devserver::HandEvaluator::evaluate(seenA).handClass);
        EXPECT_EQ(classesB[street], devserver::HandEvaluator::evaluate(seenB).handClass);
    }

    // The results agree with the evaluator.
    std::vector<int> handA = board, handB = board;
    handA.insert(handA.end(), holeA.begin(), holeA.end());
    handB.insert(handB.end(), holeB.begin(), holeB.end());
    auto va = devserver::HandEvaluator::evaluate(handA), vb = devserver::HandEvaluator::evaluate(handB);
    // The stronger hand takes all 20, equal hands take 10 each, and B's share is what A leaves of
    // the 20.
    int64_t expectA = va.strength > vb.strength ? 20 : va.strength == vb.strength ? 10 : 0;
    ASSERT_EQ(over["11"].Size(), 1u);
    EXPECT_EQ(over["11"][0].GetInt(), 20);
    ASSERT_EQ(over["37"][0].Size(), 2u);
    for (auto& e : over["37"][0].GetArray()) {
        bool isA = e["2"].GetInt() == a->id;
        int64_t win = isA ? expectA : 20 - expectA;
        EXPECT_EQ(e["30"].GetInt64(), win);
        // 1990 is the stack after the 10 put in, so a winner ends with 2010, a loser with 1990,
        // and a tie gives 2000 to both.
        EXPECT_EQ(e["10"].GetInt64(), 1990 + win);
        EXPECT_EQ(ints(e["25"]), isA ? holeA : holeB);
        EXPECT_EQ(e["29"].GetInt(), (isA ? va : vb).handClass);
        // The best five cards are compared just for players who win something, which in a tie is
        // both.
        if (win > 0) {
            EXPECT_EQ(ints(e["26"]), devserver::HandEvaluator::bestFive(isA ? handA : handB));
        }
    }
    // The hand's result is in the account and the score history.
    auto user = a->http.get("/rest/UserService/user").json();
    // The account moves by the net result: +10 for a win, 0 for a tie, -10 for a loss. The history
    // entry must hold the same figure.
    EXPECT_EQ(user["score"].GetInt64(), a->score - 10 + expectA);
    EXPECT_EQ(user["count3"].GetInt(), 1);
    auto history = a->http.get("/rest/GameService/scores", {{"pageOffset", "0"}, {"pageSize", "5"}}).json();
    EXPECT_EQ(history["total"].GetInt(), 1);
    EXPECT_EQ(history["results"][0]["value"].GetInt64(), expectA - 10);
}

TEST_F(TableProtocol, RefusesUnknownTokensAndAddresses) {
    start();
    auto a = login();
    std::string good = target(*a, 1);
    // Cutting at the semicolon keeps a valid table path, so the first two cases differ from the
    // good address in the token alone.
    std::string base = good.substr(0, good.find(';'));
    struct Case {
        std::string target;
        int status;
    };
    // A wrong or absent token is answered with 403; a good token with an address that leads to no
    // table gets 404.
    std::vector<Case> cases = {
        {base + ";jsessionid=0123456789abcdef", 403},
        {base, 403},
        {"/TolvSocketBean/77;jsessionid=" + a->token, 404},
        {"/TolvSocketBean/11;jsessionid=" + a->token, 404},
        {"/TolvSocketBean/9@4242;jsessionid=" + a->token, 404},
        {"/Other/1;jsessionid=" + a->token, 404},
    };
    for (auto& c : cases) {
        EXPECT_EQ(devtest::upgradeStatus(port, c.target), c.status) << c.target;
        WsClient ws;
        EXPECT_FALSE(ws.connect(port, c.target)) << c.target;
    }
    // Status 101 is the switch to WebSocket, which shows that the refusals above did not use up
    // the token.
    EXPECT_EQ(devtest::upgradeStatus(port, good), 101);
    // A new token from "user" joins the session's tokens: the older one still opens the table (the client
    // may have dropped the reply), until only newer ones are kept; logging out ends them all.
    auto fresh = a->http.get("/rest/UserService/user").json();
    WsClient earlier;
    EXPECT_TRUE(earlier.connect(port, good));
    // These requests push the login token out of the kept set, although it still worked after the
    // first newer one.
    for (int i = 0; i < devserver::Database::kTokensPerSession; ++i)
        fresh = a->http.get("/rest/UserService/user").json();
    EXPECT_EQ(devtest::upgradeStatus(port, good), 403) << "only the newest tokens are kept";
    // The newest token has to be stored before target() is called, or the address would carry the
    // expired one.
    a->token = fresh["token"].GetString();
    WsClient ok;
    EXPECT_TRUE(ok.connect(port, target(*a, 1)));
    // Built before logging out, so that the 403 afterwards comes from the ended session and not
    // from a different address.
    std::string current = target(*a, 1);
    a->http.post("/rest/UserService/logout");
    EXPECT_EQ(devtest::upgradeStatus(port, current), 403);
}

TEST_F(TableProtocol, MalformedFramesAreIgnoredAndSilentClientsDropped) {
    auto config = devtest::quickConfig();
    // Both limits are cut to 1 so that silence closes the connection well within the 4.0 allowed
    // at the end.
    config.sendTimeout = 1;
    config.recvTimeout = 1;
    start(config);
    auto a = login();
    ASSERT_TRUE(a->ws.connect(port, target(*a, 1)));
    ASSERT_EQ(typeOf(*a->ws.next()), 19);
    // Covers text that is no JSON, an array, a type that is no number, a bet from someone without
    // a seat, and an object without a type.
    for (const char* junk : {"not json", "[1,2]", "{\"7\":\"x\"}", "{\"7\":2,\"18\":0,\"19\":5}", "{}"}) {
        a->ws.send(junk);
    }
    // 65535 open brackets: a parser that calls itself for each level could run out of stack here.
    a->ws.send(std::string(64 * 1024 - 1, '['));  // nesting as deep as a frame can hold
    // The answer to this ping proves that the connection still works after all the junk before it.
    a->ws.send(R"({"7":21,"1":"1"})");
    auto pong = a->ws.next(2.0, false);
    ASSERT_TRUE(pong) << "the connection survives junk";
    EXPECT_EQ(typeOf(*pong), 21);
    // The client now stays silent: no "recv", no "ping".
    EXPECT_TRUE(a->ws.closedByPeer(4.0));
}

TEST_F(TableProtocol, BotsGiveASinglePlayerAGame) {
    auto config = devtest::quickConfig();
    config.bots = 3;
    start(config);
    auto a = login();
    ASSERT_TRUE(a->ws.connect(port, target(*a, 2)));
    auto info = parse(*a->ws.next());
    EXPECT_EQ(info["9"].Size(), 3u) << "three bots at the table";
    a->ws.send(R"({"7":12})");
    // Hands among the bots may already run; count from the player's own seat on.
    bool seated = false;
    int ends = 0, overs = 0, myTurns = 0;
    // Runs until three hands have ended and the player has had two turns, with 5000 frames as the
    // upper bound.
    for (int guard = 0; guard < 5000 && (ends < 3 || myTurns < 2); ++guard) {
        auto f = a->ws.next(5.0);
        ASSERT_TRUE(f);
        auto d = parse(*f);
        int t = d["7"].GetInt();
        // A position of 0 means no seat, so counting starts only with a frame that gives this
        // player a real one.
        if (t == 12 && d["2"].GetInt() == a->id) seated = d["4"].GetInt() > 0;
        if (!seated) continue;
        if (t == 1 && d["2"].GetInt() == a->id) {
            ++myTurns;
            bool check = d.HasMember("20") && d["20"].IsTrue();
            a->ws.send(std::string(R"({"19":0,"7":2,"18":)") + (check ? "3}" : "1}"));
        }
        overs += t == 17;
        ends += t == 16;
    }
    EXPECT_TRUE(seated);
    EXPECT_GE(ends, 3);
    // The player may be seated between the result and the end of a running hand. That hand adds an
    // end but no result, so 3 ends can go with 2 results.
    EXPECT_GE(overs, ends - 1);
    EXPECT_GE(myTurns, 2);
}

TEST_F(TableProtocol, FriendRoomTable) {
    start();
    auto a = login();
    // The id returned for the new room becomes the @ suffix of the table address.
    int room = a->http.post("/rest/GameService/room", {{"zoneId", "9"}}).json()["id"].GetInt();
    ASSERT_TRUE(a->ws.connect(port, target(*a, 9, room)));
    ASSERT_EQ(typeOf(*a->ws.next()), 19);
    auto rooms = a->http.get("/rest/GameService/rooms", {{"type", "3"}}).json();
    ASSERT_EQ(rooms.Size(), 1u);
    // Being connected is enough to count as a member; the player takes a seat only afterwards.
    EXPECT_EQ(rooms[0]["members"].GetInt(), 1);
    // A tip needs a seat; seated, it costs 20 chips and is announced.
    a->ws.send(R"({"7":12})");
    auto sit = parse(*a->ws.nextOfType(12));
    EXPECT_EQ(sit["4"].GetInt(), 1);
    // The type is sent as the text "8" here, and must be understood like the number.
    a->ws.send(R"({"14":20,"7":"8"})");
    auto tip = parse(*a->ws.nextOfType(8));
    EXPECT_EQ(tip["2"].GetInt(), a->id);
    // The tip leaves the stack of 5000 at 4980, and the account falls by the same 20 without a
    // hand being played.
    EXPECT_EQ(tip["10"].GetInt(), 5000 - 20);
    EXPECT_EQ(a->http.get("/rest/UserService/user").json()["score"].GetInt64(), a->score - 20);
}
