#pragma once
// Splits the chips put in during a hand into the main pot and side pots.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace devserver {

struct PotContribution {
    int64_t chips = 0;    // everything the seat put in during the hand
    bool folded = false;  // a folded seat's chips stay in the pots, but it wins none
};

struct Pot {
    int64_t amount = 0;
    std::vector<int> eligible;      // indices into the contribution list, in list order
    std::vector<int> contributors;  // seats that put chips into this pot
};

class PotCalculator {
  public:
    // Pots from the main pot upwards. Each level ends at the contribution of a seat still in the hand;
    // chips of folded seats above the last level join the last pot. When every seat that put chips in has
    // folded or left, the chips make one pot for the seats still in the hand that put nothing in (the
    // last player who neither folded nor left); with none, the pot has no one eligible and goes back to
    // its contributors.
    static std::vector<Pot> compute(const std::vector<PotContribution>& contributions);
    // Shares an amount among winners; odd chips go to the first winners in the given order.
    static std::vector<int64_t> split(int64_t amount, size_t winners);
};

}  // namespace devserver
