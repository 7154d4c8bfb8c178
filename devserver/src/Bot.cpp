/*
 * Turns a bot's view of the table into a bet. The cards give a fixed strength, decide() adds a
 * little noise and compares the result with the thresholds of the style. Raising is tried first,
 * then checking, calling and folding. All randomness comes from the caller's generator, so the
 * same generator state and view give the same decision.
 */
#include "Bot.h"

#include <algorithm>

#include "HandEvaluator.h"

namespace devserver {

double Bot::strength(const BotView& v) {
    if (v.hole[0] < 0 || v.hole[1] < 0) return 0.0;
    // A card number holds rank and suit: 25 is rank 12 (25 % 13) of suit 1 (25 / 13).
    int r0 = v.hole[0] % 13, r1 = v.hole[1] % 13;
    bool suited = v.hole[0] / 13 == v.hole[1] / 13;
    if (v.board.size() < 3) {
        int hi = std::max(r0, r1), lo = std::min(r0, r1);
        // Suited ranks 12 and 11 score 23 / 24 * 0.5 + 0.05 + 0.04, about 0.57; pairs run from
        // 0.55 to 1.0.
        double s = (hi + lo) / 24.0 * 0.5;
        if (r0 == r1) s = 0.55 + r0 / 12.0 * 0.45;
        if (suited) s += 0.05;
        if (hi - lo == 1) s += 0.04;
        return std::min(1.0, s);
    }
    std::vector<int> cards = v.board;
    cards.push_back(v.hole[0]);
    cards.push_back(v.hole[1]);
    HandValue mine = HandEvaluator::evaluate(cards);
    // The board alone is evaluated only when it has five cards; class 0 marks that there is
    // nothing to compare with.
    HandValue table = v.board.size() >= 5 ? HandEvaluator::evaluate(v.board) : HandValue{0, 0};
    // A hand that is only the board is worth little.
    if (table.handClass != 0 && mine.strength == table.strength) return 0.15;
    static const double byClass[11] = {0, 1.0, 0.99, 0.97, 0.93, 0.88, 0.84, 0.75, 0.62, 0.45, 0.2};
    double s = byClass[std::clamp(mine.handClass, 0, 10)];
    if (mine.handClass == kOnePair || mine.handClass == kHighCard) {
        s += std::max(r0, r1) / 12.0 * 0.1;
    }
    return std::min(1.0, s);
}

BotDecision Bot::decide(BotStyle style, const BotView& v, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> noise(-0.08, 0.08);
    double s = strength(v) + noise(rng);
    double callThreshold = 0.35, raiseThreshold = 0.75;
    if (style == BotStyle::Caller) {
        callThreshold = 0.18;
        raiseThreshold = 0.9;
    } else if (style == BotStyle::Aggressive) {
        callThreshold = 0.3;
        raiseThreshold = 0.55;
    }
    // Cheap calls are taken more often than expensive ones.
    double price = v.pot > 0 ? static_cast<double>(v.toCall) / static_cast<double>(v.pot + v.toCall) : 0.0;
    BotDecision d;
    if (s >= raiseThreshold && v.canRaise && v.stack > v.toCall) {
        // The amount includes the call: with 20 to call, a pot of 100 and a minimum of 40, it is
        // 20 + 50 = 70.
        int64_t amount = std::max(v.minRaise, v.toCall + v.pot / 2);
        if (amount >= v.stack || s > 0.95) {
            d.betType = 2;
            d.chips = v.stack;
        } else {
            d.betType = 0;
            d.chips = amount;
        }
        return d;
    }
    if (v.toCall == 0) {
        d.betType = 3;
        return d;
    }
    // Calling 50 into a pot of 100 has a price of 1/3, which lifts a cautious bot's threshold from
    // 0.35 to about 0.52.
    if (s >= callThreshold + price * 0.5) {
        d.betType = v.toCall >= v.stack ? 2 : 1;
        return d;
    }
    d.betType = 4;
    return d;
}

}  // namespace devserver
