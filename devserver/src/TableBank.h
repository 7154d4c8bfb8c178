#pragma once
// The money of one table: the only way its seats' chips reach the accounts. Each call is one move between an
// account and a seat's escrow (or between the escrows of the table's seats, for a hand's result), written
// in one transaction; a move that would take anything below zero is refused and logged.
//
// This is the seam where a deployment of several game servers puts its account service: the calls are
// already whole moves (no read-modify-write by the table), keyed by the table and seat, so that they can go
// out as messages that a store applies once, fenced by the table's ownership lease.
#include <cstdint>
#include <string>
#include <vector>

#include "Database.h"
#include "Table.h"

namespace devserver {

class TableBank {
  public:
    TableBank(Database& db, std::string tableKey, std::string zoneName)
        : db_(db), key_(std::move(tableKey)), zone_(std::move(zoneName)) {}

    const std::string& key() const { return key_; }
    int64_t accountChips(int playerId);
    bool buyIn(int playerId, int seat, int64_t amount);
    void cashOut(int playerId, int seat, int64_t amount, bool release);
    // False when the escrow refused it.
    bool tip(int playerId, int seat, int64_t amount);
    void settleHand(const std::vector<SeatResult>& results, int64_t fromHouse);

  private:
    Database& db_;
    std::string key_;
    std::string zone_;
};

}  // namespace devserver
