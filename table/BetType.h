#pragma once

#include "table/PlayerChipsAction.h"

namespace table {

// Kinds of bet (member "18"), the same numbers in both directions.
enum BetType {
    BET_RAISE = 0,
    BET_CALL = 1,
    BET_ALLIN = 2,
    BET_CHECK = 3,
    BET_FOLD = 4,
    BET_SILENT = 5,
    BET_SILENT2 = 6,
};

// The seat status a bet shows; any unknown type is a call.
PlayerChipsAction chipsActionForBet(int betType);
// Bet types 5 and 6: chips move to the bet spot without a status icon or voice.
inline bool isSilentBet(int betType) {
    return betType == BET_SILENT || betType == BET_SILENT2;
}

}  // namespace table
