#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kel {

// The logged-in user (copied by value by the table).
struct User {
    int32_t id = 0;
    int64_t score = 0;
    std::string name;
    std::string realName;
    std::string token;
    std::string levelName;
    int32_t levelValue = 0;
    int32_t gender = 0;
    int64_t count1 = 0;
    int64_t count2 = 0;
    int64_t count3 = 0;
    int32_t type = 0;
    std::string avatar;
};

// One table stakes level (or friend-room / match zone).
struct Zone {
    int32_t id = 0;
    int32_t minScore = 0;
    int32_t maxScore = 0;
    int32_t players = 0;
    int32_t betScore = 0;
    std::string maxLoseDesc;
    std::string description;
    int32_t type = 0;
    int32_t mode = 0;
    int32_t maxLoseScore = 0;
    std::string name;
    std::string address;
    int32_t ticketScore = 0;
    std::map<std::string, std::string> options;
};

struct Product {
    int32_t id = 0;
    int32_t quantity = 0;
    int32_t amount = 0;
    int32_t orderNum = 0;
    std::string type;
    std::string title;
    std::string description;
};

struct Activity {
    int32_t id = 0;
    std::string title;
    std::string description;
    std::string action;
    std::string actionArg;
    std::string actionType;
    bool done = false;  // "done": completed today by this player
};

struct Payment {
    std::string name;
    std::string title;
};

struct AdType {
    std::string name;
    int32_t type = 0;
    int32_t priority = 1;
};

// One day of the daily gift.
struct Reward {
    int32_t value = 0;
    int32_t cond = 0;
    std::string title;
    std::string type;
};

// A notice; its type selects the list that holds it.
struct Message {
    int32_t id = 0;
    std::string subject;
    std::string content;
    std::string action;
    std::string actionArg;
};

struct ScoreRank {
    int64_t score = 0;
    std::string text0;
    std::string name;
    std::string avatar;
};

}  // namespace kel
