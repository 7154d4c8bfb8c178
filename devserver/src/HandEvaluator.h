#pragma once
// Texas Hold'em hand evaluation: the best five of five to seven cards.
// Cards are numbered 0..51: suit = card / 13, rank = card % 13 (0 is a two, 12 an ace).
#include <array>
#include <cstdint>
#include <vector>

namespace devserver {

// Hand classes as the table protocol numbers them.
enum HandClass : int {
    kRoyalFlush = 1,
    kStraightFlush = 2,
    kFourOfAKind = 3,
    kFullHouse = 4,
    kFlush = 5,
    kStraight = 6,
    kThreeOfAKind = 7,
    kTwoPair = 8,
    kOnePair = 9,
    kHighCard = 10,
};

struct HandValue {
    // Larger is better; equal values tie.
    uint32_t strength = 0;
    int handClass = kHighCard;
};

class HandEvaluator {
  public:
    // Evaluates 5 to 7 distinct cards; fewer than 5 cards yields strength 0 and class 0.
    static HandValue evaluate(const int* cards, int count);
    static HandValue evaluate(const std::vector<int>& cards) {
        return evaluate(cards.data(), static_cast<int>(cards.size()));
    }
    // The five cards that make the best hand, strongest group first; empty for fewer than 5 cards.
    static std::vector<int> bestFive(const std::vector<int>& cards);
};

}  // namespace devserver
