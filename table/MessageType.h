#pragma once

namespace table {

// Message-type numbers carried in member "7" of every frame.
enum MessageType {
    MSG_TYPE = 0,
    MSG_BETTING = 1,
    MSG_BET = 2,
    MSG_BETED = 3,
    MSG_BEGIN = 4,
    MSG_LEAVE = 5,
    MSG_BUY = 6,
    MSG_MSG = 7,
    MSG_REWARD = 8,
    MSG_ECHO = 9,
    MSG_PLAYER = 10,
    MSG_STANDUP = 11,
    MSG_SITDOWN = 12,
    MSG_PRE_SITDOWN = 13,
    MSG_DEAL_PRIVATE_CARD = 14,
    MSG_DEAL_PUBLIC_CARD = 15,
    MSG_END = 16,
    MSG_OVER = 17,
    MSG_JOIN = 18,
    MSG_INFO = 19,
    MSG_NEW_POT = 20,
    MSG_PING = 21,
    MSG_RECV = 22,
    MSG_ALERT = 23,
};

constexpr int kMessageTypeCount = 24;

// "betting" for 1 and so on; "" outside 0 to 23.
const char* messageTypeName(int type);

}  // namespace table
