// The table's rules, driven directly through its host interface with a virtual clock.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <random>
#include <set>

#include "Table.h"
#include "TestClients.h"

using devserver::PlayerProfile;
using devserver::Table;
using devserver::TableHost;
using devserver::TableSettings;
using devtest::parse;
using devtest::typeOf;

namespace {

class RecordingHost : public TableHost {
  public:
    std::map<int, std::vector<std::string>> frames;
    std::map<int, int64_t> accounts;                 // chips not at a table
    std::map<std::pair<int, int>, int64_t> escrows;  // by player and seat
    std::map<int, int64_t> deltas;                   // the hands' results
    std::vector<std::string> refused;                // money moves that would have gone below zero
    std::set<int> claims;  // one seat per player across tables, as the server keeps it
    int handsFinished = 0;

    void sendTo(int playerId, const std::string& frame) override { frames[playerId].push_back(frame); }
    int64_t accountChips(int playerId) override { return accounts[playerId]; }
    bool claimSeat(int id) override { return claims.insert(id).second; }
    void releaseSeat(int id) override { claims.erase(id); }
    devserver::PlayerFigures figures(int id) override {
        devserver::PlayerFigures f;
        f.level = 3;
        f.levelName = "业余";
        f.won = id * 10;
        f.ranAway = id;
        f.played = id * 100;
        return f;
    }
    bool buyIn(int id, int seat, int64_t amount) override {
        if (amount < 0 || accounts[id] < amount) return false;
        accounts[id] -= amount;
        escrows[{id, seat}] += amount;
        return true;
    }
    void cashOut(int id, int seat, int64_t amount, bool release) override {
        auto it = escrows.find({id, seat});
        if (it == escrows.end() || it->second < amount || (release && it->second != amount)) {
            refused.push_back("cash-out of " + std::to_string(amount) + " by " + std::to_string(id));
            return;
        }
        it->second -= amount;
        accounts[id] += amount;
        if (release) escrows.erase(it);
    }
    void tip(int id, int seat, int64_t amount) override {
        auto it = escrows.find({id, seat});
        if (it == escrows.end() || it->second < amount) {
            refused.push_back("tip of " + std::to_string(id));
            return;
        }
        it->second -= amount;
    }
    void settleHand(const std::vector<devserver::SeatResult>& results, int64_t fromHouse) override {
        int64_t before = fromHouse, after = 0;
        for (auto& r : results) {
            before += escrows[{r.playerId, r.seat}];
            after += r.stack;
        }
        if (before != after) {
            refused.push_back("hand result gives " + std::to_string(after) + " of " + std::to_string(before));
            return;
        }
        for (auto& r : results) {
            escrows[{r.playerId, r.seat}] = r.stack;
            deltas[r.playerId] += r.delta;
        }
    }
    double now() override { return clock.now(); }
    // What a player holds: his account and his seats.
    int64_t held(int id) {
        int64_t n = accounts[id];
        for (auto& [key, amount] : escrows)
            n += key.first == id ? amount : 0;
        return n;
    }
    uint64_t schedule(double seconds, std::function<void()> fn) override {
        return clock.schedule(seconds, std::move(fn));
    }
    void cancel(uint64_t id) override { clock.cancel(id); }
    void log(const std::string&) override {}
    void handFinished() override { ++handsFinished; }

    void advance(double seconds) { clock.advance(seconds); }
    // Frames of a type a player received, in order.
    std::vector<std::string> ofType(int player, int type) {
        std::vector<std::string> out;
        for (auto& f : frames[player]) {
            if (typeOf(f) == type) out.push_back(f);
        }
        return out;
    }

    devtest::VirtualClock clock;
};

struct TableFixture : ::testing::Test {
    RecordingHost host;
    std::unique_ptr<Table> table;
    TableSettings settings = quick();  // tests may set pauses before open()

    static TableSettings quick() {
        TableSettings s;
        s.turnSeconds = 30;
        s.botDelay = s.holePause = s.dealPause = s.resultPause = 0;
        return s;
    }

    void open(int64_t bigBlind, int64_t maxBuyIn, std::vector<int64_t> accounts) {
        TableSettings s = settings;
        s.zoneId = 1;
        s.smallBlind = bigBlind / 2;
        s.bigBlind = bigBlind;
        s.maxBuyIn = maxBuyIn;
        s.handPause = 5;  // tests start each hand with advance(5)
        s.seed = 7;
        table = std::make_unique<Table>(s, host);
        for (size_t i = 0; i < accounts.size(); ++i) {
            int id = static_cast<int>(i) + 1;
            host.accounts[id] = accounts[i];
            table->join(profile(id));
        }
    }
    static PlayerProfile profile(int id) {
        PlayerProfile p;
        p.id = id;
        p.name = "p" + std::to_string(id);
        p.nickname = p.name;
        return p;
    }
    void send(int player, const std::string& text) {
        auto d = parse(text);
        table->onMessage(player, d);
    }
    void sitAll(int n) {
        for (int id = 1; id <= n; ++id)
            send(id, R"({"7":12})");
    }
    // The last "betting" frame seen by player 1: whose turn it is.
    int toAct() {
        auto b = host.ofType(1, 1);
        return b.empty() ? 0 : parse(b.back())["2"].GetInt();
    }
    size_t betedCount() { return host.ofType(1, 3).size(); }
    rapidjson::Document lastBeted() { return parse(host.ofType(1, 3).back()); }
};

}  // namespace

TEST_F(TableFixture, AllInsOfDifferentSizesMakeSidePots) {
    open(10, 5000, {100, 300, 1000});
    sitAll(3);
    host.advance(5);
    // Dealer seat 1, small blind seat 2, big blind seat 3: seat 1 acts first.
    ASSERT_EQ(toAct(), 1);
    send(1, R"({"19":0,"7":2,"18":2})");
    ASSERT_EQ(toAct(), 2);
    send(2, R"({"19":0,"7":2,"18":2})");
    ASSERT_EQ(toAct(), 3);
    send(3, R"({"19":0,"7":2,"18":2})");
    host.advance(0);
    auto over = host.ofType(1, 17);
    ASSERT_EQ(over.size(), 1u);
    auto doc = parse(over[0]);
    // 700 of the largest all in was never called and went back.
    ASSERT_EQ(doc["11"].Size(), 2u);
    EXPECT_EQ(doc["11"][0].GetInt(), 300);
    EXPECT_EQ(doc["11"][1].GetInt(), 400);
    ASSERT_EQ(doc["37"].Size(), 2u);
    EXPECT_EQ(doc["37"][0].Size(), 3u);
    EXPECT_EQ(doc["37"][1].Size(), 2u);
    for (rapidjson::SizeType p = 0; p < 2; ++p) {
        int64_t won = 0;
        for (auto& e : doc["37"][p].GetArray()) {
            won += e["30"].GetInt64();
            EXPECT_EQ(e["25"].Size(), 2u);
            EXPECT_GE(e["29"].GetInt(), 1);
            EXPECT_LE(e["29"].GetInt(), 10);
            if (e["30"].GetInt64() > 0) {
                EXPECT_EQ(e["26"].Size(), 5u);
            }
        }
        EXPECT_EQ(won, doc["11"][p].GetInt64()) << "pot " << p << " is paid out in full";
    }
    int64_t stacks = table->stackOf(1) + table->stackOf(2) + table->stackOf(3);
    EXPECT_EQ(stacks, 1400);
    EXPECT_EQ(host.deltas[1] + host.deltas[2] + host.deltas[3], 0) << "accounts win what others lose";
    EXPECT_EQ(host.ofType(1, 16).size(), 1u) << "the hand ends with \"end\"";
    // Five public cards were dealt for the run-out.
    size_t cardsDealt = 0;
    for (auto& f : host.ofType(1, 15))
        cardsDealt += parse(f)["26"].Size();
    EXPECT_EQ(cardsDealt, 5u);
}

TEST_F(TableFixture, RefusesOrClampsBadBets) {
    open(10, 1000, {5000, 5000});
    sitAll(2);
    host.advance(5);
    // Heads up: the dealer (seat 1) is the small blind and acts first.
    ASSERT_EQ(toAct(), 1);
    size_t before = betedCount();
    send(2, R"({"19":0,"7":2,"18":1})");        // out of turn
    send(1, R"({"19":0,"7":2,"18":9})");        // unknown bet type
    send(1, R"({"19":0,"7":2,"18":5})");        // a blind is not the player's to post
    send(1, R"({"19":0,"7":2,"18":3})");        // check while 5 are to call
    send(1, R"({"19":50,"7":2})");              // no bet type
    send(1, R"({"19":"x","7":"2","18":"0"})");  // numbers as text read as nothing useful
    EXPECT_EQ(betedCount(), before) << "refused bets change nothing";
    EXPECT_EQ(toAct(), 1);
    // A raise below the minimum is brought up to it: 5 to call plus a raise of the big blind.
    send(1, R"({"19":1,"7":2,"18":0})");
    auto b = lastBeted();
    EXPECT_EQ(b["2"].GetInt(), 1);
    EXPECT_EQ(b["18"].GetInt(), 0);
    EXPECT_EQ(b["22"].GetInt(), 20);
    EXPECT_EQ(b["23"].GetInt(), 20);
    ASSERT_EQ(toAct(), 2);
    auto betting = parse(host.ofType(2, 1).back());
    EXPECT_EQ(betting["23"].GetInt(), 20);
    EXPECT_EQ(betting["22"].GetInt(), 10);
    EXPECT_FALSE(betting.HasMember("20")) << "no check while a call is due";
    ASSERT_TRUE(betting["21"].IsArray());
    for (auto& v : betting["21"].GetArray())
        EXPECT_GT(v.GetInt(), 10) << "raises exceed the call";
    EXPECT_EQ(betting["21"][betting["21"].Size() - 1].GetInt(), 990) << "the last offer is all in";
    // A raise beyond the stack is an all in.
    send(2, R"({"19":999999,"7":2,"18":0})");
    b = lastBeted();
    EXPECT_EQ(b["18"].GetInt(), 2);
    EXPECT_EQ(b["10"].GetInt(), 0);
    EXPECT_EQ(b["22"].GetInt(), 1000);
    // Facing an all in, a raise is only a call.
    ASSERT_EQ(toAct(), 1);
    EXPECT_EQ(parse(host.ofType(1, 1).back())["21"].Size(), 0u);
    send(1, R"({"19":500,"7":2,"18":0})");
    b = lastBeted();
    EXPECT_EQ(b["22"].GetInt(), 1000);
    EXPECT_EQ(b["10"].GetInt(), 0);
    host.advance(0);
    EXPECT_EQ(host.ofType(1, 17).size(), 1u);
    EXPECT_EQ(table->stackOf(1) + table->stackOf(2), 2000);
}

TEST_F(TableFixture, TurnTimeOutChecksOrFolds) {
    open(10, 1000, {5000, 5000});
    sitAll(2);
    host.advance(5);
    ASSERT_EQ(toAct(), 1);
    send(1, R"({"19":0,"7":2,"18":1})");  // the small blind calls
    ASSERT_EQ(toAct(), 2);
    host.advance(31);  // the big blind sleeps: a check is possible, so it checks
    auto b = parse(host.ofType(1, 3)[3]);
    EXPECT_EQ(b["2"].GetInt(), 2);
    EXPECT_EQ(b["18"].GetInt(), 3);
    EXPECT_EQ(host.ofType(1, 15).size(), 1u) << "the flop follows";
    // After the flop seat 2 acts first; then seat 1 bets and seat 2 sleeps again: now it folds.
    ASSERT_EQ(toAct(), 2);
    send(2, R"({"19":0,"7":2,"18":3})");
    ASSERT_EQ(toAct(), 1);
    send(1, R"({"19":40,"7":2,"18":0})");
    host.advance(31);
    b = lastBeted();
    EXPECT_EQ(b["2"].GetInt(), 2);
    EXPECT_EQ(b["18"].GetInt(), 4);
    auto over = parse(host.ofType(1, 17).at(0));
    EXPECT_EQ(over["37"][0].Size(), 1u) << "a win by folds shows only the winner";
    EXPECT_FALSE(over["37"][0][0].HasMember("25")) << "and no cards";
    EXPECT_EQ(host.deltas[1], 10);
    EXPECT_EQ(host.deltas[2], -10);
}

TEST_F(TableFixture, ShortStacksAreToppedUpOrStoodUp) {
    open(20, 40, {100, 40, 5000});
    sitAll(3);
    // Tips before the first hand starts empty the first two stacks.
    send(1, R"({"14":20,"7":"8"})");
    send(1, R"({"14":20,"7":"8"})");
    send(2, R"({"14":20,"7":"8"})");
    send(2, R"({"14":20,"7":"8"})");
    send(2, R"({"14":20,"7":"8"})");  // stack empty: refused
    auto tips = host.ofType(3, 8);
    ASSERT_EQ(tips.size(), 4u);
    EXPECT_EQ(parse(tips[1])["10"].GetInt(), 0);
    EXPECT_EQ(host.accounts[1], 60);
    EXPECT_EQ(host.accounts[2], 0);
    host.advance(5);
    // Player 1 still has 60 in the account and gets 40 again; player 2 has nothing left.
    auto buys = host.ofType(3, 6);
    ASSERT_EQ(buys.size(), 1u);
    EXPECT_EQ(parse(buys[0])["2"].GetInt(), 1);
    EXPECT_EQ(parse(buys[0])["10"].GetInt(), 40);
    auto stands = host.ofType(3, 11);
    ASSERT_EQ(stands.size(), 1u);
    EXPECT_EQ(parse(stands[0])["2"].GetInt(), 2);
    EXPECT_EQ(host.ofType(2, 23).size(), 1u) << "the player is told why";
    EXPECT_EQ(table->positionOf(2), 0);
    EXPECT_TRUE(table->handInProgress()) << "the other two still play";
}

TEST_F(TableFixture, SeatsAndRoomMessages) {
    open(10, 1000, {5000, 5, 5000, 5000, 5000, 5000, 5000, 5000});
    send(2, R"({"7":12})");
    auto refused = host.ofType(2, 12);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(parse(refused[0])["4"].GetInt(), 0) << "too few chips";
    for (int id : {1, 3, 4, 5, 6, 7})
        send(id, R"({"7":12})");
    send(8, R"({"7":12})");
    EXPECT_EQ(parse(host.ofType(8, 12).back())["4"].GetInt(), 0) << "table full";
    // The info a newcomer gets lists the others, not himself.
    auto info = parse(host.ofType(8, 19).at(0));
    EXPECT_EQ(info["9"].Size(), 7u);
    EXPECT_EQ(info["33"].GetInt(), 5);
    EXPECT_EQ(info["34"].GetInt(), 20);
    // Chat is relayed with the true sender; bad content is dropped.
    send(8, R"({"7":7,"100":0,"103":3,"101":99,"102":-1})");
    send(8, R"({"7":7,"100":0,"103":24,"101":8,"102":-1})");
    send(8, R"({"7":7,"100":1,"103":-4,"101":8,"102":-1})");
    auto chats = host.ofType(1, 7);
    ASSERT_EQ(chats.size(), 2u);
    EXPECT_EQ(parse(chats[0])["101"].GetInt(), 8);
    EXPECT_EQ(parse(chats[1])["103"].GetInt(), -4);
    // Player details on request.
    send(8, R"({"7":10,"2":3})");
    auto detail = parse(host.ofType(8, 10).at(0));
    EXPECT_EQ(detail["16"].GetString(), std::string("p3"));
    // Leaving during the hand folds the seat and tells the room.
    host.advance(5);
    ASSERT_TRUE(table->handInProgress());
    table->leave(4);
    auto leaves = host.ofType(1, 5);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(parse(leaves[0])["2"].GetInt(), 4);
    bool folded = false;
    for (auto& f : host.ofType(1, 3)) {
        auto d = parse(f);
        folded |= d["2"].GetInt() == 4 && d["18"].GetInt() == 4;
    }
    EXPECT_TRUE(folded);
}

// ---- settlement, seats and the rules of raising ----

TEST_F(TableFixture, LeavingDuringTheResultsPausePaysNothingTwice) {
    settings.resultPause = 4;
    // For each way of going: stand up, leave the room, stand up then leave.
    for (int way = 0; way < 3; ++way) {
        host = RecordingHost();
        open(10, 1000, {5000, 5000, 5000});
        table->join(profile(9));  // a watcher who sees every frame
        sitAll(2);
        host.advance(5);
        ASSERT_EQ(toAct(), 1);
        send(1, R"({"19":0,"7":2,"18":4})");  // the small blind folds: player 2 wins 5
        ASSERT_EQ(host.ofType(9, 17).size(), 1u);
        host.advance(1);  // inside the results pause
        if (way == 0 || way == 2) send(2, R"({"7":11})");
        if (way == 1 || way == 2) table->leave(2);
        send(1, R"({"7":11})");
        host.advance(10);
        EXPECT_EQ(host.ofType(9, 17).size(), 1u) << "one \"over\" per hand, way " << way;
        EXPECT_EQ(host.deltas[1], -5) << way;
        EXPECT_EQ(host.deltas[2], 5) << way;
        EXPECT_TRUE(host.claims.empty()) << "both seats are free again";
    }
}

TEST_F(TableFixture, StandingUpDuringPausesEndsTheHandOnce) {
    settings.holePause = 1.6;
    settings.dealPause = 3;
    open(10, 1000, {5000, 5000});
    table->join(profile(9));
    sitAll(2);
    host.advance(5);
    host.advance(0.5);  // hole cards on their way: nobody asked yet
    send(2, R"({"7":11})");
    host.advance(20);
    EXPECT_EQ(host.ofType(9, 17).size(), 1u);
    EXPECT_EQ(host.deltas[1] + host.deltas[2], 0);
    // The uncalled half of his big blind goes back to him; the small blind wins the rest.
    EXPECT_EQ(host.deltas[2], -5);
}

TEST_F(TableFixture, AShortAllInReopensCallingButNotRaising) {
    open(10, 1000, {1000, 1000, 150});
    sitAll(3);
    host.advance(5);
    ASSERT_EQ(toAct(), 1);
    send(1, R"({"19":100,"7":2,"18":0})");  // raise to 100: a raise of 90
    ASSERT_EQ(toAct(), 2);
    send(2, R"({"19":0,"7":2,"18":1})");  // call
    ASSERT_EQ(toAct(), 3);
    send(3, R"({"19":0,"7":2,"18":2})");  // all in for 150: 50 more, short of a full raise
    ASSERT_EQ(toAct(), 1);
    auto betting = parse(host.ofType(1, 1).back());
    EXPECT_EQ(betting["23"].GetInt(), 150);
    EXPECT_EQ(betting["21"].Size(), 0u) << "no raise offers after a short all in";
    send(1, R"({"19":0,"7":2,"18":2})");  // all in is not a way around it: a call
    auto b = lastBeted();
    EXPECT_EQ(b["18"].GetInt(), 1);
    EXPECT_EQ(b["22"].GetInt(), 150);
    EXPECT_EQ(b["10"].GetInt(), 850);
    ASSERT_EQ(toAct(), 2);
    send(2, R"({"19":400,"7":2,"18":0})");
    EXPECT_EQ(lastBeted()["22"].GetInt(), 150) << "a raise becomes a call too";
}

TEST_F(TableFixture, ShortAllInsThatAddUpToAFullRaiseReopenRaising) {
    open(10, 1000, {1000, 1000, 150, 200});
    sitAll(4);
    host.advance(5);
    // Dealer seat 1, blinds seats 2 and 3, seat 4 acts first.
    ASSERT_EQ(toAct(), 4);
    send(4, R"({"19":0,"7":2,"18":1})");  // calls 10
    ASSERT_EQ(toAct(), 1);
    send(1, R"({"19":100,"7":2,"18":0})");  // raise to 100
    send(2, R"({"19":0,"7":2,"18":1})");    // call
    send(3, R"({"19":0,"7":2,"18":2})");    // all in 150: 50 more
    ASSERT_EQ(toAct(), 4);
    send(4, R"({"19":0,"7":2,"18":2})");  // all in 200: 100 over seat 1's raise in all
    ASSERT_EQ(toAct(), 1);
    EXPECT_GT(parse(host.ofType(1, 1).back())["21"].Size(), 0u) << "seat 1 may raise again";
}

TEST_F(TableFixture, TheBlindsOfANewHandCarryItsOwnCallLevel) {
    open(10, 1000, {5000, 5000});
    sitAll(2);
    host.advance(5);
    send(1, R"({"19":200,"7":2,"18":0})");  // raise to 200
    send(2, R"({"19":0,"7":2,"18":4})");    // fold
    host.advance(5);
    ASSERT_TRUE(table->handInProgress());
    auto beted = host.ofType(1, 3);
    ASSERT_GE(beted.size(), 4u);
    auto sb = parse(beted[beted.size() - 2]);
    auto bb = parse(beted[beted.size() - 1]);
    EXPECT_EQ(sb["18"].GetInt(), 5);
    EXPECT_EQ(sb["23"].GetInt(), 5);
    EXPECT_EQ(bb["18"].GetInt(), 6);
    EXPECT_EQ(bb["23"].GetInt(), 10);
}

TEST_F(TableFixture, APlayerWhoStoodUpMidHandSitsAgainAtOnceWithWhatHeHasLeft) {
    open(10, 1000, {5000, 5000, 5000});
    sitAll(3);
    host.advance(5);
    ASSERT_EQ(toAct(), 1);
    send(1, R"({"19":100,"7":2,"18":0})");
    send(1, R"({"7":11})");  // stands up: the 100 stay in the pot
    EXPECT_EQ(host.accounts[1], 4900) << "his result is written at once";
    send(1, R"({"7":12})");
    auto sits = host.ofType(1, 12);
    ASSERT_FALSE(sits.empty());
    EXPECT_GT(parse(sits.back())["4"].GetInt(), 0) << "seated again during the hand";
    EXPECT_EQ(parse(sits.back())["10"].GetInt(), 1000);
    EXPECT_FALSE(table->handInProgress() && table->positionOf(1) == 0);
    host.advance(60);  // the other two sleep and fold in turn
    EXPECT_EQ(host.held(1) + host.held(2) + host.held(3), 15000) << "no chips made or lost";
    EXPECT_TRUE(host.refused.empty()) << host.refused.front();
    EXPECT_EQ(host.deltas[1], -10) << "the uncalled part of his raise came back to his account";
}

TEST_F(TableFixture, PlayerObjectsShowSeatedStacksAndNoAccountNames) {
    open(10, 1000, {5000});
    PlayerProfile bot;
    bot.id = 500;
    bot.name = "bot-account";
    bot.nickname = "机器人";
    bot.figures.level = 4;
    bot.figures.played = 77;
    table->addBot(bot, devserver::BotStyle::Caller);
    auto join = parse(host.ofType(1, 18).at(0));
    EXPECT_GT(join["4"].GetInt(), 0) << "a bot comes in seated";
    EXPECT_EQ(join["10"].GetInt(), 1000) << "with its stack";
    EXPECT_EQ(std::string(join["15"].GetString()), "机器人");
    PlayerProfile secret = profile(2);
    secret.name = "guest-0123456789abcdef";
    secret.nickname = "游客1234";
    host.accounts[2] = 5000;
    table->join(secret);
    send(2, R"({"7":12})");
    auto info = host.ofType(2, 19).at(0);
    for (auto& f : host.frames[1])
        EXPECT_EQ(f.find(secret.name), std::string::npos) << f;
    EXPECT_EQ(info.find("bot-account"), std::string::npos);
    // The touched player's figures: level, name of the level, won, ran away, played.
    send(1, R"({"7":10,"2":2})");
    auto d = parse(host.ofType(1, 10).back());
    EXPECT_EQ(d["38"].GetInt(), 3);
    EXPECT_EQ(std::string(d["39"].GetString()), "业余");
    EXPECT_EQ(d["40"].GetInt(), 20);
    EXPECT_EQ(d["41"].GetInt(), 2);
    EXPECT_EQ(d["42"].GetInt(), 200);
    send(1, R"({"7":10,"2":500})");
    d = parse(host.ofType(1, 10).back());
    EXPECT_EQ(d["38"].GetInt(), 4);
    EXPECT_EQ(d["42"].GetInt(), 77);
}

TEST_F(TableFixture, TurnsWaitForTheCardsToBeFaceUp) {
    settings.holePause = 1.6;
    settings.dealPause = 3;
    settings.botDelay = 1.2;
    open(10, 1000, {5000});
    PlayerProfile bot;
    bot.id = 500;
    bot.nickname = "机器人";
    table->addBot(bot, devserver::BotStyle::Caller);
    send(1, R"({"7":12})");
    host.advance(5);  // the hand begins, the hole cards go out
    ASSERT_EQ(host.ofType(1, 14).size(), 1u);
    host.advance(1.5);
    EXPECT_EQ(host.ofType(1, 1).size(), 0u) << "no turn before the hole cards have arrived";
    host.advance(0.2);
    ASSERT_EQ(host.ofType(1, 1).size(), 1u);
    // Heads up the dealer acts first; whoever it is, play on by calling and checking.
    auto playOn = [&] {
        auto b = parse(host.ofType(1, 1).back());
        if (b["2"].GetInt() != 1) return;
        send(1, b.HasMember("20") ? R"({"19":0,"7":2,"18":3})" : R"({"19":0,"7":2,"18":1})");
    };
    size_t turnsSeen = 0;
    for (int step = 0; step < 400 && host.ofType(1, 15).empty(); ++step) {
        if (host.ofType(1, 1).size() > turnsSeen) {
            turnsSeen = host.ofType(1, 1).size();
            playOn();
        }
        host.advance(0.1);
    }
    ASSERT_EQ(host.ofType(1, 15).size(), 1u) << "the flop";
    size_t turnsAtFlop = host.ofType(1, 1).size();
    host.advance(2.8);  // 2.9 s after the flop went out
    EXPECT_EQ(host.ofType(1, 1).size(), turnsAtFlop) << "no turn before the flop is face up";
    host.advance(0.2);
    EXPECT_EQ(host.ofType(1, 1).size(), turnsAtFlop + 1);
}

TEST_F(TableFixture, AnyoneAloneCanSitAndWait) {
    open(10, 1000, {5000});
    send(1, R"({"7":12})");
    EXPECT_EQ(table->positionOf(1), 1);
    host.advance(60);
    EXPECT_FALSE(table->handInProgress());
    EXPECT_TRUE(host.ofType(1, 4).empty()) << "a hand needs two seated players";
}

// Many hands with people standing up, leaving, coming back and tipping at every stage of a hand: the
// chips of all accounts and bots only change by the tips and the bots' top-ups.
TEST_F(TableFixture, ChipsAreConservedOverManyHandsWithPlayersComingAndGoing) {
    settings.holePause = 0.5;
    settings.dealPause = 0.7;
    settings.resultPause = 1.0;
    settings.botDelay = 0.3;
    settings.turnSeconds = 3;
    const int humans = 5;
    open(20, 600, std::vector<int64_t>(humans, 3000));
    table->join(profile(99));  // a watcher, never seated
    const std::vector<int> bots = {501, 502};
    for (int id : bots) {
        PlayerProfile b;
        b.id = id;
        b.nickname = "bot";
        table->addBot(b, id == 501 ? devserver::BotStyle::Aggressive : devserver::BotStyle::Caller);
    }
    sitAll(3);
    std::mt19937 rng(12345);
    int64_t tips = 0, minted = 0;
    std::map<int, int64_t> botStack;
    for (int id : bots)
        botStack[id] = table->stackOf(id);
    size_t framesSeen = 0;  // of the watcher
    auto total = [&] {
        int64_t t = 0;
        for (int id = 1; id <= humans; ++id)
            t += host.held(id);
        for (int id : bots)
            t += table->stackOf(id);
        return t;
    };
    const int64_t start = total();
    std::set<int> inRoom;
    for (int id = 1; id <= humans; ++id)
        inRoom.insert(id);
    int checks = 0;
    std::string lastTurn;
    for (int step = 0; step < 6000; ++step) {
        // A person acts on his turn, at random.
        if (!lastTurn.empty()) {
            auto b = parse(lastTurn);
            lastTurn.clear();
            int who = b["2"].GetInt();
            if (who <= humans && rng() % 5 != 0) {  // now and then a player sleeps until the time-out
                int kind = static_cast<int>(rng() % 4);
                std::string bet = kind == 0   ? R"({"19":0,"7":2,"18":4})"
                                  : kind == 1 ? R"({"19":0,"7":2,"18":1})"
                                  : kind == 2 ? R"({"19":60,"7":2,"18":0})"
                                              : R"({"19":0,"7":2,"18":2})";
                if (b.HasMember("20") && kind == 0) bet = R"({"19":0,"7":2,"18":3})";
                send(who, bet);
            }
        }
        // Someone comes or goes, at any moment of a hand.
        if (rng() % 25 == 0) {
            int id = 1 + static_cast<int>(rng() % humans);
            switch (rng() % 5) {
                case 0:
                    send(id, R"({"7":11})");
                    break;  // stand up
                case 1:     // leave the room
                    table->leave(id);
                    inRoom.erase(id);
                    break;
                case 2:  // come back and sit
                    if (!inRoom.count(id)) table->join(profile(id));
                    inRoom.insert(id);
                    send(id, R"({"7":12})");
                    break;
                case 3:
                    send(id, R"({"7":12})");
                    break;
                default:
                    if (table->positionOf(id) > 0 && table->stackOf(id) >= Table::kTip) ++tips;
                    send(id, R"({"14":20,"7":"8"})");
                    break;
            }
        }
        host.advance(0.1);
        // New frames of the watcher: the turns, and the bots' top-ups, which come from nowhere.
        for (const auto& frames = host.frames[99]; framesSeen < frames.size(); ++framesSeen) {
            int type = typeOf(frames[framesSeen]);
            if (type == 1) lastTurn = frames[framesSeen];
            if (type != 6) continue;
            auto d = parse(frames[framesSeen]);
            int id = d["2"].GetInt();
            if (botStack.count(id)) minted += d["10"].GetInt64() - botStack[id];
        }
        if (!table->handInProgress()) {
            for (int id : bots)
                botStack[id] = table->stackOf(id);
            ++checks;
            ASSERT_TRUE(host.refused.empty()) << host.refused.front();
            ASSERT_EQ(total(), start - tips * Table::kTip + minted) << "step " << step;
            for (int id = 1; id <= humans; ++id) {
                ASSERT_GE(host.accounts[id], 0);
                int64_t seated = 0;
                for (auto& [key, amount] : host.escrows)
                    seated += key.first == id ? amount : 0;
                ASSERT_EQ(table->stackOf(id), seated) << "between hands a stack is its escrow";
            }
        }
    }
    EXPECT_GT(table->handsPlayed(), 40);
    EXPECT_GT(checks, 40);
    EXPECT_EQ(host.ofType(99, 17).size(), host.ofType(99, 4).size() - (table->handInProgress() ? 1 : 0))
        << "every hand has exactly one \"over\"";
}

// Bots do not answer like clockwork: with a typical 1.2 s their turns take 0.8 to 3 s, and not all alike.
TEST_F(TableFixture, BotsThinkForVaryingTimes) {
    settings.botDelay = 1.2;
    settings.turnSeconds = 30;
    open(10, 1000, {100000});
    for (int id : {501, 502}) {
        PlayerProfile b;
        b.id = id;
        b.nickname = "bot";
        table->addBot(b, id == 501 ? devserver::BotStyle::Aggressive : devserver::BotStyle::Caller);
    }
    send(1, R"({"7":12})");
    std::vector<double> thinks;
    double now = 0, promptedAt = -1;
    int prompted = 0;
    size_t seen = 0;
    while (now < 600 && thinks.size() < 40) {
        host.advance(0.05);
        now += 0.05;
        auto& frames = host.frames[1];
        for (; seen < frames.size(); ++seen) {
            auto d = parse(frames[seen]);
            int type = typeOf(frames[seen]);
            int who = d.HasMember("2") && d["2"].IsInt() ? d["2"].GetInt() : 0;
            if (type == 1 && who == 1) {
                send(1, d.HasMember("20") ? R"({"19":0,"7":2,"18":3})" : R"({"19":0,"7":2,"18":1})");
            } else if (type == 1 && who > 500) {
                prompted = who;
                promptedAt = now;
            } else if (type == 3 && who == prompted && promptedAt >= 0) {
                thinks.push_back(now - promptedAt);
                promptedAt = -1;
            }
        }
    }
    ASSERT_GE(thinks.size(), 20u);
    double lo = *std::min_element(thinks.begin(), thinks.end());
    double hi = *std::max_element(thinks.begin(), thinks.end());
    EXPECT_GE(lo, 0.8 - 0.06);
    EXPECT_LE(hi, 3.0 + 0.06);
    EXPECT_GT(hi - lo, 0.3) << "think times vary";
}

// Both blinds stand up right after posting: nobody who put chips in is left to win them.
TEST_F(TableFixture, APotWhoseContendersAllLeftGoesToTheLastPlayerStillIn) {
    for (bool dealerLeavesToo : {false, true}) {
        table.reset();
        host = RecordingHost();
        open(10, 1000, {5000, 5000, 5000});
        sitAll(3);
        host.advance(5);
        // Dealer seat 1, small blind seat 2, big blind seat 3.
        ASSERT_TRUE(table->handInProgress());
        if (dealerLeavesToo) send(1, R"({"7":11})");
        send(2, R"({"7":11})");
        send(3, R"({"7":11})");
        host.advance(1);
        ASSERT_TRUE(host.refused.empty()) << host.refused.front();
        EXPECT_EQ(host.held(1) + host.held(2) + host.held(3), 15000) << "no chips vanish, dealer left " << dealerLeavesToo;
        if (!dealerLeavesToo) {
            // The dealer, who neither folded nor left, takes the 10 that stayed in after the big blind's
            // uncalled 5 came back to him.
            EXPECT_EQ(host.deltas[1], 10);
            EXPECT_EQ(host.deltas[2], -5);
            EXPECT_EQ(host.deltas[3], -5) << "the big blind's history row is what his account lost";
            EXPECT_EQ(host.accounts[3], 5000 - 5);
        }
        EXPECT_TRUE(host.escrows.empty() || !dealerLeavesToo) << "every seat that left was paid out";
    }
}

TEST_F(TableFixture, ChatIsLimitedPerPlayerAndTheRoomPerTable) {
    settings.maxSpectators = 3;
    settings.chatBurst = 3;
    settings.chatSeconds = 1;
    open(10, 1000, {5000, 5000});
    for (int i = 0; i < 10; ++i)
        send(1, R"({"7":7,"100":0,"103":3})");
    EXPECT_EQ(host.ofType(2, 7).size(), 3u) << "a burst, then nothing";
    host.advance(2);
    for (int i = 0; i < 10; ++i)
        send(1, R"({"7":7,"100":0,"103":3})");
    EXPECT_EQ(host.ofType(2, 7).size(), 5u) << "one more a second";
    send(2, R"({"7":7,"100":1,"103":-2})");
    EXPECT_EQ(host.ofType(1, 7).size(), 6u) << "each player has his own allowance";
    // Two people stand in the room already; with six free seats it holds 3 + 6 standing.
    int joined = 0;
    for (int id = 10; id < 30; ++id)
        joined += table->join(profile(id)) ? 1 : 0;
    EXPECT_EQ(joined, 7);
    EXPECT_FALSE(table->canJoin(99));
    EXPECT_TRUE(table->canJoin(10)) << "someone in the room may come back";
}
