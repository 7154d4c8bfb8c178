// Every chip is in one account or one seat's escrow: the database's moves, and a long run of hostile players
// at two tables on a virtual clock with the real database behind them.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <random>
#include <set>

#include "Database.h"
#include "Log.h"
#include "Table.h"
#include "TableBank.h"
#include "TestClients.h"

using devserver::Database;
using devtest::parse;
using devtest::typeOf;

namespace {

struct Money : ::testing::Test {
    Database db;
    int a = 0, b = 0;
    void SetUp() override {
        ASSERT_TRUE(db.open(":memory:"));
        a = db.createUser(10, "a", "", "甲", 1000);
        b = db.createUser(10, "b", "", "乙", 1000);
    }
    int64_t score(int id) { return db.user(id)->score; }
    int64_t total() { return db.totalScore() + db.totalEscrow(); }
};

}  // namespace

TEST_F(Money, MovesKeepEveryChipAndRefuseWhatWouldGoBelowZero) {
    devserver::Log::setQuiet(true);
    EXPECT_FALSE(db.moveToEscrow(a, "1/1", 0, 1001)) << "more than the account";
    EXPECT_TRUE(db.moveToEscrow(a, "1/1", 0, 600));
    EXPECT_TRUE(db.moveToEscrow(a, "1/1", 0, 100)) << "a top-up adds to the seat";
    EXPECT_FALSE(db.moveToEscrow(b, "1/1", 0, 100)) << "another player's seat";
    EXPECT_TRUE(db.moveToEscrow(b, "1/1", 1, 500));
    EXPECT_EQ(score(a), 300);
    EXPECT_EQ(db.escrowOf(a), 700);
    EXPECT_EQ(total(), 2000);
    // A hand's result moves chips between the seats only.
    std::vector<Database::SeatResult> unequal = {{0, a, 900, 200, true}, {1, b, 400, -100, false}};
    EXPECT_FALSE(db.settleHand("1/1", "新手场", unequal)) << "1300 out of 1200";
    EXPECT_EQ(db.scoreCount(a), 0) << "a refused result writes no history";
    std::vector<Database::SeatResult> negative = {{0, a, 1300, 600, true}, {1, b, -100, -600, false}};
    EXPECT_FALSE(db.settleHand("1/1", "新手场", negative));
    std::vector<Database::SeatResult> fair = {{0, a, 900, 200, true}, {1, b, 300, -200, false}};
    EXPECT_TRUE(db.settleHand("1/1", "新手场", fair));
    EXPECT_EQ(db.escrowOfSeat("1/1", 0), 900);
    EXPECT_EQ(db.scores(b, 0, 1).at(0).value, -200);
    EXPECT_EQ(total(), 2000);
    EXPECT_FALSE(db.moveFromEscrow(b, "1/1", 1, 301, true)) << "more than the seat holds";
    EXPECT_FALSE(db.moveFromEscrow(b, "1/1", 1, 200, true)) << "a released seat must be empty";
    EXPECT_TRUE(db.takeFromEscrow(b, "1/1", 1, 20));
    EXPECT_TRUE(db.moveFromEscrow(b, "1/1", 1, 280, true));
    EXPECT_EQ(db.escrowOfSeat("1/1", 1), -1);
    EXPECT_EQ(score(b), 780);
    EXPECT_EQ(total(), 1980) << "the tip left the game";
    // No clamp: a change that would take an account below zero changes nothing.
    EXPECT_EQ(db.addScore(b, -781), 780);
    EXPECT_EQ(db.addScore(b, 20), 800);
    // Seats left behind by a stopped process go back to their accounts.
    EXPECT_EQ(db.recoverEscrows(), 1);
    EXPECT_EQ(score(a), 1200);
    EXPECT_EQ(db.totalEscrow(), 0);
}

namespace {

// Two tables on one virtual clock, their money going through the real database.
class Casino {
  public:
    struct Host : devserver::TableHost {
        Casino& casino;
        devserver::TableBank bank;
        Host(Casino& c, const std::string& key) : casino(c), bank(c.db, key, "新手场") {}
        void sendTo(int id, const std::string& frame) override { casino.frames[id].push_back(frame); }
        int64_t accountChips(int id) override { return bank.accountChips(id); }
        bool claimSeat(int id) override { return casino.claims.insert(id).second; }
        void releaseSeat(int id) override { casino.claims.erase(id); }
        bool buyIn(int id, int seat, int64_t n) override { return bank.buyIn(id, seat, n); }
        void cashOut(int id, int seat, int64_t n, bool release) override { bank.cashOut(id, seat, n, release); }
        void tip(int id, int seat, int64_t n) override {
            casino.tips += n;
            casino.tipsOf[id] += n;
            bank.tip(id, seat, n);
        }
        void settleHand(const std::vector<devserver::SeatResult>& r, int64_t fromHouse) override {
            EXPECT_EQ(fromHouse, 0) << "no bots here";
            bank.settleHand(r, fromHouse);
        }
        uint64_t schedule(double s, std::function<void()> fn) override { return casino.clock.schedule(s, std::move(fn)); }
        void cancel(uint64_t id) override { casino.clock.cancel(id); }
        void log(const std::string&) override {}
        double now() override { return casino.clock.now(); }
    };

    Database db;
    std::map<int, std::vector<std::string>> frames;
    std::set<int> claims;
    int64_t tips = 0;
    std::map<int, int64_t> tipsOf;
    devtest::VirtualClock clock;
};

// Frames a hostile client may send: valid ones, wrong types and numbers, out of turn, unknown kinds.
std::string hostileFrame(std::mt19937& rng, int selfId) {
    static const char* frames[] = {
        R"({"7":2,"18":4,"19":0})",       R"({"7":2,"18":1,"19":0})",         R"({"7":2,"18":3,"19":0})",
        R"({"7":2,"18":2,"19":0})",       R"({"7":2,"18":0,"19":60})",        R"({"7":2,"18":0,"19":-500})",
        R"({"7":2,"18":0,"19":9e18})",    R"({"7":2,"18":5,"19":10})",        R"({"7":2,"18":6,"19":20})",
        R"({"7":2,"18":"0","19":"99"})",  R"({"7":2,"18":-1})",               R"({"7":2,"19":100})",
        R"({"7":12})",                    R"({"7":11})",                      R"({"14":20,"7":"8"})",
        R"({"7":8})",                     R"({"7":7,"100":0,"103":3})",       R"({"7":7,"100":1,"103":-99})",
        R"({"7":10,"2":1})",              R"({"7":99})",                      R"({"7":"x"})",
        R"({"7":[1,2],"18":{"a":1}})",    R"({})",                            R"({"7":2.5,"18":1.5})",
    };
    std::string f = frames[rng() % (sizeof frames / sizeof *frames)];
    if (rng() % 10 == 0) f = R"({"7":10,"2":)" + std::to_string(selfId) + "}";
    return f;
}

}  // namespace

// Hostile players at two tables, no bots: they join and leave both, sit and stand at any moment of a hand,
// bet nonsense in and out of turn, tip and chat; now and then both blinds stand up right after posting, and
// now and then someone buys chips. After every step the accounts and escrows hold exactly what they held at
// the start, less the tips and plus the purchases; between hands each seat's escrow is its stack.
TEST(ChipAccounting, HostilePlayersAtTwoTablesLoseOrMakeNoChip) {
    std::vector<std::string> refusals;
    std::mutex logMutex;
    devserver::Log::setSink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex);
        if (line.rfind("database:", 0) == 0) refusals.push_back(line);
    });
    Casino casino;
    ASSERT_TRUE(casino.db.open(":memory:"));
    const int players = 9;
    std::vector<int> ids;
    for (int i = 0; i < players; ++i)
        ids.push_back(casino.db.createUser(10, "p" + std::to_string(i), "", "玩家" + std::to_string(i), 2000 + 300 * i));
    devserver::TableSettings s;
    s.zoneId = 1;
    s.smallBlind = 10;
    s.bigBlind = 20;
    s.maxBuyIn = 600;
    s.turnSeconds = 2;
    s.handPause = 0.5;
    s.holePause = 0.2;
    s.dealPause = 0.3;
    s.resultPause = 0.4;
    s.botDelay = 0;
    s.chatBurst = 2;
    std::vector<std::unique_ptr<Casino::Host>> hosts;
    std::vector<std::unique_ptr<devserver::Table>> tables;
    for (int t = 0; t < 2; ++t) {
        hosts.push_back(std::make_unique<Casino::Host>(casino, "1/" + std::to_string(t + 1)));
        s.roomId = t + 1;
        s.seed = 100 + static_cast<uint64_t>(t);
        tables.push_back(std::make_unique<devserver::Table>(s, *hosts.back()));
    }
    const int64_t start = casino.db.totalScore() + casino.db.totalEscrow();
    int64_t purchases = 0;
    std::map<int, int64_t> startOf, boughtBy;
    for (int id : ids)
        startOf[id] = casino.db.user(id)->score;
    std::mt19937 rng(2027);
    std::map<int, int> where;  // player -> table index, absent when in no room
    auto profile = [&](int id) {
        devserver::PlayerProfile p;
        p.id = id;
        p.name = "p" + std::to_string(id);
        p.nickname = p.name;
        return p;
    };
    auto send = [&](int table, int id, const std::string& text) {
        rapidjson::Document d;
        d.Parse(text.c_str());
        if (!d.HasParseError()) tables[table]->onMessage(id, d);
    };
    std::map<int, size_t> seen;  // frames of each player already looked at
    int ownerless = 0;
    int64_t handsBefore = 0;
    for (int step = 0; step < 20000; ++step) {
        // The player whose turn it is mostly acts; everyone else does something now and then.
        for (int id : ids) {
            auto w = where.find(id);
            auto& f = casino.frames[id];
            bool myTurn = false, blindsJustPosted = false;
            for (; seen[id] < f.size(); ++seen[id]) {
                const std::string& frame = f[seen[id]];
                int type = typeOf(frame);
                if (type == 1 && parse(frame)["2"].GetInt() == id) myTurn = true;
                if (type == 3 && parse(frame)["2"].GetInt() == id && parse(frame)["18"].GetInt() == 6)
                    blindsJustPosted = true;
            }
            if (w == where.end()) continue;
            if (blindsJustPosted && rng() % 6 == 0) {
                // Both blinds of this hand stand up at once: nobody who put chips in stays.
                int table = w->second;
                for (int other : ids) {
                    if (where.count(other) && where[other] == table && tables[table]->positionOf(other) > 0 &&
                        tables[table]->handInProgress())
                        send(table, other, R"({"7":11})");
                }
                ++ownerless;
                continue;
            }
            static const char* bets[] = {R"({"7":2,"18":1,"19":0})", R"({"7":2,"18":3,"19":0})",
                                         R"({"7":2,"18":0,"19":80})", R"({"7":2,"18":2,"19":0})",
                                         R"({"7":2,"18":4,"19":0})"};
            if (myTurn && rng() % 4 != 0) send(w->second, id, rng() % 3 == 0 ? hostileFrame(rng, id) : bets[rng() % 5]);
            if (rng() % 12 == 0) send(w->second, id, hostileFrame(rng, id));
        }
        // Coming and going between the rooms, and buying.
        if (rng() % 7 == 0) {
            int id = ids[rng() % ids.size()];
            auto w = where.find(id);
            switch (rng() % 4) {
                case 0:
                    if (w != where.end()) {
                        tables[w->second]->leave(id);
                        where.erase(w);
                    }
                    break;
                case 1: {
                    int t = static_cast<int>(rng() % 2);
                    if (w != where.end() && w->second != t) {
                        tables[w->second]->leave(id);
                        where.erase(w);
                    }
                    if (tables[t]->join(profile(id))) where[id] = t;
                    send(t, id, R"({"7":12})");
                    break;
                }
                case 2:
                    if (w != where.end()) send(w->second, id, R"({"7":12})");
                    break;
                default:
                    if (rng() % 8 == 0) {
                        casino.db.addScore(id, 500);
                        purchases += 500;
                        boughtBy[id] += 500;
                    }
                    break;
            }
        }
        casino.clock.advance(0.1);
        ASSERT_EQ(casino.db.totalScore() + casino.db.totalEscrow(), start - casino.tips + purchases)
            << "step " << step;
        for (int t = 0; t < 2; ++t) {
            if (tables[t]->handInProgress()) continue;
            for (int id : ids) {
                int pos = tables[t]->positionOf(id);
                if (pos > 0) {
                    ASSERT_EQ(casino.db.escrowOfSeat("1/" + std::to_string(t + 1), pos - 1), tables[t]->stackOf(id))
                        << "step " << step << " player " << id;
                }
            }
        }
        {
            std::lock_guard<std::mutex> lock(logMutex);
            ASSERT_TRUE(refusals.empty()) << refusals.front();
        }
    }
    handsBefore = tables[0]->handsPlayed() + tables[1]->handsPlayed();
    EXPECT_GT(handsBefore, 300);
    EXPECT_GE(ownerless, 5);
    for (int id : ids)
        EXPECT_GE(casino.db.user(id)->score, 0);
    // Closing the tables gives every seat back.
    tables.clear();
    EXPECT_EQ(casino.db.totalEscrow(), 0);
    EXPECT_EQ(casino.db.totalScore(), start - casino.tips + purchases);
    // Each player's history rows add up to what his account won or lost at the tables.
    for (int id : ids) {
        int64_t history = 0;
        for (auto& row : casino.db.scores(id, 0, 1000000))
            history += row.value;
        EXPECT_EQ(casino.db.user(id)->score, startOf[id] + history - casino.tipsOf[id] + boughtBy[id]) << id;
    }
    devserver::Log::setSink(nullptr);
    devserver::Log::setQuiet(true);
}

// Over real connections: while a player sits, his "score" still counts the chips at his seat, and it moves
// by exactly his history rows.
TEST(ChipAccounting, TheUserObjectCountsTheChipsAtTheSeat) {
    auto config = devtest::quickConfig();
    config.bots = 1;
    config.handPause = 0.05;
    auto server = devtest::startServer(config);
    ASSERT_TRUE(server);
    devtest::HttpClient c(server->port());
    auto u = c.post("/rest/UserService/login_guest", {{"username", ""}, {"password", ""}}).json();
    const int64_t start = u["score"].GetInt64();
    devtest::WsClient ws;
    ASSERT_TRUE(ws.connect(server->port(), std::string("/TolvSocketBean/1;jsessionid=") + u["token"].GetString()));
    ws.send(R"({"7":12})");
    auto sat = ws.nextOfType(12);
    ASSERT_TRUE(sat);
    EXPECT_GT(parse(*sat)["10"].GetInt64(), 0);
    EXPECT_EQ(c.get("/rest/UserService/user").json()["score"].GetInt64(), start) << "seated, he holds as much";
    // A few hands, folding or checking on his turns.
    int overs = 0;
    for (int i = 0; i < 400 && overs < 3; ++i) {
        auto f = ws.next(5.0);
        if (!f) break;
        int type = typeOf(*f);
        auto d = parse(*f);
        if (type == 1 && d["2"].GetInt() == u["id"].GetInt())
            ws.send(d.HasMember("20") ? R"({"7":2,"18":3,"19":0})" : R"({"7":2,"18":4,"19":0})");
        overs += type == 17 ? 1 : 0;
    }
    ASSERT_GE(overs, 3);
    auto history = c.get("/rest/GameService/scores", {{"pageOffset", "0"}, {"pageSize", "100"}}).json();
    int64_t sum = 0;
    for (auto& r : history["results"].GetArray())
        sum += r["value"].GetInt64();
    // The hand in play when he asks may have begun: its blinds are still his, at the seat.
    EXPECT_EQ(c.get("/rest/UserService/user").json()["score"].GetInt64(), start + sum);
}

// Two processes on one database file: the one that took the tables' lease last runs them, and the one it
// replaced can no longer move a chip, not even of seats it still thinks it has.
TEST(ChipAccounting, AProcessThatLostTheTablesLeaseMovesNoChip) {
    devserver::Log::setQuiet(true);
    std::string path = devtest::freshDbPath("lease_test.db");
    Database first, second;
    ASSERT_TRUE(first.open(path));
    ASSERT_TRUE(second.open(path));
    int id = first.createUser(10, "p", "", "玩家", 1000);
    EXPECT_EQ(first.takeTableLease(), 1);
    ASSERT_TRUE(first.moveToEscrow(id, "1/1", 0, 600));
    EXPECT_EQ(second.takeTableLease(), 2);
    EXPECT_EQ(second.recoverEscrows(), 1) << "the new holder gives the old one's seats back";
    EXPECT_FALSE(first.moveFromEscrow(id, "1/1", 0, 600, true));
    EXPECT_FALSE(first.moveToEscrow(id, "1/2", 0, 100));
    EXPECT_FALSE(first.settleHand("1/1", "新手场", {{0, id, 600, 0, false}}));
    EXPECT_EQ(second.user(id)->score, 1000);
    EXPECT_EQ(second.totalEscrow(), 0);
    EXPECT_TRUE(second.moveToEscrow(id, "1/1", 0, 600));
}
