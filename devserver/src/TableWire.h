#pragma once
// The table protocol's numbers as the table reads and writes them, shared by the table's files.
#include <rapidjson/document.h>

#include <cstdint>
#include <string>

namespace devserver {
namespace wire {

// Message types of the table protocol.
enum MsgType {
    kBetting = 1,
    kBet = 2,
    kBeted = 3,
    kBegin = 4,
    kLeave = 5,
    kBuy = 6,
    kMsg = 7,
    kReward = 8,
    kPlayer = 10,
    kStandup = 11,
    kSitdown = 12,
    kDealPrivate = 14,
    kDealPublic = 15,
    kEnd = 16,
    kOver = 17,
    kJoin = 18,
    kInfo = 19,
    kNewPot = 20,
    kPing = 21,
    kRecv = 22,
    kAlert = 23,
};

enum BetType { kRaise = 0, kCall = 1, kAllIn = 2, kCheck = 3, kFold = 4, kSmallBlind = 5, kBigBlind = 6 };

constexpr int kQuickPhrases = 23;
constexpr int kEmoticons = 6;

inline int64_t readInt(const rapidjson::Value& v, const char* key, bool* present = nullptr) {
    if (present) *present = false;
    if (!v.IsObject()) return 0;
    auto it = v.FindMember(key);
    if (it == v.MemberEnd() || !it->value.IsInt64()) return 0;
    if (present) *present = true;
    return it->value.GetInt64();
}

// The tip message carries its type as text; every other message as a number.
inline int readType(const rapidjson::Value& v) {
    if (!v.IsObject()) return -1;
    auto it = v.FindMember("7");
    if (it == v.MemberEnd()) return -1;
    if (it->value.IsInt()) return it->value.GetInt();
    if (it->value.IsString()) {
        std::string s = it->value.GetString();
        if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::stoi(s);
    }
    return -1;
}

}  // namespace wire
}  // namespace devserver
