/*
 * Carries a table's money calls to the database, adding the table's key and zone so that escrow is
 * addressed by table and seat. It keeps no balances itself.
 */
#include "TableBank.h"

namespace devserver {

int64_t TableBank::accountChips(int playerId) {
    auto u = db_.user(playerId);
    // An unknown account counts as having no chips, so a top-up computed from it adds nothing.
    return u ? u->score : 0;
}

bool TableBank::buyIn(int playerId, int seat, int64_t amount) {
    return db_.moveToEscrow(playerId, key_, seat, amount);
}

void TableBank::cashOut(int playerId, int seat, int64_t amount, bool release) {
    db_.moveFromEscrow(playerId, key_, seat, amount, release);
}

bool TableBank::tip(int playerId, int seat, int64_t amount) {
    return db_.takeFromEscrow(playerId, key_, seat, amount);
}

// Copies field by field into the database's own row type, where the stack becomes the row's
// amount.
void TableBank::settleHand(const std::vector<SeatResult>& results, int64_t fromHouse) {
    std::vector<Database::SeatResult> rows;
    for (const SeatResult& r : results) {
        Database::SeatResult row;
        row.seat = r.seat;
        row.userId = r.playerId;
        row.amount = r.stack;
        row.delta = r.delta;
        row.won = r.won;
        rows.push_back(row);
    }
    db_.settleHand(key_, zone_, rows, fromHouse);
}

}  // namespace devserver
