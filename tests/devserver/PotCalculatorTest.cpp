/*
 * Checks how chip contributions become a main pot and side pots, and how one pot is divided among
 * its winners. A table of cases feeds compute(), comparing pot amounts and eligible players by
 * input index, then balancing the pots against the chips put in. The split() checks cover odd
 * chips and an empty set of winners.
 */
#include <gtest/gtest.h>

#include "PotCalculator.h"

using devserver::Pot;
using devserver::PotCalculator;
using devserver::PotContribution;

TEST(PotCalculator, SidePotsFromAllInLevels) {
    struct Case {
        const char* what;
        std::vector<PotContribution> in;
        std::vector<int64_t> amounts;
        std::vector<std::vector<int>> eligible;
    };
    // In "three levels" the first 100 from four players makes 400, the next 200 from three makes
    // 600, and the last 700 from two makes 1400.
    const Case cases[] = {
        {"all equal", {{100, false}, {100, false}, {100, false}}, {300}, {{0, 1, 2}}},
        {"one short all in", {{50, false}, {200, false}, {200, false}}, {150, 300}, {{0, 1, 2}, {1, 2}}},
        {"three levels",
         {{100, false}, {300, false}, {1000, false}, {1000, false}},
         {400, 600, 1400},
         {{0, 1, 2, 3}, {1, 2, 3}, {2, 3}}},
        {"folded chips stay in the pots", {{80, true}, {100, false}, {100, false}}, {280}, {{1, 2}}},
        {"folded above an all in", {{300, true}, {100, false}, {500, false}}, {300, 600}, {{1, 2}, {2}}},
        {"nothing put in", {{0, false}, {0, false}}, {}, {}},
    };
    for (const Case& c : cases) {
        auto pots = PotCalculator::compute(c.in);
        // Stops here on a size mismatch, because the loop below indexes the expected vectors by
        // pot.
        ASSERT_EQ(pots.size(), c.amounts.size()) << c.what;
        int64_t total = 0, in = 0;
        for (size_t i = 0; i < pots.size(); ++i) {
            EXPECT_EQ(pots[i].amount, c.amounts[i]) << c.what << " pot " << i;
            EXPECT_EQ(pots[i].eligible, c.eligible[i]) << c.what << " pot " << i;
            total += pots[i].amount;
        }
        for (auto& x : c.in)
            in += x.chips;
        EXPECT_EQ(total, in) << c.what << ": every chip is in a pot";
    }
}

TEST(PotCalculator, SplitGivesOddChipsToTheFirstWinners) {
    EXPECT_EQ(PotCalculator::split(100, 3), (std::vector<int64_t>{34, 33, 33}));
    EXPECT_EQ(PotCalculator::split(101, 2), (std::vector<int64_t>{51, 50}));
    EXPECT_EQ(PotCalculator::split(90, 1), (std::vector<int64_t>{90}));
    EXPECT_TRUE(PotCalculator::split(90, 0).empty());
}
