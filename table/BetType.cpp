/*
 * Maps a bet number to the seat status that shows it: both silent bets share one status, and a
 * number outside 0 to 6 becomes a call.
 */
#include "table/BetType.h"

namespace table {

PlayerChipsAction chipsActionForBet(int betType) {
    switch (betType) {
        case BET_RAISE:
            return PLAYER_RAISE;
        case BET_CALL:
            return PLAYER_CALL;
        case BET_ALLIN:
            return PLAYER_ALLIN;
        case BET_CHECK:
            return PLAYER_CHECK;
        case BET_FOLD:
            return PLAYER_FOLD;
        case BET_SILENT:
        case BET_SILENT2:
            return PLAYER_SILENT_BET;
        default:
            return PLAYER_CALL;
    }
}

}  // namespace table
