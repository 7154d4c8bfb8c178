#pragma once
// Decisions of the computer players that fill empty seats.
#include <cstdint>
#include <random>
#include <vector>

namespace devserver {

enum class BotStyle { Cautious, Caller, Aggressive };

struct BotView {
    int hole[2] = {-1, -1};
    std::vector<int> board;
    int64_t toCall = 0;
    int64_t stack = 0;
    int64_t pot = 0;       // chips in the middle, this street's bets included
    int64_t minRaise = 0;  // smallest amount a raise puts in now
    bool canRaise = true;
};

struct BotDecision {
    int betType = 4;  // bet types of the table protocol: 0 raise, 1 call, 2 all in, 3 check, 4 fold
    int64_t chips = 0;
};

class Bot {
  public:
    // Rough strength of a hand from 0 (hopeless) to 1 (the nuts).
    static double strength(const BotView& view);
    static BotDecision decide(BotStyle style, const BotView& view, std::mt19937_64& rng);
};

}  // namespace devserver
