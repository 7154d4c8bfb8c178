// The table's rules, driven directly through its host interface with a virtual clock.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <queue>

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
    std::map<int, int64_t> accounts;
    std::map<int, int64_t> deltas;
    int handsFinished = 0;

    void sendTo(int playerId, const std::string& frame) override { frames[playerId].push_back(frame); }
    int64_t accountChips(int playerId) override { return accounts[playerId]; }
    bool claimSeat(int) override { return true; }
    void releaseSeat(int) override {}
    void chipsChanged(int playerId, int64_t delta, bool, bool) override {
        accounts[playerId] += delta;
        deltas[playerId] += delta;
    }
    uint64_t schedule(double seconds, std::function<void()> fn) override {
        uint64_t id = ++next_;
        timers_.push({now_ + seconds, id});
        fns_[id] = std::move(fn);
        return id;
    }
    void cancel(uint64_t id) override { fns_.erase(id); }
    void log(const std::string&) override {}
    void handFinished() override { ++handsFinished; }

    // Runs every timer due within the next `seconds` of virtual time.
    void advance(double seconds) {
        double until = now_ + seconds;
        while (!timers_.empty() && timers_.top().due <= until) {
            auto t = timers_.top();
            timers_.pop();
            now_ = std::max(now_, t.due);
            auto it = fns_.find(t.id);
            if (it == fns_.end()) continue;
            auto fn = std::move(it->second);
            fns_.erase(it);
            fn();
        }
        now_ = until;
    }
    // Frames of a type a player received, in order.
    std::vector<std::string> ofType(int player, int type) {
        std::vector<std::string> out;
        for (auto& f : frames[player]) {
            if (typeOf(f) == type) out.push_back(f);
        }
        return out;
    }

  private:
    struct Timer {
        double due;
        uint64_t id;
        bool operator<(const Timer& o) const { return due != o.due ? due > o.due : id > o.id; }
    };
    std::priority_queue<Timer> timers_;
    std::map<uint64_t, std::function<void()>> fns_;
    double now_ = 0;
    uint64_t next_ = 0;
};

struct TableFixture : ::testing::Test {
    RecordingHost host;
    std::unique_ptr<Table> table;

    void open(int64_t bigBlind, int64_t maxBuyIn, std::vector<int64_t> accounts) {
        TableSettings s;
        s.zoneId = 1;
        s.smallBlind = bigBlind / 2;
        s.bigBlind = bigBlind;
        s.maxBuyIn = maxBuyIn;
        s.turnSeconds = 30;
        s.botDelay = s.dealPause = s.resultPause = 0;
        s.handPause = 5;  // tests start each hand with advance(5)
        s.seed = 7;
        table = std::make_unique<Table>(s, host);
        for (size_t i = 0; i < accounts.size(); ++i) {
            int id = static_cast<int>(i) + 1;
            host.accounts[id] = accounts[i];
            PlayerProfile p;
            p.id = id;
            p.name = "p" + std::to_string(id);
            p.nickname = p.name;
            table->join(p);
        }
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
