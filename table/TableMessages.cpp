/*
 * Builds the JSON text of the frames the table sends, returning it without sending anything. Keys
 * come from tableKey and type numbers from MessageType. All inserted values are integers or fixed
 * key strings, so no JSON escaping is needed.
 */
#include "table/TableMessages.h"

#include "engine/base/Log.h"
#include "table/MessageType.h"
#include "table/TableKeys.h"

namespace table {

using engine::stringFormat;

std::string TableMessages::recv(int id) {
    return stringFormat("{\"%s\":%d,\"%s\":%d}", tableKey(KEY_TYPE), MSG_RECV, tableKey(KEY_ID), id);
}

std::string TableMessages::ping(int counter) {
    return stringFormat("{\"%s\":%d,\"%s\":\"%d\"}", tableKey(KEY_TYPE), MSG_PING, tableKey(KEY_ID), counter);
}

// Chips 200 with bet type 1 give {"19":200,"7":2,"18":1}.
std::string TableMessages::bet(int chips, int betType) {
    engine::log("bet_chips==%d,key_type==bet,bet_type==%d", chips, betType);
    return stringFormat("{\"%s\":%d,\"%s\":%d,\"%s\":%d}", tableKey(KEY_BET_CHIPS), chips, tableKey(KEY_TYPE),
                        MSG_BET, tableKey(KEY_BET_TYPE), betType);
}

std::string TableMessages::standup() {
    return stringFormat("{\"%s\":%d}", tableKey(KEY_TYPE), MSG_STANDUP);
}

std::string TableMessages::sitdown() {
    return stringFormat("{\"%s\":%d}", tableKey(KEY_TYPE), MSG_SITDOWN);
}

std::string TableMessages::player(int playerId) {
    return stringFormat("{\"%s\":%d,\"%s\":%d}", tableKey(KEY_TYPE), MSG_PLAYER, tableKey(KEY_PLAYER_ID),
                        playerId);
}

std::string TableMessages::reward(int chips) {
    return stringFormat("{\"%s\":%d,\"%s\":\"%d\"}", tableKey(KEY_CHIPS), chips, tableKey(KEY_TYPE),
                        MSG_REWARD);
}

// The chat keys are used directly because 100 to 103 lie beyond tableKey's range, where it would
// return an empty string. The content is a number, not free text; without a recipient, "102"
// carries -1.
std::string TableMessages::msg(int chatType, int content, int from, int to) {
    return stringFormat("{\"%s\":%d,\"%s\":%d,\"%s\":%d,\"%s\":%d,\"%s\":%d}", tableKey(KEY_TYPE), MSG_MSG,
                        kChatType, chatType, kChatContent, content, kChatFrom, from, kChatTo, to);
}

}  // namespace table
