// Three real kelpoker clients and the bots at one kelserver table for twenty hands, playing random legal
// actions, standing up and sitting down again. Each client records every frame it receives and, before
// each one, what its table shows (kelpoker --record); afterwards every such picture is held against what
// the server had said up to then: one seat per seated player and no two on one chair, each stack label
// the server's stack, the pot labels summing to the server's pots, no status icon between hands and no
// card backs on a seat that folded or was not dealt in.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "GameProcess.h"

using namespace e2e;

namespace {

int countMatches(const std::string& text, const std::regex& re) {
    return int(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

int num(const rapidjson::Value& v, const char* key, int fallback = 0) {
    return v.IsObject() && v.HasMember(key) && v[key].IsInt() ? v[key].GetInt() : fallback;
}

std::string compact(const rapidjson::Value& v) {
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    v.Accept(w);
    return b.GetString();
}

// What the server has said about the table, frame by frame, for one client.
struct ServerTruth {
    struct Player {
        int position = 0;
        long stack = -1;  // -1: not told yet
        bool folded = false;
        bool dealt = false;
    };
    std::map<int, Player> players;
    int self = 0;
    bool betweenHands = true;
    bool results = false;
    std::vector<long> pots;

    static std::vector<long> amounts(const rapidjson::Value& f) {
        std::vector<long> out;
        if (f.HasMember("11") && f["11"].IsArray())
            for (const auto& a : f["11"].GetArray())
                if (a.IsInt() && a.GetInt() > 0) out.push_back(a.GetInt());
        return out;
    }
    long potSum() const {
        long n = 0;
        for (long p : pots)
            n += p;
        return n;
    }
    bool seated(int id) const {
        auto it = players.find(id);
        return it != players.end() && it->second.position > 0;
    }

    void apply(const rapidjson::Value& f) {
        const int type = num(f, "7");
        const int id = num(f, "2");
        switch (type) {
            case 19: {  // info
                players.clear();
                betweenHands = num(f, "5") == 0;
                results = false;
                pots = amounts(f);
                players[self].position = num(f, "4");
                if (f.HasMember("9") && f["9"].IsArray())
                    for (const auto& p : f["9"].GetArray()) {
                        Player& pl = players[num(p, "2")];
                        pl.position = num(p, "4");
                        pl.stack = num(p, "10");
                        pl.dealt = !betweenHands && pl.position > 0 && num(p, "6") != 3;
                    }
                break;
            }
            case 18: {  // join
                Player& pl = players[id];
                pl = Player();
                pl.position = num(f, "4");
                pl.stack = num(f, "10");
                pl.dealt = !betweenHands && pl.position > 0 && num(f, "6") != 3;
                break;
            }
            case 12:  // sitdown
                if (num(f, "4") > 0 && players.count(id)) {
                    Player& pl = players[id];
                    pl.position = num(f, "4");
                    if (f.HasMember("10") && f["10"].IsInt()) pl.stack = f["10"].GetInt();
                    pl.dealt = false;
                }
                break;
            case 11:  // standup
                if (players.count(id)) {
                    players[id].position = -1;
                    players[id].dealt = false;
                }
                break;
            case 5:  // leave
                players.erase(id);
                break;
            case 1:  // betting
            case 3:  // beted
                if (players.count(id)) {
                    players[id].stack = num(f, "10");
                    if (type == 3 && num(f, "18") == 4) players[id].folded = true;
                }
                if (type == 3 && f.HasMember("11") && f["11"].IsArray()) pots = amounts(f);
                break;
            case 6:  // buy
                if (players.count(id)) players[id].stack = num(f, "10");
                break;
            case 8: {  // reward
                const int who = f.HasMember("2") ? id : self;
                if (players.count(who)) players[who].stack = num(f, "10");
                break;
            }
            case 4:  // begin
                betweenHands = false;
                results = false;
                pots.clear();
                for (auto& [pid, pl] : players) {
                    pl.folded = false;
                    pl.dealt = pl.position > 0;
                }
                break;
            case 14:  // deal_private_card
                if (players.count(self) && f.HasMember("10")) players[self].stack = num(f, "10");
                break;
            case 15:  // deal_public_card
            case 20:  // new_pot
                if (f.HasMember("11") && f["11"].IsArray()) pots = amounts(f);
                break;
            case 17:  // over
                results = true;
                pots = amounts(f);
                if (f.HasMember("37") && f["37"].IsArray())
                    for (const auto& pot : f["37"].GetArray())
                        if (pot.IsArray())
                            for (const auto& e : pot.GetArray())
                                // Entries of players out of the hand (folded, stood up, sat down late) are
                                // not shown at the results: their stacks stay as the last frame about them
                                // said.
                                if (players.count(num(e, "2")) && e.HasMember("10") &&
                                    players[num(e, "2")].dealt && !players[num(e, "2")].folded)
                                    players[num(e, "2")].stack = num(e, "10");
                break;
            case 16:  // end
                betweenHands = true;
                results = false;
                pots.clear();
                for (auto& [pid, pl] : players) {
                    pl.folded = false;
                    pl.dealt = false;
                }
                break;
            default:
                break;
        }
    }
};

struct CheckCounts {
    int scenes = 0, stacks = 0, pots = 0, seats = 0;
    int standups = 0, sitdowns = 0, folds = 0;
    std::vector<std::string> faults;
};

// Holds every table picture of a recorded session against the truth before it.
CheckCounts checkSession(const std::string& path) {
    CheckCounts counts;
    ServerTruth truth;
    std::ifstream in(path);
    std::string line, lastFrame = "(none)";
    int number = 0;
    auto fault = [&](const std::string& what) {
        if (counts.faults.size() < 25)
            counts.faults.push_back(path + ":" + std::to_string(number) + ": " + what + " (after " +
                                    lastFrame + ")");
    };
    while (std::getline(in, line)) {
        ++number;
        rapidjson::Document d;
        d.Parse(line.c_str());
        if (!d.IsObject() || !d.HasMember("dir")) continue;
        const std::string dir = d["dir"].GetString();
        if (dir == "user") {
            truth.self = num(d["user"], "id");
        } else if (dir == "in" && d["frame"].IsObject()) {
            const int type = num(d["frame"], "7");
            counts.standups += type == 11;
            counts.sitdowns += type == 12;
            counts.folds += type == 3 && num(d["frame"], "18") == 4;
            truth.apply(d["frame"]);
            lastFrame = compact(d["frame"]);
            if (lastFrame.size() > 160) lastFrame = lastFrame.substr(0, 160) + "...";
        } else if (dir == "scene") {
            const rapidjson::Value& s = d["scene"];
            ++counts.scenes;
            const bool busy = s["busy"].GetBool();
            std::vector<std::pair<float, float>> chairs;
            for (const auto& c : s["chairs"].GetArray())
                chairs.emplace_back(c[0].GetFloat(), c[1].GetFloat());
            std::map<int, int> onChair;  // chair -> settled seats on it
            std::map<int, int> seatsOf;  // id -> visible seats
            for (const auto& seat : s["seats"].GetArray()) {
                const int id = num(seat, "id");
                const bool moving = seat["moving"].GetBool();
                ++seatsOf[id];
                const auto it = truth.players.find(id);
                const ServerTruth::Player* p = it == truth.players.end() ? nullptr : &it->second;
                if (seat["backs"].GetBool() && (!p || p->folded || !p->dealt || truth.betweenHands))
                    fault("card backs on the seat of " + std::to_string(id) + ", which holds no cards");
                if (truth.betweenHands && seat["status"].GetBool())
                    fault("a status icon on the seat of " + std::to_string(id) + " between hands");
                if (moving) continue;
                ++counts.seats;
                if (!truth.seated(id))
                    fault("a seat shown for " + std::to_string(id) + ", who is not seated");
                int chair = -1;
                for (size_t c = 0; c < chairs.size(); ++c)
                    if (std::fabs(chairs[c].first - seat["x"].GetFloat()) < 0.5f &&
                        std::fabs(chairs[c].second - seat["y"].GetFloat()) < 0.5f)
                        chair = int(c);
                if (chair < 0)
                    fault("the seat of " + std::to_string(id) + " stands on no chair");
                else if (++onChair[chair] > 1)
                    fault("two seats on chair " + std::to_string(chair));
                if (!busy && p && p->position > 0 && p->stack >= 0) {
                    ++counts.stacks;
                    if (seat["stack"].GetString() != std::to_string(p->stack))
                        fault("the seat of " + std::to_string(id) + " shows " + seat["stack"].GetString() +
                              ", the server said " + std::to_string(p->stack));
                }
            }
            for (const auto& [id, p] : truth.players)
                if (p.position > 0 && seatsOf[id] != 1)
                    fault(std::to_string(id) + " is seated at " + std::to_string(p.position) + " but has " +
                          std::to_string(seatsOf[id]) + " seats on show");
            long shown = 0;
            for (const auto& pot : s["pots"].GetArray())
                shown += std::atol(pot.GetString());
            if (truth.betweenHands && shown != 0) fault("pot labels between hands");
            if (!busy && !truth.betweenHands && !truth.results && s["bets"].GetInt() == 0) {
                ++counts.pots;
                if (shown != truth.potSum())
                    fault("the pot labels sum to " + std::to_string(shown) + ", the server's pots to " +
                          std::to_string(truth.potSum()));
            }
        }
    }
    return counts;
}

// One player's random legal play: on his turn a fold, check, call, raise or all in; now and then he
// stands up (on his turn or between turns) and sits down again a little later.
void play(GameClient& game, unsigned seed, const std::atomic<bool>& stop, std::string& trouble) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto ok = [](const std::string& answer) { return answer.rfind("ok", 0) == 0; };
    int sitIn = 0;  // polls to wait before sitting down again
    while (!stop) {
        std::istringstream state(game.run("say {actionTab.visible} {sitTab.visible} {raise.visible}", 30));
        std::string action, sit, raise;
        if (!(state >> action >> sit >> raise)) {
            trouble = "the game stopped answering";
            return;
        }
        if (sit == "true" && --sitIn <= 0) {
            game.run("tap sit");
        } else if (action == "true") {
            const int r = pick(100);
            if (r < 5) {
                game.run("tap menu");
                game.run("tap standup");
                sitIn = 5 + pick(30);
            } else if (r < 25) {
                game.run("tap fold");
            } else if (r < 40 && raise == "true") {
                game.run("tap raise");
                if (!ok(game.run("tap raiseListView/btn#" + std::to_string(1 + pick(3)))))
                    game.run("tap-first check call allin");
            } else if (r < 44) {
                game.run("tap-first allin call check");
            } else {
                game.run("tap-first check call allin");
            }
        } else if (sit == "false" && pick(300) == 0) {
            game.run("tap menu");
            game.run("tap standup");
            sitIn = 5 + pick(30);
        }
        game.run("wait 0.1");
    }
}

}  // namespace

TEST(GameProperty, ThreeClientsAndBotsKeepTheTableRightForTwentyHands) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    int hands = 20;
    if (const char* n = std::getenv("KEL_E2E_HANDS")) hands = std::max(1, std::atoi(n));
    // Two bots leave four seats for three people, so that a stand-up can always sit again. The pace gives
    // the pictures of a street time to land before the next; the results pause is shorter than the win
    // flights, so that "end" overtakes them.
    DevServer server(
        dir.path(), {"--bots", "2", "--bot-delay", "0.35", "--hand-pause", "0.5", "--hole-pause", "1.0",
                     "--deal-pause", "1.9", "--result-pause", "1.2", "--turn-seconds", "20", "--seed", "23"});
    ASSERT_TRUE(server.start()) << server.log();
    const int clients = 3;
    std::vector<std::unique_ptr<GameClient>> games;
    std::vector<std::string> records;
    for (int i = 0; i < clients; ++i) {
        const std::string name = dir.path() + "/client" + std::to_string(i);
        records.push_back(name + ".session");
        games.emplace_back(new GameClient(name + "-writable", name + ".log"));
        ASSERT_TRUE(games.back()->start(server.url(), "", {"--record", records.back()}));
        EXPECT_EQ(games.back()->runAll(loginAndSit()), std::vector<std::string>{}) << games.back()->log();
    }
    const std::regex over("table 1/1 hand \\d+ over, pots");
    std::atomic<bool> stop(false);
    std::vector<std::string> trouble(clients);
    std::vector<std::thread> players;
    for (int i = 0; i < clients; ++i)
        players.emplace_back(play, std::ref(*games[size_t(i)]), 100u + unsigned(i), std::cref(stop),
                             std::ref(trouble[size_t(i)]));
    const bool played = waitUntil([&] { return countMatches(server.log(), over) >= hands; }, 60.0 * hands);
    // The hand after the last one counted is under way: its pictures are checked too.
    stop = true;
    for (auto& t : players)
        t.join();
    EXPECT_TRUE(played) << countMatches(server.log(), over) << " hands";
    for (int i = 0; i < clients; ++i) {
        EXPECT_EQ(trouble[size_t(i)], "") << i;
        // Taps that came a moment late fail and set the exit status; the game must end all the same, and
        // in a sanitizer build without a report.
        EXPECT_NE(games[size_t(i)]->quit(), -1) << i;
        const std::string errors = readFile(dir.path() + "/client" + std::to_string(i) + ".log.stderr");
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors.substr(0, 4000);
        EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors.substr(0, 4000);
    }
    EXPECT_EQ(server.log().find("Sanitizer"), std::string::npos);
    int standups = 0;
    for (const std::string& record : records) {
        CheckCounts counts = checkSession(record);
        standups = std::max(standups, counts.standups);
        EXPECT_EQ(counts.faults, std::vector<std::string>{}) << record;
        // Enough settled pictures that the checks mean something.
        EXPECT_GT(counts.scenes, 20 * hands / 2) << record;
        EXPECT_GT(counts.stacks, 10 * hands) << record;
        EXPECT_GT(counts.pots, hands / 2) << record;
        std::cout << record << ": " << counts.scenes << " pictures, " << counts.seats << " seats, "
                  << counts.stacks << " stacks, " << counts.pots << " pot sums checked; " << counts.sitdowns
                  << " sit-downs, " << counts.standups << " stand-ups, " << counts.folds << " folds seen\n";
    }
    if (hands >= 10) {
        EXPECT_GT(standups, 0) << "nobody stood up";
    }
    // A failure keeps the sessions and logs to look at (the temporary folder goes with the test).
    if (::testing::Test::HasFailure()) {
        const std::string kept = std::string(KEL_TEST_BINARY_DIR) + "/e2e-game-property";
        std::error_code error;
        std::filesystem::remove_all(kept, error);
        std::filesystem::create_directories(kept, error);
        for (const auto& entry : std::filesystem::directory_iterator(dir.path(), error))
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(), kept + "/" + entry.path().filename().string(),
                                           error);
        std::cout << "sessions and logs kept in " << kept << "\n";
    }
}
