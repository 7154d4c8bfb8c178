/*
 * Cuts the chips of a hand into pots and shares an amount among winners. Each distinct
 * contribution of an unfolded seat is a level, and each pot holds the chips between two
 * neighbouring levels, so the pots together add up to all the chips put in.
 */
#include "PotCalculator.h"

#include <algorithm>

namespace devserver {

std::vector<Pot> PotCalculator::compute(const std::vector<PotContribution>& contributions) {
    std::vector<int64_t> levels;
    for (const auto& c : contributions) {
        if (!c.folded && c.chips > 0) levels.push_back(c.chips);
    }
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    std::vector<Pot> pots;
    int64_t previous = 0;
    for (size_t li = 0; li < levels.size(); ++li) {
        int64_t level = levels[li];
        bool last = li + 1 == levels.size();
        Pot pot;
        for (size_t i = 0; i < contributions.size(); ++i) {
            const auto& c = contributions[i];
            // With 100, 50 and a folded 80, the levels are 50 and 100. The first pot is 150; the
            // second takes 50 + 30 = 80, and only the first seat can win it. At the last level the
            // cap is lifted, so a folded seat's excess is not lost.
            int64_t top = last ? c.chips : std::min(c.chips, level);
            if (top > previous) {
                pot.amount += top - previous;
                pot.contributors.push_back(static_cast<int>(i));
            }
            if (!c.folded && c.chips >= level) pot.eligible.push_back(static_cast<int>(i));
        }
        if (pot.amount > 0) pots.push_back(pot);
        previous = level;
    }
    if (levels.empty()) {
        // Every contender left or folded: the pot goes to whoever is still in, else back to those who paid.
        Pot pot;
        for (size_t i = 0; i < contributions.size(); ++i) {
            const auto& c = contributions[i];
            if (c.chips > 0) {
                pot.amount += c.chips;
                pot.contributors.push_back(static_cast<int>(i));
            }
            if (!c.folded) pot.eligible.push_back(static_cast<int>(i));
        }
        if (pot.amount > 0) pots.push_back(pot);
    }
    return pots;
}

std::vector<int64_t> PotCalculator::split(int64_t amount, size_t winners) {
    std::vector<int64_t> shares;
    // Also keeps the division below from dividing by zero.
    if (winners == 0) return shares;
    int64_t each = amount / static_cast<int64_t>(winners);
    // 10 among 3 gives 3 each with 1 left over, so the shares are 4, 3, 3.
    int64_t rest = amount % static_cast<int64_t>(winners);
    for (size_t i = 0; i < winners; ++i)
        shares.push_back(each + (static_cast<int64_t>(i) < rest ? 1 : 0));
    return shares;
}

}  // namespace devserver
