// What the lobby offers a new player holds: zone limits, the day's rank, the wheel's prize, matches and
// their entries, the score history of every change of chips, and bots that look like who they are.
#include <gtest/gtest.h>

#include <set>

#include "Catalog.h"
#include "Lobby.h"
#include "TableSetup.h"
#include "TestClients.h"

using devtest::HttpClient;
using devtest::HttpResult;

namespace {

// Every test talks over HTTP to a server started for it alone, as one or more guests who log in
// first. The expectations count on that fresh start: no tickets, no entrants and nobody on the
// day's rank. The static helpers read or change a player only through the client passed in, so two
// guests can be used side by side.
struct LobbyPromises : ::testing::Test {
    std::unique_ptr<devserver::Server> server;
    void SetUp() override {
        server = devtest::startServer(devtest::quickConfig());
        // A fatal failure in SetUp makes gtest skip the test body, so guest() never runs with a
        // null server.
        ASSERT_TRUE(server);
    }
    HttpClient guest() {
        HttpClient c(server->port());
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and compile only
        // in void functions.
        EXPECT_EQ(c.post("/rest/UserService/login_guest", {{"username", ""}, {"password", ""}}).status, 200);
        return c;
    }
    static int64_t chips(HttpClient& c) { return c.get("/rest/UserService/user").json()["score"].GetInt64(); }
    // Buys a product through the dev store, as the client's payment function and confirmation do.
    static void buy(HttpClient& c, int product) {
        auto o = c.post("/rest/GameService/pay",
                        {{"itemId", std::to_string(product)}, {"itemType", "product"}, {"payType", "iap"}})
                     .json();
        // actionArg holds the order number and the receipt, split at the first space: "A B C"
        // gives "A" and "B C".
        std::string arg = o["actionArg"].GetString();
        auto r = c.post("/rest/GameService/pay_result",
                        {{"orderNum", arg.substr(0, arg.find(' '))}, {"receipt", arg.substr(arg.find(' ') + 1)}});
        // A failure here leaves only buy(), not the test that called it, which then runs on
        // without the product.
        ASSERT_EQ(r.status, 200);
    }
    static std::vector<std::string> history(HttpClient& c) {
        // Only the first 20 rows are read, so a test that makes more changes than that can't rely
        // on finding them all. The document must stay in a local, as the rows below point into it.
        auto page = c.get("/rest/GameService/scores", {{"pageOffset", "0"}, {"pageSize", "20"}}).json();
        std::vector<std::string> names;
        for (auto& row : page["results"].GetArray())
            names.push_back(std::string(row["name"].GetString()) + " " + std::to_string(row["value"].GetInt64()));
        return names;
    }
};

bool has(const std::vector<std::string>& rows, const std::string& row) {
    for (auto& r : rows)
        if (r == row) return true;
    return false;
}

}  // namespace

TEST_F(LobbyPromises, ANewPlayerWithAWeeksGiftsAndActivitiesFitsTheBeginnersZone) {
    int64_t gifts = 0;
    for (int64_t g : devserver::Catalog::dailyGifts())
        gifts += g;
    int64_t activities = 0;
    for (auto& a : devserver::Catalog::activities())
        activities += a.reward + a.startBonus;
    int64_t wheelTop = 0;
    for (auto& w : devserver::Catalog::wheel())
        wheelTop = std::max(wheelTop, w.value);
    devserver::ServerConfig config = devtest::quickConfig();
    const devserver::ZoneInfo* beginners = devserver::Catalog::zone(1);
    ASSERT_TRUE(beginners);
    // The whole gift list counts once, activities and the best wheel segment seven times. With
    // gifts of 100, activities of 50 and a top segment of 30, the limit must reach the starting
    // chips plus 100 + 7 * 80 = 660.
    EXPECT_GE(beginners->maxScore, config.startChips + gifts + 7 * (activities + wheelTop));
    // Each table zone's upper limit lies above its lower one, and the next zone takes over below it.
    for (auto& z : devserver::Catalog::zones()) {
        // A maximum of 0 could not lie above any minimum of 0 or more, so such zones are left out
        // of the comparison.
        if (z.mode != 0 || z.maxScore == 0) continue;
        EXPECT_GT(z.maxScore, z.minScore) << z.name;
    }
}

TEST_F(LobbyPromises, TheLobbyOpensWithTheDaysRankWhichLeavesOutGiftsAndPurchases) {
    HttpClient c = guest();
    ASSERT_EQ(c.post("/rest/GameService/daygift").status, 200);
    // The gift and the purchase come before the rank is read, otherwise an empty list would not
    // show that they are left out.
    buy(c, 1);
    auto data = c.get("/rest/GameService/data", {{"scoreRank", "1"}}).json();
    ASSERT_TRUE(data["scoreRank"].IsArray());
    // Nobody played today: the seeded accounts' holdings are the all-time list, not the day's.
    EXPECT_EQ(data["scoreRank"].Size(), 0u);
    EXPECT_EQ(c.get("/rest/GameService/score_rank", {{"type", "day"}}).json().Size(), 0u);
    // A lower bound, so the check holds whether or not the guest is listed beside the seeded
    // accounts.
    EXPECT_GE(c.get("/rest/GameService/score_rank", {{"type", "total"}}).json().Size(), 3u);
}

TEST_F(LobbyPromises, GiftsPurchasesTicketsAndRewardsEachLeaveAHistoryRow) {
    HttpClient c = guest();
    ASSERT_EQ(c.post("/rest/GameService/daygift").status, 200);
    buy(c, 2);
    buy(c, 11);
    // Activity 5 takes two calls: the GET starts it and the POST completes it. Activity 1 below is
    // completed by a POST alone.
    ASSERT_EQ(c.get("/rest/GameService/activity/5").status, 200);
    EXPECT_EQ(std::string(c.post("/rest/GameService/activity/5").json()["message"].GetString()), "恭喜获得300筹码")
        << "the completion names the chips its start gave";
    ASSERT_EQ(c.post("/rest/GameService/activity/1").status, 200);
    auto rows = history(c);
    EXPECT_TRUE(has(rows, "每日礼包第1天 500")) << ::testing::PrintToString(rows);
    EXPECT_TRUE(has(rows, "购买6万筹码 60000"));
    // A ticket moves no chips, yet the purchase still leaves a row, with the value 0.
    EXPECT_TRUE(has(rows, "购买比赛门票 0"));
    EXPECT_TRUE(has(rows, "每日福利 300"));
    EXPECT_TRUE(has(rows, "官方网站 200"));
    // The activity list tells which were done today.
    auto acts = c.get("/rest/GameService/activities").json();
    std::set<int> done;
    for (auto& a : acts.GetArray())
        if (a["done"].GetBool()) done.insert(a["id"].GetInt());
    // Comparing the whole set also proves that no other activity is marked as done.
    EXPECT_EQ(done, (std::set<int>{1, 5}));
}

TEST_F(LobbyPromises, TheWheelPaysTheSegmentItStopsOnOnceADay) {
    HttpClient c = guest();
    auto start = c.get("/rest/GameService/activity/4").json();
    EXPECT_EQ(std::string(start["action"].GetString()), "zhuanpan");
    EXPECT_EQ(std::string(start["actionArg"].GetString()), "4") << "the wheel learns its activity";
    // Read after the start and before the spin, so the difference checked below is the prize
    // alone.
    int64_t before = chips(c);
    auto spin = c.post("/rest/GameService/activity/4").json();
    ASSERT_TRUE(spin.HasMember("prize"));
    int prize = spin["prize"].GetInt();
    const auto& wheel = devserver::Catalog::wheel();
    // The prize is an index into the catalog's wheel counted from 0, so its range must be asserted
    // before it is used.
    ASSERT_GE(prize, 0);
    ASSERT_LT(prize, static_cast<int>(wheel.size()));
    int64_t value = wheel[static_cast<size_t>(prize)].value;
    EXPECT_EQ(spin["value"].GetInt64(), value);
    EXPECT_EQ(spin["score"].GetInt64(), before + value);
    EXPECT_EQ(std::string(spin["message"].GetString()),
              value > 0 ? "恭喜获得" + std::to_string(value) + "筹码" : "谢谢参与，明天再来");
    auto again = c.post("/rest/GameService/activity/4").json();
    EXPECT_FALSE(again.HasMember("prize"));
    EXPECT_EQ(std::string(again["message"].GetString()), "今天已经领取过了");
    // The refused second spin still reports the score, which must be unchanged.
    EXPECT_EQ(again["score"].GetInt64(), before + value);
    // Over many draws every segment with a weight comes up, nothing else.
    std::set<int> seen;
    // The number of draws must suit the rarest segment. If draws are independent, one with a 1%
    // share is missed in 2000 draws about twice in a billion runs, but one with 0.1% in about 13%
    // of runs, which would make the test flaky.
    for (int i = 0; i < 2000; ++i)
        seen.insert(devserver::Lobby::drawWheel());
    EXPECT_EQ(seen.size(), wheel.size());
}

TEST_F(LobbyPromises, MatchesAreEnteredOnceWithTicketsOrChips) {
    HttpClient c = guest();
    auto list = c.get("/rest/GameService/matches").json();
    EXPECT_EQ(list["tickets"].GetInt64(), 0);
    ASSERT_EQ(list["matches"].Size(), devserver::Catalog::matches().size());
    for (auto& m : list["matches"].GetArray()) {
        EXPECT_FALSE(m["entered"].GetBool());
        EXPECT_FALSE(std::string(m["start"].GetString()).empty());
        EXPECT_FALSE(std::string(m["prize"].GetString()).empty());
    }
    EXPECT_EQ(c.get("/rest/GameService/matches", {{"zoneId", "12"}}).json()["matches"].Size(), 1u);
    EXPECT_EQ(c.get("/rest/GameService/matches", {{"zoneId", "x"}}).status, 400);

    // A refusal for lack of tickets is a normal answer with status 200 and "entered" false;
    // unknown match ids get 404.
    HttpResult poor = c.post("/rest/GameService/match/1");
    ASSERT_EQ(poor.status, 200);
    EXPECT_FALSE(poor.json()["entered"].GetBool()) << "no ticket yet";
    EXPECT_EQ(std::string(poor.json()["message"].GetString()), "门票不足，请先购买比赛门票");
    buy(c, 11);
    EXPECT_EQ(c.get("/rest/GameService/matches").json()["tickets"].GetInt64(), 1);
    HttpResult entered = c.post("/rest/GameService/match/1");
    ASSERT_EQ(entered.status, 200);
    EXPECT_TRUE(entered.json()["entered"].GetBool());
    EXPECT_EQ(entered.json()["tickets"].GetInt64(), 0);
    // rfind with position 0 tests for a prefix, so the text after the match's name is left open.
    EXPECT_EQ(std::string(entered.json()["message"].GetString()).rfind("报名成功！每日快速赛", 0), 0u);
    auto twice = c.post("/rest/GameService/match/1").json();
    // In this answer "entered" tells whether this call made the entry. The match list further down
    // still shows the player as entered.
    EXPECT_FALSE(twice["entered"].GetBool());
    EXPECT_EQ(std::string(twice["message"].GetString()), "您已经报名了每日快速赛");

    // Match 2 is paid in chips, so the balance is taken just before entering it.
    int64_t before = chips(c);
    ASSERT_TRUE(c.post("/rest/GameService/match/2").json()["entered"].GetBool());
    EXPECT_EQ(chips(c), before - 2000);
    EXPECT_EQ(c.post("/rest/GameService/match/99").status, 404);
    EXPECT_EQ(c.post("/rest/GameService/match/abc").status, 404);

    auto after = c.get("/rest/GameService/matches").json();
    for (auto& m : after["matches"].GetArray()) {
        // Matches 1 and 2 were entered above, 3 was not. Any further match in the catalog would be
        // expected as entered here, so adding one means changing this line.
        bool mine = m["id"].GetInt() != 3;
        EXPECT_EQ(m["entered"].GetBool(), mine) << m["id"].GetInt();
        EXPECT_EQ(m["entrants"].GetInt(), mine ? 1 : 0);
    }
    // Another player sees the entrants but is not entered himself.
    HttpClient other = guest();
    auto theirs = other.get("/rest/GameService/matches").json();
    EXPECT_FALSE(theirs["matches"][0]["entered"].GetBool());
    EXPECT_EQ(theirs["matches"][0]["entrants"].GetInt(), 1);
    // The match zone's card names the entered match.
    auto data = c.get("/rest/GameService/data").json();
    std::map<int, std::string> descriptions;
    for (auto& z : data["zones"].GetArray())
        descriptions[z["id"].GetInt()] = z["description"].GetString();
    // Zone 11 shows the entry in place of a price, while zone 12, where nothing was entered, still
    // shows its price of five tickets.
    EXPECT_EQ(descriptions[11], "已报名：每日快速赛");
    EXPECT_EQ(descriptions[12], "门票5张");
    auto rows = history(c);
    EXPECT_TRUE(has(rows, "报名筹码积分赛 -2000")) << ::testing::PrintToString(rows);
    EXPECT_TRUE(has(rows, "报名每日快速赛（门票1张） 0"));
}

TEST(BotProfiles, NamesGendersAndPortraitsAgree) {
    const std::set<std::string> women = {"小美(机器人)", "莉莉(机器人)", "小雪(机器人)"};
    std::set<int> forms;
    for (int id = 1; id <= 16; ++id) {
        // The base address begins with "h", which the sorting of portrait forms below relies on.
        devserver::PlayerProfile p = devserver::TableSetup::bot(id, "http://h:1");
        EXPECT_EQ(p.gender, women.count(p.nickname) ? 1 : 0) << p.nickname;
        const std::string& a = p.avatar;
        if (a.find("bot1.png") != std::string::npos) {
            EXPECT_EQ(p.gender, 0) << p.nickname;
        }
        if (a.find("bot2.png") != std::string::npos) {
            EXPECT_EQ(p.gender, 1) << p.nickname;
        }
        if (a.find("block_player_") == 0) {
            EXPECT_EQ(a, p.gender ? "block_player_girl.png" : "block_player_boy.png") << p.nickname;
        }
        // The forms are told apart by the first character: 0 for no portrait, 1 for a full
        // address, 2 for a path from the root, 3 for a bare name. "block_player_girl.png" starts
        // with "b" and gives 3.
        forms.insert(a.empty() ? 0 : a[0] == 'h' ? 1 : a[0] == '/' ? 2 : 3);
    }
    // All four forms must turn up among ids 1 to 16, so narrowing that range can break this check.
    EXPECT_EQ(forms.size(), 4u) << "every portrait form the client reads";
}
