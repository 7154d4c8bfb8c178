#pragma once
// The fixed game data the dev lobby hands out: zones, products, notices, gifts, activities.
#include <cstdint>
#include <string>
#include <vector>

namespace devserver {

struct ZoneInfo {
    int id = 0;
    std::string name;
    int type = 1;
    int mode = 0;          // 1: friend rooms
    int64_t betScore = 0;  // small blind; the big blind is twice as much
    int64_t minScore = 0;
    int64_t maxScore = 0;
    int64_t maxLoseScore = 0;  // largest buy-in
    std::string maxLoseDesc;
    std::string description;
    int ticketScore = 0;
    bool hasAddress = true;  // false: the client asks "zone_address"
    bool hasTable = true;    // match zones open a screen of their own
    std::string options;
    int maxTables = 8;  // tables a zone of mode 0 opens at most
};

struct ProductInfo {
    int id = 0;
    int64_t quantity = 0;
    int amount = 0;
    int orderNum = 0;
    std::string type;  // "chips" or "ticket"
    std::string title;
    std::string description;
};

// Texts may hold "{web}", which the lobby replaces by its own "http://host:port".
struct ActivityInfo {
    int id = 0;
    std::string title;
    std::string description;
    std::string action;
    std::string actionArg;
    std::string actionType;  // "client": run by the client at once; others start with GET activity/<id>
    int64_t reward = 0;      // chips for completing it, once a day
    int64_t startBonus = 0;  // chips given when it starts
    std::string startAction;
    std::string startActionArg;
};

// A match of a match zone. It starts every day at `hour` (local time), or on `weekday` (1 Monday to
// 7 Sunday, 0 every day); the fee is paid in tickets or chips when the player enters.
struct MatchInfo {
    int id = 0;
    int zoneId = 0;
    std::string title;
    int hour = 20;
    int weekday = 0;
    std::string feeType;  // "ticket" or "chips"
    int64_t fee = 0;
    std::string prize;
};

// One segment of the lucky wheel: its chips (0: nothing won) and its weight in the draw.
struct WheelPrize {
    int64_t value = 0;
    int weight = 1;
};

struct Catalog {
    static const std::vector<MatchInfo>& matches();
    static const MatchInfo* match(int id);
    static const std::vector<WheelPrize>& wheel();
    static const std::vector<ZoneInfo>& zones();
    static const ZoneInfo* zone(int id);
    static const std::vector<ProductInfo>& products();
    static const ProductInfo* product(int id);
    static const std::vector<ActivityInfo>& activities();
    static const ActivityInfo* activity(int id);
    static const std::vector<int64_t>& dailyGifts();
    static const char* levelName(int level);
    // Level 1 to 10 from the games played.
    static int levelFor(int64_t gamesPlayed);
};

}  // namespace devserver
