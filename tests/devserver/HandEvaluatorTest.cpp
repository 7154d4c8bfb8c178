#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "HandEvaluator.h"

using devserver::HandEvaluator;

namespace {

// "As" ace of spades, "Td" ten of diamonds; suits d c h s are 0..3 as the table protocol numbers them.
int card(const std::string& t) {
    static const std::string ranks = "23456789TJQKA", suits = "dchs";
    return static_cast<int>(suits.find(t[1]) * 13 + ranks.find(t[0]));
}

std::vector<int> cards(const std::string& text) {
    std::vector<int> out;
    std::istringstream in(text);
    std::string t;
    while (in >> t)
        out.push_back(card(t));
    return out;
}

std::vector<int> sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(HandEvaluator, ClassesOfKnownHands) {
    struct Case {
        const char* hand;
        int handClass;
        const char* best;
    };
    const Case cases[] = {
        {"As Ks Qs Js Ts 2d 3c", 1, "As Ks Qs Js Ts"},
        {"9h 8h 7h 6h 5h Ah Kd", 2, "9h 8h 7h 6h 5h"},
        {"5c 4c 3c 2c Ac Kd Kh", 2, "5c 4c 3c 2c Ac"},  // steel wheel
        {"7d 7c 7h 7s Ad Kc 2h", 3, "7d 7c 7h 7s Ad"},
        {"Qd Qc Qh 9s 9d 2c 3h", 4, "Qd Qc Qh 9s 9d"},
        {"Qd Qc Qh 9s 9d 9c 3h", 4,
         "Qd Qc Qh 9s 9d"},  // two triples: the higher one plus a pair of the other
        {"Ad 9d 7d 4d 2d Kc Qh", 5, "Ad 9d 7d 4d 2d"},
        {"Ad Kd 9d 7d 4d 2d Qh", 5, "Ad Kd 9d 7d 4d"},  // six of a suit: the best five
        {"9c 8d 7h 6s 5c 2d 2h", 6, "9c 8d 7h 6s 5c"},
        {"Ac 2d 3h 4s 5c Kd Qh", 6, "5c 4s 3h 2d Ac"},  // wheel
        {"Tc Jd Qh Ks Ac 2d 3h", 6, "Ac Ks Qh Jd Tc"},
        {"8c 8d 8h Ks 4c 2d 3h", 7, "8c 8d 8h Ks 4c"},
        {"8c 8d 4h 4s Kc Kd 3h", 8, "Kc Kd 8c 8d 4h"},  // three pairs: the best two and the best kicker
        {"Jc Jd 9h 7s 5c 3d 2h", 9, "Jc Jd 9h 7s 5c"},
        {"Ac Qd 9h 7s 5c 3d 2h", 10, "Ac Qd 9h 7s 5c"},
        {"Ac Qd 9h 7s 5c", 10, "Ac Qd 9h 7s 5c"},
    };
    for (const Case& c : cases) {
        auto hand = cards(c.hand);
        EXPECT_EQ(HandEvaluator::evaluate(hand).handClass, c.handClass) << c.hand;
        EXPECT_EQ(sorted(HandEvaluator::bestFive(hand)), sorted(cards(c.best))) << c.hand;
    }
}

TEST(HandEvaluator, OrdersHandsAndKickers) {
    // Each hand beats the one after it.
    const char* ladder[] = {
        "As Ks Qs Js Ts 2d 3c", "Ks Qs Js Ts 9s 2d 3c", "5c 4c 3c 2c Ac Kd Kh", "7d 7c 7h 7s Ad Kc 2h",
        "7d 7c 7h 7s Kd Qc 2h", "Qd Qc Qh 9s 9d 2c 3h", "Qd Qc Qh 8s 8d 2c 3h", "Ad 9d 7d 4d 3d Kc Qh",
        "Ad 9d 7d 4d 2d Kc Qh", "Tc Jd Qh Ks Ac 2d 3h", "6c 2d 3h 4s 5c Kd Qh", "Ac 2d 3h 4s 5c Kd Qh",
        "8c 8d 8h As 4c 2d 3h", "8c 8d 8h Ks Qc 2d 3h", "Kc Kd 8h 8s Qc 2d 3h", "Kc Kd 8h 8s Jc 2d 3h",
        "Kc Kd 7h 7s Qc 2d 3h", "Jc Jd Ah 7s 5c 3d 2h", "Jc Jd Kh 7s 5c 3d 2h", "Jc Jd Kh 6s 5c 3d 2h",
        "Ac Qd 9h 7s 5c 3d 2h", "Ac Qd 9h 7s 4c 3d 2h", "Kc Qd 9h 7s 5c 3d 2h",
    };
    for (size_t i = 0; i + 1 < std::size(ladder); ++i) {
        EXPECT_GT(HandEvaluator::evaluate(cards(ladder[i])).strength,
                  HandEvaluator::evaluate(cards(ladder[i + 1])).strength)
            << ladder[i] << " vs " << ladder[i + 1];
    }
}

TEST(HandEvaluator, TiesIgnoreCardsOutsideTheBestFive) {
    // Same board plays for both; the sixth and seventh cards do not count.
    EXPECT_EQ(HandEvaluator::evaluate(cards("As Ks Qd Jc 9h 2d 3c")).strength,
              HandEvaluator::evaluate(cards("Ah Kh Qc Jd 9s 4c 5d")).strength);
    EXPECT_EQ(HandEvaluator::evaluate(cards("Tc Jd Qh Ks Ac 2d 3h")).strength,
              HandEvaluator::evaluate(cards("Th Js Qd Kc Ad 7d 7h")).strength);
    // A fourth card of the same rank, not the board kicker, decides nothing beyond five cards.
    EXPECT_EQ(HandEvaluator::evaluate(cards("9c 9d 9h 9s Ac 2d 3h")).strength,
              HandEvaluator::evaluate(cards("9c 9d 9h 9s Ad Kd Kh")).strength);
}

TEST(HandEvaluator, FewerThanFiveCardsIsNoHand) {
    EXPECT_EQ(HandEvaluator::evaluate(cards("As Ks Qs Js")).handClass, 0);
    EXPECT_TRUE(HandEvaluator::bestFive(cards("As Ks")).empty());
}
