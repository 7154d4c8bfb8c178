#pragma once

namespace table {

// Member names of table frames are decimal key numbers; the names only label the diagnostic log.
// The table has 100 slots: 0 to 37 are named, 38 to 99 have empty names (free for server extras).
enum TableKey {
    KEY_KEY = 0,
    KEY_ID = 1,
    KEY_PLAYER_ID = 2,
    KEY_AVATAR = 3,
    KEY_POSITION = 4,
    KEY_GAME_STATUS = 5,
    KEY_PLAYER_STATUS = 6,
    KEY_TYPE = 7,
    KEY_TO = 8,
    KEY_PLAYERS = 9,
    KEY_PLAYER_CHIPS = 10,
    KEY_POT_CHIPS = 11,
    KEY_POT = 12,
    KEY_POT_LIST = 13,
    KEY_CHIPS = 14,
    KEY_NAME = 15,
    KEY_NICKNAME = 16,
    KEY_GENDER = 17,
    KEY_BET_TYPE = 18,
    KEY_BET_CHIPS = 19,
    KEY_CAN_PASS = 20,
    KEY_BET_VALUS = 21,
    KEY_ROUND_PLAYER_CHIPS = 22,
    KEY_ROUND_BET_CHPS = 23,
    KEY_ROUND_ALLIN = 24,
    KEY_PRIVATE_CARDS = 25,
    KEY_CARDS = 26,
    KEY_TOTAL_CARDS = 27,
    KEY_PUBLIC_CARDS = 28,
    KEY_CARDS_TYPE = 29,
    KEY_WIN_CHIPS = 30,
    KEY_LOSE_CHIPS = 31,
    KEY_DEALER_POSITION = 32,
    KEY_SEND_TIMEOUT = 33,
    KEY_RECV_TIMEOUT = 34,
    KEY_ALERT_MSG = 35,
    KEY_ROUND = 36,
    KEY_RESULTS = 37,
};

constexpr int kTableKeyCount = 100;
constexpr int kNamedTableKeys = 38;

// Chat members live outside the key table and have no names.
constexpr const char* kChatType = "100";
constexpr const char* kChatFrom = "101";
constexpr const char* kChatTo = "102";
constexpr const char* kChatContent = "103";

// "player_id" for 2 and so on; "" for 38 to 99 and out of range.
const char* tableKeyName(int key);
// The member name on the wire: "0" to "99"; "" out of range.
const char* tableKey(int key);

}  // namespace table
