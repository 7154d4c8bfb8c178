/*
 * Gives a message-type number its readable name by table lookup, with an empty string outside the
 * range.
 */
#include "table/MessageType.h"

namespace table {

namespace {
// The position is the number: entry 16 is "end", so the order must follow the MessageType enum.
const char* const kNames[kMessageTypeCount] = {
    "type",
    "betting",
    "bet",
    "beted",
    "begin",
    "leave",
    "buy",
    "msg",
    "reward",
    "echo",
    "player",
    "standup",
    "sitdown",
    "pre_sitdown",
    "deal_private_card",
    "deal_public_card",
    "end",
    "over",
    "join",
    "info",
    "new_pot",
    "ping",
    "recv",
    "alert",
};
}  // namespace

const char* messageTypeName(int type) {
    return type >= 0 && type < kMessageTypeCount ? kNames[type] : "";
}

}  // namespace table
