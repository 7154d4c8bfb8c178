/*
 * Converts table key numbers into log names and into the digit strings that serve as member names
 * in frames.
 */
#include "table/TableKeys.h"

namespace table {

namespace {
const char* const kNames[kNamedTableKeys] = {
    "key",
    "id",
    "player_id",
    "avatar",
    "position",
    "game_status",
    "player_status",
    "type",
    "to",
    "players",
    "player_chips",
    "pot_chips",
    "pot",
    "pot_list",
    "chips",
    "name",
    "nickname",
    "gender",
    "bet_type",
    "bet_chips",
    "can_pass",
    "bet_valus",
    "round_player_chips",
    "round_bet_chps",
    "round_allin",
    "private_cards",
    "cards",
    "total_cards",
    "public_cards",
    "cards_type",
    "win_chips",
    "lose_chips",
    "dealer_position",
    "send_timeout",
    "recv_timeout",
    "alert_msg",
    "round",
    "results",
};

// Three characters hold two digits and the terminator, so the key count must not exceed 100.
struct KeyNumbers {
    char text[kTableKeyCount][3];
    KeyNumbers() {
        for (int i = 0; i < kTableKeyCount; ++i) {
            int n = 0;
            // Key 7 becomes "7" without a leading zero; 29 becomes '2' then '9'.
            if (i >= 10) text[i][n++] = char('0' + i / 10);
            text[i][n++] = char('0' + i % 10);
            text[i][n] = '\0';
        }
    }
};
// Filled during static initialisation, so static initialisers in other source files must not rely
// on tableKey. The returned pointers stay valid until the program ends.
const KeyNumbers kNumbers;
}  // namespace

const char* tableKeyName(int key) {
    return key >= 0 && key < kNamedTableKeys ? kNames[key] : "";
}

const char* tableKey(int key) {
    return key >= 0 && key < kTableKeyCount ? kNumbers.text[key] : "";
}

}  // namespace table
