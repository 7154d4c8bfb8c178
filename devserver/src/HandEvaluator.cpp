/*
 * Ranks a poker hand of five or more cards and picks the five that make it. A card divided by 13
 * gives the suit, and the remainder gives the rank, 0 to 12 with the ace highest. analyse()
 * reduces the cards to a Shape of category and deciding ranks; evaluate() packs that into a
 * comparable strength and a class, and bestFive() turns such a Shape back into cards, so the two
 * agree. Cards must be distinct and lie in 0 to 51, since they index fixed arrays.
 */
#include "HandEvaluator.h"

#include <algorithm>

namespace devserver {
namespace {

// Category order used inside the strength value (0 weakest).
enum Category : uint32_t { kHigh, kPair, kTwoPairs, kTrips, kStraightCat, kFlushCat, kFull, kQuads, kSf };

// Highest rank of a five-long run in a 13-bit rank mask, -1 when none; the wheel counts as five-high.
int straightHigh(uint32_t mask) {
    // Tried from the top so that the best run wins: high 12 tests ranks 8 to 12, high 4 tests
    // ranks 0 to 4. The wheel joins rank 12 to ranks 0 to 3 and returns 3, below the other
    // straights.
    for (int high = 12; high >= 4; --high) {
        uint32_t run = 0x1Fu << (high - 4);
        if ((mask & run) == run) return high;
    }
    const uint32_t wheel = (1u << 12) | 0xFu;
    if ((mask & wheel) == wheel) return 3;
    return -1;
}

uint32_t pack(uint32_t category, const int* ranks, int n) {
    // The category sits above five 4-bit ranks, so strengths compare as plain integers with the
    // category first, and unused ranks are 0. A pair of rank 12 with kickers 11, 9 and 5 gives
    // 0x1CB950.
    uint32_t v = category << 20;
    for (int i = 0; i < 5; ++i)
        v |= static_cast<uint32_t>(i < n ? ranks[i] : 0) << (4 * (4 - i));
    return v;
}

// Ranks of the best hand, in the order of the strength value (group ranks then kickers).
struct Shape {
    uint32_t category = kHigh;
    int ranks[5] = {0, 0, 0, 0, 0};
    int count = 0;
    int flushSuit = -1;
    int straightTop = -1;  // for straights and straight flushes
};

Shape analyse(const int* cards, int count) {
    uint32_t suitMask[4] = {0, 0, 0, 0};
    int rankCount[13] = {0};
    for (int i = 0; i < count; ++i) {
        int c = cards[i];
        suitMask[c / 13] |= 1u << (c % 13);
        ++rankCount[c % 13];
    }
    Shape s;
    for (int suit = 0; suit < 4; ++suit) {
        if (__builtin_popcount(suitMask[suit]) >= 5) s.flushSuit = suit;
    }
    if (s.flushSuit >= 0) {
        // Only the ranks of the flush suit are searched, because a flush and a straight made of
        // different cards are no straight flush.
        int high = straightHigh(suitMask[s.flushSuit]);
        if (high >= 0) {
            s.category = kSf;
            s.straightTop = high;
            s.ranks[0] = high;
            s.count = 1;
            return s;
        }
    }
    int quads = -1, trips[2] = {-1, -1}, pairs[3] = {-1, -1, -1};
    int nt = 0, np = 0;
    // Going down the ranks leaves trips and pairs sorted highest first, which the choices below
    // rely on.
    for (int r = 12; r >= 0; --r) {
        if (rankCount[r] == 4 && quads < 0) {
            quads = r;
        } else if (rankCount[r] == 3) {
            if (nt < 2) trips[nt++] = r;
        } else if (rankCount[r] == 2) {
            if (np < 3) pairs[np++] = r;
        }
    }
    auto kickers = [&](int exclude1, int exclude2, int need, int* out) {
        int n = 0;
        for (int r = 12; r >= 0 && n < need; --r) {
            if (rankCount[r] > 0 && r != exclude1 && r != exclude2) out[n++] = r;
        }
        return n;
    };
    if (quads >= 0) {
        s.category = kQuads;
        s.ranks[0] = quads;
        s.count = 1 + kickers(quads, -1, 1, s.ranks + 1);
        return s;
    }
    if (nt >= 1 && (nt >= 2 || np >= 1)) {
        s.category = kFull;
        s.ranks[0] = trips[0];
        // Two sets of three make a full house as well, the lower one lending two cards. With eight
        // or more cards a separate pair can rank above that set and is then preferred.
        int pairRank = nt >= 2 ? trips[1] : pairs[0];
        if (np >= 1 && pairs[0] > pairRank) pairRank = pairs[0];
        s.ranks[1] = pairRank;
        s.count = 2;
        return s;
    }
    if (s.flushSuit >= 0) {
        s.category = kFlushCat;
        uint32_t m = suitMask[s.flushSuit];
        for (int r = 12; r >= 0 && s.count < 5; --r) {
            if (m & (1u << r)) s.ranks[s.count++] = r;
        }
        return s;
    }
    uint32_t all = suitMask[0] | suitMask[1] | suitMask[2] | suitMask[3];
    int high = straightHigh(all);
    if (high >= 0) {
        s.category = kStraightCat;
        s.straightTop = high;
        s.ranks[0] = high;
        s.count = 1;
        return s;
    }
    if (nt == 1) {
        s.category = kTrips;
        s.ranks[0] = trips[0];
        s.count = 1 + kickers(trips[0], -1, 2, s.ranks + 1);
        return s;
    }
    if (np >= 2) {
        s.category = kTwoPairs;
        s.ranks[0] = pairs[0];
        s.ranks[1] = pairs[1];
        // The kicker may come from a third pair: with pairs of ranks 10, 8 and 5 and a single 3 it
        // is the 5, since kickers() goes by rank and not by single cards.
        s.count = 2 + kickers(pairs[0], pairs[1], 1, s.ranks + 2);
        return s;
    }
    if (np == 1) {
        s.category = kPair;
        s.ranks[0] = pairs[0];
        s.count = 1 + kickers(pairs[0], -1, 3, s.ranks + 1);
        return s;
    }
    s.category = kHigh;
    s.count = kickers(-1, -1, 5, s.ranks);
    return s;
}

int classOf(const Shape& s) {
    switch (s.category) {
        case kSf:
            // The royal flush is set apart only as a class; its strength is that of a straight
            // flush with top 12.
            return s.straightTop == 12 ? kRoyalFlush : kStraightFlush;
        case kQuads:
            return kFourOfAKind;
        case kFull:
            return kFullHouse;
        case kFlushCat:
            return kFlush;
        case kStraightCat:
            return kStraight;
        case kTrips:
            return kThreeOfAKind;
        case kTwoPairs:
            return kTwoPair;
        case kPair:
            return kOnePair;
        default:
            return kHighCard;
    }
}

}  // namespace

HandValue HandEvaluator::evaluate(const int* cards, int count) {
    HandValue v;
    // Below five cards nothing is ranked: handClass is 0 and strength keeps its default.
    if (count < 5) {
        v.handClass = 0;
        return v;
    }
    Shape s = analyse(cards, count);
    v.strength = pack(s.category, s.ranks, s.count);
    v.handClass = classOf(s);
    return v;
}

std::vector<int> HandEvaluator::bestFive(const std::vector<int>& cards) {
    std::vector<int> out;
    if (cards.size() < 5) return out;
    Shape s = analyse(cards.data(), static_cast<int>(cards.size()));
    std::vector<bool> used(cards.size(), false);
    // Takes up to n unused cards of a rank (and suit, when given).
    auto take = [&](int rank, int suit, int n) {
        for (size_t i = 0; i < cards.size() && n > 0; ++i) {
            if (!used[i] && cards[i] % 13 == rank && (suit < 0 || cards[i] / 13 == suit)) {
                used[i] = true;
                out.push_back(cards[i]);
                --n;
            }
        }
    };
    if (s.category == kSf || s.category == kStraightCat) {
        int suit = s.category == kSf ? s.flushSuit : -1;
        for (int k = 0; k < 5; ++k) {
            // In the wheel straightTop is 3, so the last step gives -1, which stands for the ace
            // at rank 12.
            int r = s.straightTop - k;
            take(r < 0 ? 12 : r, suit, 1);
        }
        return out;
    }
    if (s.category == kFlushCat) {
        for (int k = 0; k < 5; ++k)
            take(s.ranks[k], s.flushSuit, 1);
        return out;
    }
    // The number of cards to take for each entry of s.ranks; entries left at 1 are kickers. Two
    // pairs take 2, 2 and 1.
    int groups[5] = {1, 1, 1, 1, 1};
    switch (s.category) {
        case kQuads:
            groups[0] = 4;
            break;
        case kFull:
            groups[0] = 3;
            groups[1] = 2;
            break;
        case kTrips:
            groups[0] = 3;
            break;
        case kTwoPairs:
            groups[0] = 2;
            groups[1] = 2;
            break;
        case kPair:
            groups[0] = 2;
            break;
        default:
            break;
    }
    for (int k = 0; k < s.count && out.size() < 5; ++k)
        take(s.ranks[k], -1, groups[k]);
    return out;
}

}  // namespace devserver
