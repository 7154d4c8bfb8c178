// The whole game as a player runs it: the real kelserver and the real kelpoker (headless, real resource
// pack) as separate processes on loopback, driven through the headless driver.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <thread>

#include "GameProcess.h"

using namespace e2e;

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

bool exitedWith(int status, int code) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// One integer from the server's database (-1 when there is none).
long long queryInt(const std::string& db, const std::string& sql) {
    sqlite3* h = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(h, 5000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            value = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return value;
}

class GameE2E : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }

    TempDir dir;
};

}  // namespace

// The demo a newcomer sees: login, a zone, a seat, three hands with every turn answered, chat, a tip, back
// to the lobby, the profile, logout; told in words and summed up, exit status 0.
TEST_F(GameE2E, TheDemoScriptPlaysAGuestsSession) {
    DevServer server(dir.path());
    ASSERT_TRUE(server.start()) << server.log();
    GameClient game(path("writable"), path("game.log"));
    ASSERT_TRUE(game.start(server.url(), std::string(KEL_SOURCE_DIR) + "/app/demo.script"));
    std::vector<std::string> out = game.output(150);
    int status = game.process().wait(30);
    std::string text = joined(out);
    EXPECT_TRUE(exitedWith(status, 0)) << text;
    EXPECT_FALSE(std::regex_search(text, std::regex("(^|\n)fail"))) << text;
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "ok");  // quit
    ASSERT_GE(out.size(), 2u);
    EXPECT_TRUE(
        std::regex_search(out[out.size() - 2], std::regex("^Summary: 3 hands played, \\d won.*0 failed$")))
        << out[out.size() - 2];
    for (int hand = 1; hand <= 3; ++hand)
        EXPECT_TRUE(std::regex_search(
            text, std::regex("(^|\\n)hand " + std::to_string(hand) + ": .*, pot \\d+; .* wins? \\d+")))
            << text;
    EXPECT_NE(text.find("Logged out; the login screen is back"), std::string::npos);
    EXPECT_NE(server.log().find("/rest/UserService/logout"), std::string::npos);
}

// The server dies in the middle of a hand: one message, back to the zone list when it is closed, and the
// game goes on running and quits cleanly.
TEST_F(GameE2E, TheServerKilledMidHandLeavesOneMessageAndTheZoneList) {
    DevServer server(dir.path());
    ASSERT_TRUE(server.start()) << server.log();
    GameClient game(path("writable"), path("game.log"));
    ASSERT_TRUE(game.start(server.url()));
    EXPECT_EQ(game.runAll(loginAndSit()), std::vector<std::string>{});
    EXPECT_EQ(game.run("wait-log type == deal_private_card 60"), "ok");
    server.process().signal(SIGKILL);
    ASSERT_NE(server.process().wait(10), -1);
    EXPECT_EQ(game.runAll({"wait-visible messageDialog 30",
                           "expect msg text 抱歉，服务器出现异常，请确认网络正常连接！", "wait 1",
                           "tap messageDialog", "wait-visible backBtn 30", "wait 0.5"}),
              std::vector<std::string>{});
    EXPECT_EQ(count(game.log(), "show message 抱歉，服务器出现异常，请确认网络正常连接！"), 1) << game.log();
    EXPECT_TRUE(exitedWith(game.quit(), 0));
}

// A guest who logged in once comes back straight to the lobby: the saved login is used, no login screen.
TEST_F(GameE2E, ARestartAfterLoginGoesStraightToTheLobby) {
    DevServer server(dir.path());
    ASSERT_TRUE(server.start()) << server.log();
    {
        GameClient game(path("writable"), path("game1.log"));
        ASSERT_TRUE(game.start(server.url()));
        EXPECT_EQ(game.runAll({"wait-visible guestBtn 30", "tap guestBtn", "wait-visible profileBtn 30"}),
                  std::vector<std::string>{});
        EXPECT_TRUE(exitedWith(game.quit(), 0));
    }
    GameClient again(path("writable"), path("game2.log"));
    ASSERT_TRUE(again.start(server.url()));
    EXPECT_EQ(again.runAll({"wait-visible profileBtn 30"}), std::vector<std::string>{});
    std::string log = again.log();
    EXPECT_EQ(log.find("replaceScene layout/login.kel"), std::string::npos) << log;
    EXPECT_NE(log.find("replaceScene layout/main.kel"), std::string::npos) << log;
    EXPECT_EQ(count(server.log(), "POST /rest/UserService/login_guest"), 1) << server.log();
    EXPECT_TRUE(exitedWith(again.quit(), 0));
}

// The game is killed outright in the middle of a hand and started again: the server settled the hand
// (the account matches its score history), the lobby shows what the server holds, and what the first
// visit settled stays settled (the gift taken is not offered again; the notice's turn comes).
TEST_F(GameE2E, AGameKilledMidHandComesBackWithItsChipsAndSettings) {
    DevServer server(dir.path());
    ASSERT_TRUE(server.start()) << server.log();
    const std::string db = server.dbPath();
    const std::string guest = "(SELECT id FROM users WHERE type = 10)";
    const std::string rows = "SELECT COUNT(*) FROM scores WHERE user_id = " + guest;
    long long settled = 0;
    int hands = 0;
    {
        GameClient game(path("writable"), path("game1.log"));
        ASSERT_TRUE(game.start(server.url()));
        EXPECT_EQ(game.runAll(loginAndSit()), std::vector<std::string>{});
        // One hand played through, then killed on his turn in a later one: the hand waits for him, so it
        // cannot end before the kill (the bots may fold to his blind, and a hand then ends in a moment).
        EXPECT_EQ(game.run("repeat-until 1 90 type == end do tap-first check call allin").rfind("ok", 0), 0u);
        EXPECT_EQ(game.run("wait-log actionBtnTab 60"), "ok");
        settled = queryInt(db, rows);
        hands = count(server.log(), " over, pots");
        game.process().signal(SIGKILL);
        ASSERT_NE(game.process().wait(10), -1);
    }
    // The server sees the connection gone, folds the seat and writes the hand's result.
    EXPECT_TRUE(waitUntil([&] { return queryInt(db, rows) > settled; }, 30)) << server.log();
    // What comes back to him (an uncalled blind) is paid when the hand ends.
    EXPECT_TRUE(waitUntil([&] { return count(server.log(), " over, pots") > hands; }, 30)) << server.log();

    GameClient again(path("writable"), path("game2.log"));
    ASSERT_TRUE(again.start(server.url()));
    EXPECT_EQ(again.runAll({"wait-visible profileBtn 30"}), std::vector<std::string>{});
    std::string shown = again.run("say {scoreLabel.text}");
    const long long chips = queryInt(db, "SELECT score FROM users WHERE id = " + guest);
    const long long won = queryInt(db, "SELECT COALESCE(SUM(value), 0) FROM scores WHERE user_id = " + guest);
    // Every hand he played is in the history; only an uncalled blind of the folded hand may come back on
    // top (he only checks and calls, so nothing larger of his is ever uncalled).
    EXPECT_GE(chips - (20000 + won), 0) << "the account lost chips its history does not show";
    EXPECT_LE(chips - (20000 + won), 10) << "the account gained chips its history does not show";
    EXPECT_EQ(queryInt(db, "SELECT score FROM users WHERE id = " + guest), chips)
        << "the account still moves";
    EXPECT_EQ(shown, std::to_string(chips)) << again.log();
    EXPECT_EQ(again.log().find("replaceScene layout/login.kel"), std::string::npos)
        << "the saved login was lost";
    // The gift was taken before the kill: this time the important notice comes instead.
    EXPECT_EQ(again.runAll({"wait-visible noticeClose 30"}), std::vector<std::string>{});
    EXPECT_EQ(count(again.log(), "this day 1"), 0) << "the gift came back";
    EXPECT_TRUE(exitedWith(again.quit(), 0));
}

// Two players at one friend-room table: the first makes the room, both sit, the first says a phrase and
// both play a hand; each sees the other's bets, the second sees the phrase.
TEST_F(GameE2E, TwoPlayersInAFriendRoomSeeEachOthersActionsAndChat) {
    DevServer server(dir.path());
    ASSERT_TRUE(server.start()) << server.log();
    const std::vector<std::string> toFriendRooms = {
        "wait-visible guestBtn 30",   "tap guestBtn",  "wait-visible onGainClicked 30",
        "tap onGainClicked",          "wait-hidden dailyGiftDialog 10",
        "wait-visible zoneType3 10",  "tap zoneType3", "wait-visible cellBtn#1 30", "tap cellBtn#1"};
    const std::vector<std::string> joinAndSit = {"wait-visible join 30", "tap join", "wait-visible sit 30",
                                                 "tap sit",
                                                 "wait-log onPlayerSitDown player==\\d+ sit down 30"};
    GameClient first(path("writable1"), path("game1.log"));
    ASSERT_TRUE(first.start(server.url()));
    EXPECT_EQ(first.runAll(toFriendRooms), std::vector<std::string>{});
    EXPECT_EQ(first.runAll({"wait-visible create 30", "tap create", "wait-log loadZoneFriendResult 30"}),
              std::vector<std::string>{});
    EXPECT_EQ(first.runAll(joinAndSit), std::vector<std::string>{});

    GameClient second(path("writable2"), path("game2.log"));
    ASSERT_TRUE(second.start(server.url()));
    EXPECT_EQ(second.runAll(toFriendRooms), std::vector<std::string>{});
    EXPECT_EQ(second.runAll(joinAndSit), std::vector<std::string>{});
    const long long firstId = queryInt(server.dbPath(), "SELECT MIN(id) FROM users WHERE type = 10");
    const long long secondId = queryInt(server.dbPath(), "SELECT MAX(id) FROM users WHERE type = 10");
    ASSERT_NE(firstId, secondId);

    // The first panel row is the first quick phrase.
    EXPECT_EQ(
        first.runAll({"tap talk", "wait-visible chatPanel 10", "tap-at 190 268", "wait-log msgFrom== 10"}),
        std::vector<std::string>{});
    // Both play at once until each has seen a whole hand in which both were dealt.
    std::string a, b;
    const std::string play = "repeat-until 2 120 type == end do tap-first check call allin";
    std::thread t1([&] { a = first.run(play, 150); });
    std::thread t2([&] { b = second.run(play, 150); });
    t1.join();
    t2.join();
    EXPECT_EQ(a.rfind("ok", 0), 0u) << a;
    EXPECT_EQ(b.rfind("ok", 0), 0u) << b;
    // A "beted" frame (type 3) naming the other player (key 2), as its one log line shows it.
    auto sawBetBy = [](const std::string& log, long long id) {
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            if (line.find("result1==") != std::string::npos &&
                std::regex_search(line, std::regex(R"("7":3[,}])")) &&
                std::regex_search(line, std::regex("\"2\":" + std::to_string(id) + "[,}]")))
                return true;
        return false;
    };
    EXPECT_TRUE(sawBetBy(first.log(), secondId));
    EXPECT_TRUE(sawBetBy(second.log(), firstId));
    EXPECT_NE(second.log().find("msgFrom==" + std::to_string(firstId)), std::string::npos);
    EXPECT_TRUE(exitedWith(first.quit(), 0));
    EXPECT_TRUE(exitedWith(second.quit(), 0));
}

// A purchase whose confirmation never got its answer (the server stalled, the game was killed) is confirmed
// when the game comes back, and the chips are credited exactly once.
TEST_F(GameE2E, APaymentIsConfirmedAcrossARestartAndCreditedOnce) {
    DevServer server(dir.path());
    ASSERT_TRUE(server.start()) << server.log();
    {
        GameClient game(path("writable"), path("game1.log"));
        ASSERT_TRUE(game.start(server.url()));
        EXPECT_EQ(game.runAll({"wait-visible guestBtn 30", "tap guestBtn", "wait-visible onGainClicked 30",
                               "tap onGainClicked", "wait-hidden dailyGiftDialog 10", "tap scoreBtn",
                               "wait-visible visit#1 30", "tap visit#1",
                               // The order is made; the store answers in a later frame.
                               "wait-log desktop platform: iap answers later 30"}),
                  std::vector<std::string>{});
        // The server stops answering before the confirmation reaches it; the game dies waiting.
        server.process().signal(SIGSTOP);
        EXPECT_EQ(game.run("wait-log POST .*pay_result 30"), "ok");
        game.process().signal(SIGKILL);
        ASSERT_NE(game.process().wait(10), -1);
        server.process().signal(SIGCONT);
    }
    GameClient again(path("writable"), path("game2.log"));
    ASSERT_TRUE(again.start(server.url()));
    // The confirmation may go out during the game's start-up frames, before any driver command runs (and so
    // before a "wait-log" could see it): the whole log is searched while the game runs on.
    auto inLog = [&](const std::string& text) {
        for (int i = 0; i < 300; ++i) {
            if (again.log().find(text) != std::string::npos) return true;
            again.run("wait 0.1");
        }
        return false;
    };
    EXPECT_TRUE(inLog("pending receipts: confirming ")) << again.log() << server.log();
    EXPECT_TRUE(inLog("refreshData")) << again.log() << server.log();
    EXPECT_EQ(again.runAll({"wait-visible profileBtn 30", "step 1.5"}), std::vector<std::string>{});
    // 20000 to start, the first day's gift of 500 and the 10000 bought.
    EXPECT_EQ(again.run("say {scoreLabel.text}"), "30500");
    const std::string db = server.dbPath();
    EXPECT_EQ(queryInt(db, "SELECT score FROM users WHERE type = 10"), 30500);
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM orders WHERE paid = 1"), 1);
    EXPECT_EQ(count(server.log(), " credited 10000 "), 1) << server.log();
    EXPECT_TRUE(exitedWith(again.quit(), 0));
}
