// The hand flow of a table: blinds, turns, streets, showdown and the end of a hand.
#include <algorithm>
#include <numeric>
#include <sstream>

#include "HandEvaluator.h"
#include "JsonOut.h"
#include "PotCalculator.h"
#include "Table.h"
#include "TableWire.h"

namespace devserver {

using namespace wire;

// Wraps the host's timer so that its id stays in timers_ exactly while it is pending: the callback
// removes its own id before running the step. This relies on the host not running the callback
// inside schedule(), because the id is stored only after that returns.
uint64_t Table::addTimer(double seconds, std::function<void()> fn) {
    // The callback needs an id that exists only after it has been handed over, so both sides share
    // this slot.
    auto idRef = std::make_shared<uint64_t>(0);
    uint64_t id = host_.schedule(std::max(0.0, seconds), [this, fn = std::move(fn), idRef]() {
        timers_.erase(std::remove(timers_.begin(), timers_.end(), *idRef), timers_.end());
        // A timer that still fires after the table was stopped does nothing.
        if (!stopped_) fn();
    });
    *idRef = id;
    timers_.push_back(id);
    return id;
}

void Table::scheduleStep(double seconds, std::function<void()> fn) {
    addTimer(seconds, std::move(fn));
}

// Ends both timers of the current turn, whichever of them led to the action. An id of 0 means not
// running, which is why the timer callbacks zero their member before they act: a timer that has
// already fired is then not cancelled.
void Table::cancelTurnTimers() {
    for (uint64_t* t : {&turnTimer_, &botTimer_}) {
        if (*t) {
            host_.cancel(*t);
            timers_.erase(std::remove(timers_.begin(), timers_.end(), *t), timers_.end());
            *t = 0;
        }
    }
}

// Can be called at any time: startScheduled_ lets only one start be pending, and a running hand
// blocks it until finishHand has cleared inHand_.
void Table::maybeScheduleHand() {
    if (stopped_ || inHand_ || startScheduled_ || seatedCount() < 2) return;
    if (!settings_.botsPlayAlone && humansInRoom() == 0) return;
    startScheduled_ = true;
    scheduleStep(settings_.handPause, [this]() {
        // Cleared before the attempt, so that a start that finds too few players does not block
        // later ones.
        startScheduled_ = false;
        startHand();
    });
}

// Searches clockwise beginning one seat after `from` and looks at `from` itself last; -1 when no
// seat fits. From seat 5 the first seat tried is 0, and a `from` of -1 also begins at seat 0.
int Table::nextSeat(int from, const std::function<bool(const Seat&)>& pred) const {
    for (int k = 1; k <= kSeats; ++k) {
        int i = ((from + k) % kSeats + kSeats) % kSeats;
        if (pred(seats_[i])) return i;
    }
    return -1;
}

// Prepares and deals one hand: stacks are brought up to the big blind, the deck is shuffled, the
// blinds are posted and the hole cards go out. The first turn then follows from a timer. The order
// matters, since handStartStack has to be taken after top-ups and before blinds.
void Table::startHand() {
    if (inHand_ || stopped_) return;
    // Automatic top-up of short stacks, or the seat is given up.
    for (int i = 0; i < kSeats; ++i) {
        Seat& s = seats_[i];
        if (s.playerId == 0 || s.stack >= settings_.bigBlind) continue;
        // A person's stack grows from his account up to the largest buy-in; a bot's is simply refilled.
        int64_t target = s.bot ? settings_.maxBuyIn
                               : std::min(host_.accountChips(s.playerId) + s.stack, settings_.maxBuyIn);
        // With a big blind of 10, a largest buy-in of 1000 and 4 chips left, an account of 300
        // gives a target of 304 and a buy-in of 300. An account of 5 gives only 9, so the seat is
        // given up. The host is asked last, so chips move only when the other conditions hold, and
        // a refusal also costs the seat.
        if (target >= settings_.bigBlind && target > s.stack &&
            (s.bot || host_.buyIn(s.playerId, i, target - s.stack))) {
            s.stack = target;
            JsonOut out;
            out.beginObject().num("7", kBuy).num("2", s.playerId).num("10", s.stack).endObject();
            broadcast(out.text());
        } else {
            // Copied first because s refers to the very seat that is being given up.
            int id = s.playerId;
            sendAlert(id, "您的筹码不足，请充值后再来！");
            standUp(id, false);
        }
    }
    // Checked again because people may have gone during the pause, and the loop above may have
    // emptied seats.
    if (seatedCount() < 2 || (!settings_.botsPlayAlone && humansInRoom() == 0)) return;
    inHand_ = true;
    handSettled_ = false;
    // The new number makes steps still pending from an earlier hand recognise that they are out of
    // date.
    ++handNo_;
    street_ = 0;
    board_.clear();
    settledPots_.clear();
    // Starting from sorted order makes the shuffle depend on rng_ alone and not on how the last
    // hand left the deck. The deck has to hold 52 entries already.
    std::iota(deck_.begin(), deck_.end(), 0);
    // Fisher-Yates shuffle: position i is swapped with a random one from 0 to i, itself included,
    // so each order is equally likely.
    for (int i = 51; i > 0; --i) {
        std::uniform_int_distribution<int> pick(0, i);
        std::swap(deck_[i], deck_[pick(rng_)]);
    }
    deckPos_ = 0;
    for (auto& s : seats_) {
        if (s.playerId == 0) continue;
        s.inHand = true;
        s.folded = s.allIn = s.acted = false;
        s.cashedOut = 0;
        s.actedAt = 0;
        s.roundBet = s.totalBet = 0;
        s.handStartStack = s.stack;
        s.cards[0] = s.cards[1] = -1;
    }
    auto inHand = [](const Seat& s) { return s.inHand; };
    // The button moves to the next occupied seat; from the initial -1 the search begins at seat 0.
    dealer_ = nextSeat(dealer_, inHand);
    int playersIn = seatedCount();
    // With two players the dealer posts the small blind and the other the big blind; otherwise the
    // blinds are the next two seats after the dealer.
    int sb = playersIn == 2 ? dealer_ : nextSeat(dealer_, inHand);
    int bb = nextSeat(sb, inHand);
    host_.log("table " + std::to_string(settings_.zoneId) + "/" + std::to_string(settings_.roomId) +
              " hand " + std::to_string(handNo_) + " begins, dealer seat " + std::to_string(dealer_ + 1));
    {
        JsonOut out;
        out.beginObject().num("7", kBegin).num("5", 1).num("32", dealer_ + 1).endObject();
        broadcast(out.text());
    }
    // The call level starts from nothing: the blinds' "beted" must not carry the last hand's.
    currentBet_ = 0;
    minRaise_ = settings_.bigBlind;
    putChips(sb, std::min(settings_.smallBlind, seats_[sb].stack));
    currentBet_ = seats_[sb].roundBet;
    sendBeted(sb, kSmallBlind);
    putChips(bb, std::min(settings_.bigBlind, seats_[bb].stack));
    currentBet_ = std::max(seats_[sb].roundBet, seats_[bb].roundBet);
    sendBeted(bb, kBigBlind);
    // One card per pass, starting at the small blind and skipping seats that are not in the hand.
    for (int k = 0; k < 2; ++k) {
        for (int i = 0, seat = sb; i < kSeats; ++i, seat = (seat + 1) % kSeats) {
            if (seats_[seat].inHand) seats_[seat].cards[k] = deck_[deckPos_++];
        }
    }
    // Each person gets a frame of his own, since it holds only his own cards. Someone without a
    // seat in the hand gets an empty card list and 0 chips, but still learns the dealer.
    for (auto& p : players_) {
        if (p.profile.bot) continue;
        JsonOut out;
        out.beginObject().num("7", kDealPrivate);
        std::vector<int> cards;
        int64_t chips = 0;
        if (p.position > 0 && seats_[p.position - 1].inHand) {
            const Seat& s = seats_[p.position - 1];
            cards = {s.cards[0], s.cards[1]};
            chips = s.stack;
        }
        out.ints("26", cards).num("32", dealer_ + 1).num("10", chips).endObject();
        host_.sendTo(p.profile.id, out.text());
    }
    // Nobody is asked before the hole cards have arrived on the screens.
    toAct_ = -1;
    uint64_t hand = handNo_;
    scheduleStep(settings_.holePause, [this, hand, bb]() {
        if (!live(hand)) return;
        // Treating the big blind as the last to act makes afterAction begin with the seat after
        // it. Posting a blind does not set acted, so the big blind still gets his turn when
        // everybody just calls.
        toAct_ = bb;
        afterAction();
    });
}

// Moves chips from stack to bet, never more than the stack, so the sum of stack and totalBet stays
// the same. A seat left with nothing is all in and gets no further turns.
void Table::putChips(int seat, int64_t amount) {
    Seat& s = seats_[seat];
    amount = std::clamp<int64_t>(amount, 0, s.stack);
    s.stack -= amount;
    s.roundBet += amount;
    s.totalBet += amount;
    if (s.stack == 0) s.allIn = true;
}

// Reads the seat and the call level as they stand, so it has to run after the chips have moved.
// After a short all in the two bets differ: 60 put in against a level of 100 sends 100 and 60.
void Table::sendBeted(int seat, int betType) {
    const Seat& s = seats_[seat];
    host_.log("table " + std::to_string(settings_.zoneId) + "/" + std::to_string(settings_.roomId) +
              " hand " + std::to_string(handNo_) + ": player " + std::to_string(s.playerId) + " bet type " +
              std::to_string(betType) + ", street bet " + std::to_string(s.roundBet) + ", stack " +
              std::to_string(s.stack));
    JsonOut out;
    out.beginObject()
        .num("7", kBeted)
        .num("2", s.playerId)
        .num("23", std::max(currentBet_, s.roundBet))
        .num("22", s.roundBet)
        .num("18", betType)
        .num("10", s.stack)
        .nums("11", potAmounts())
        .endObject();
    broadcast(out.text());
}

int Table::activeCount() const {
    int n = 0;
    for (auto& s : seats_)
        n += (s.inHand && !s.folded && !s.allIn) ? 1 : 0;
    return n;
}

int Table::remainingCount() const {
    int n = 0;
    for (auto& s : seats_)
        n += (s.inHand && !s.folded) ? 1 : 0;
    return n;
}

// The betting round ends when every seat that can still bet has acted and matched the call level.
// Matching alone is not enough: before the flop the big blind matches a call without having had a
// turn.
bool Table::roundComplete() const {
    int active = 0;
    const Seat* last = nullptr;
    for (auto& s : seats_) {
        if (!s.inHand || s.folded || s.allIn) continue;
        ++active;
        last = &s;
    }
    if (active == 0) return true;
    // Alone against all-in players: nothing left to bet once the call is matched.
    if (active == 1 && last->roundBet >= currentBet_) return true;
    for (auto& s : seats_) {
        if (!s.inHand || s.folded || s.allIn) continue;
        if (!s.acted || s.roundBet < currentBet_) return false;
    }
    return true;
}

// Says whether the seat may raise now; used for the offers, for the bots and to turn a disallowed
// raise into a call.
bool Table::canRaise(const Seat& s) const {
    if (s.stack <= currentBet_ - s.roundBet) return false;
    // After acting, raising reopens only when the bets since add up to a full raise; short all ins
    // below that reopen calling only.
    if (s.acted && currentBet_ - s.actedAt < minRaise_) return false;
    // Without another seat that can still bet, nobody could answer a raise.
    int others = 0;
    for (auto& o : seats_) {
        if (&o != &s && o.inHand && !o.folded && !o.allIn) ++others;
    }
    return others > 0;
}

// The amounts are chips to add now, call included, not the level raised to. They are the minimum
// raise, a raise of twice that, then half, one and two pots on top of the call, and the whole
// stack. At blinds 5/10 the first player has 10 to call into 15, which gives 20, 22, 30, 35 and
// 60.
std::vector<int64_t> Table::raiseOffers(const Seat& s) const {
    std::vector<int64_t> offers;
    if (!canRaise(s)) return offers;
    int64_t toCall = currentBet_ - s.roundBet;
    int64_t pot = 0;
    for (auto& o : seats_)
        pot += o.totalBet;
    int64_t minAmount = toCall + minRaise_;
    for (int64_t v : {minAmount, toCall + 2 * minRaise_, toCall + (pot + toCall) / 2, toCall + pot + toCall,
                      toCall + 2 * (pot + toCall)}) {
        if (v < minAmount) v = minAmount;
        // A stack below the minimum raise turns every offer into the same all in, which the unique
        // step below reduces to one.
        offers.push_back(std::min(v, s.stack));
    }
    std::sort(offers.begin(), offers.end());
    offers.erase(std::unique(offers.begin(), offers.end()), offers.end());
    if (offers.back() < s.stack) offers.push_back(s.stack);
    return offers;
}

// Announces the turn to the whole room and starts its clock. A bot gets the turn clock as well as
// its thinking timer; whichever fires first acts, and applyAction cancels the other.
void Table::promptTurn() {
    if (!inHand_ || toAct_ < 0) return;
    Seat& s = seats_[toAct_];
    int64_t toCall = currentBet_ - s.roundBet;
    JsonOut out;
    out.beginObject()
        .num("7", kBetting)
        .num("2", s.playerId)
        .num("23", currentBet_)
        .num("22", s.roundBet)
        .num("18", toCall > 0 ? kCall : kCheck)
        .num("10", s.stack)
        .nums("21", raiseOffers(s));
    if (toCall <= 0) out.boolean("20", true);
    out.endObject();
    broadcast(out.text());
    uint64_t hand = handNo_;
    int seat = toAct_;
    turnTimer_ = addTimer(settings_.turnSeconds, [this, hand, seat]() {
        turnTimer_ = 0;
        onTurnTimeout(hand, seat);
    });
    if (s.bot) {
        botTimer_ = addTimer(botThinkTime(s), [this, hand, seat]() {
            botTimer_ = 0;
            botAct(hand, seat);
        });
    }
}

double Table::botThinkTime(const Seat& s) {
    int64_t toCall = std::max<int64_t>(0, currentBet_ - s.roundBet);
    double weight = s.stack > 0 ? std::min(1.0, static_cast<double>(toCall) / static_cast<double>(s.stack)) : 1.0;
    double chance = std::uniform_real_distribution<double>(0.0, 0.6)(thinkRng_);
    double factor = 2.0 / 3.0 + chance + 1.0 * weight + 0.1 * street_;
    return settings_.botDelay * std::min(2.5, factor);
}

// A player who runs out of time checks when that costs nothing and folds otherwise. The hand and
// seat are compared first, so a late timer cannot act in another turn.
void Table::onTurnTimeout(uint64_t handNo, int seat) {
    if (!inHand_ || handNo != handNo_ || toAct_ != seat) return;
    const Seat& s = seats_[seat];
    bool check = currentBet_ <= s.roundBet;
    host_.log("table: player " + std::to_string(s.playerId) + " timed out, " + (check ? "check" : "fold"));
    applyAction(seat, check ? kCheck : kFold, 0);
}

void Table::botAct(uint64_t handNo, int seat) {
    if (!inHand_ || handNo != handNo_ || toAct_ != seat) return;
    const Seat& s = seats_[seat];
    BotView view;
    view.hole[0] = s.cards[0];
    view.hole[1] = s.cards[1];
    view.board = board_;
    view.toCall = currentBet_ - s.roundBet;
    view.stack = s.stack;
    for (auto& o : seats_)
        view.pot += o.totalBet;
    // Counted like the raise offers: chips to add now, with the call included.
    view.minRaise = view.toCall + minRaise_;
    view.canRaise = canRaise(s);
    BotDecision d = Bot::decide(s.style, view, rng_);
    // A refused decision must not leave the table waiting, so the bot then folds, or checks when
    // there is nothing to call.
    if (!applyAction(seat, d.betType, d.chips)) applyAction(seat, view.toCall > 0 ? kFold : kCheck, 0);
}

void Table::onBet(int playerId, const rapidjson::Value& msg) {
    int seat = seatOf(playerId);
    bool typePresent = false;
    int64_t betType = readInt(msg, "18", &typePresent);
    int64_t chips = readInt(msg, "19");
    // toAct_ is -1 while cards are dealt and after the showdown, so bets arriving in those pauses
    // are refused here too.
    if (!inHand_ || seat < 0 || seat != toAct_) {
        host_.log("table: bet of player " + std::to_string(playerId) + " out of turn, refused");
        return;
    }
    if (!typePresent || betType < kRaise || betType > kFold) {
        host_.log("table: bet of player " + std::to_string(playerId) + " with unknown type " +
                  std::to_string(betType) + ", refused");
        return;
    }
    if (!applyAction(seat, static_cast<int>(betType), chips)) {
        host_.log("table: bet of player " + std::to_string(playerId) + " type " + std::to_string(betType) +
                  " refused");
    }
}

// The common path for people, bots and timeouts. A refusal returns before anything changes, so the
// turn and its timers go on. An accepted action updates the chips, stops the timers, tells the
// room and moves the hand on.
bool Table::applyAction(int seat, int betType, int64_t chips) {
    Seat& s = seats_[seat];
    int64_t toCall = currentBet_ - s.roundBet;
    int reported = betType;
    switch (betType) {
        case kFold:
            s.folded = true;
            break;
        case kCheck:
            if (toCall > 0) return false;
            break;
        case kCall:
            if (toCall <= 0) {
                // A call with nothing to call is accepted and reported as a check.
                reported = kCheck;
            } else {
                putChips(seat, std::min(toCall, s.stack));
                if (s.allIn) reported = kAllIn;
            }
            break;
        case kRaise:
        case kAllIn: {
            int64_t amount = s.stack;
            if (!canRaise(s)) {
                // A raise the rules do not allow, all in or not, is a call (all in when the stack is short).
                amount = std::min(std::max<int64_t>(toCall, 0), s.stack);
                reported = toCall <= 0 ? kCheck : kCall;
            } else if (betType == kRaise) {
                // The client's amount is lifted to the minimum raise and cut to the stack. With 10
                // to call and a minimum raise of 10, a request for 15 becomes 20; a stack of 18
                // makes it an all in of 18.
                amount = std::min(std::max(chips, toCall + minRaise_), s.stack);
            }
            int64_t newBet = s.roundBet + amount;
            if (newBet > currentBet_) {
                int64_t increment = newBet - currentBet_;
                // Only a full raise sets a new minimum and makes the others act again. Going from
                // 20 to 50 makes the minimum raise 30. A smaller all in leaves acted set, and the
                // others are asked only because their bets are below the new level.
                if (increment >= minRaise_) {
                    minRaise_ = increment;
                    for (auto& o : seats_) {
                        if (&o != &s) o.acted = false;
                    }
                }
                currentBet_ = newBet;
            }
            putChips(seat, amount);
            if (s.allIn) reported = kAllIn;
            break;
        }
        default:
            return false;
    }
    s.acted = true;
    // Taken after the level was raised, so canRaise later counts only what others have added
    // since.
    s.actedAt = currentBet_;
    cancelTurnTimers();
    sendBeted(seat, reported);
    afterAction();
    return true;
}

// Decides what follows an action: the hand ends, the street ends or the next seat is asked. A
// single remaining player is checked for first, because otherwise the street could end and more
// cards be dealt for a hand already won.
void Table::afterAction() {
    if (!inHand_) return;
    if (remainingCount() <= 1) {
        returnUncalled();
        showdown(false);
        return;
    }
    if (roundComplete()) {
        endStreet();
        return;
    }
    // The same conditions as in roundComplete, so when the round is not complete some seat is
    // found.
    toAct_ = nextSeat(toAct_, [this](const Seat& o) {
        return o.inHand && !o.folded && !o.allIn && (!o.acted || o.roundBet < currentBet_);
    });
    promptTurn();
}

// Gives back the part of the largest bet that nobody matched, so it does not enter a pot. With
// totals of 100, 60 and 60 the first seat gets 40 back; equal largest bets return nothing. Folded
// seats count as well, since their chips did match that part. A second call changes nothing.
void Table::returnUncalled() {
    int top = -1;
    int64_t topBet = 0, second = 0;
    for (int i = 0; i < kSeats; ++i) {
        int64_t b = seats_[i].totalBet;
        if (b > topBet) {
            second = topBet;
            topBet = b;
            top = i;
        } else if (b > second) {
            second = b;
        }
    }
    if (top < 0 || topBet <= second) return;
    int64_t excess = topBet - second;
    Seat& s = seats_[top];
    s.totalBet -= excess;
    s.roundBet = std::max<int64_t>(0, s.roundBet - excess);
    s.stack += excess;
    // With chips back in its stack the seat is no longer all in.
    if (s.stack > 0) s.allIn = false;
}

// Closes a betting round: returns the unmatched part, rebuilds the pots from the bets of the whole
// hand and clears the round's state before the next street or the showdown.
void Table::endStreet() {
    toAct_ = -1;
    returnUncalled();
    std::vector<PotContribution> contributions;
    // One entry per seat, empty ones included, so that an index in the pots is a seat index. A
    // folded seat's chips count but cannot win.
    for (auto& s : seats_)
        contributions.push_back({s.totalBet, !s.inHand || s.folded});
    auto pots = PotCalculator::compute(contributions);
    size_t before = settledPots_.size();
    settledPots_.clear();
    for (auto& p : pots)
        settledPots_.push_back(p.amount);
    // Sent only when a further pot has split off; the first pot of the hand is not announced this
    // way.
    if (settledPots_.size() > before && before > 0) {
        JsonOut out;
        out.beginObject().num("7", kNewPot).nums("11", settledPots_).endObject();
        broadcast(out.text());
    }
    for (auto& s : seats_) {
        s.roundBet = 0;
        s.acted = false;
        s.actedAt = 0;
    }
    currentBet_ = 0;
    minRaise_ = settings_.bigBlind;
    if (street_ >= 3) {
        showdown(true);
        return;
    }
    dealStreet();
}

void Table::dealStreet() {
    ++street_;
    // At most 12 hole cards, 3 burned and 5 public cards are used, 20 of the 52.
    ++deckPos_;  // burn
    std::vector<int> fresh;
    int n = street_ == 1 ? 3 : 1;
    for (int i = 0; i < n; ++i)
        fresh.push_back(deck_[deckPos_++]);
    board_.insert(board_.end(), fresh.begin(), fresh.end());
    host_.log("table " + std::to_string(settings_.zoneId) + "/" + std::to_string(settings_.roomId) +
              " hand " + std::to_string(handNo_) + ": street " + std::to_string(street_) + " dealt");
    for (auto& p : players_) {
        if (p.profile.bot) continue;
        // Stays 0 for people who are standing, not in the hand or folded. The others get the class
        // of their own hand, which is why the frame is built per person.
        int handClass = 0;
        if (p.position > 0) {
            const Seat& s = seats_[p.position - 1];
            if (s.inHand && !s.folded) {
                std::vector<int> cards = board_;
                cards.push_back(s.cards[0]);
                cards.push_back(s.cards[1]);
                handClass = HandEvaluator::evaluate(cards).handClass;
            }
        }
        JsonOut out;
        out.beginObject()
            .num("7", kDealPublic)
            .nums("11", settledPots_)
            .num("36", street_)
            .ints("26", fresh)
            .num("29", handClass)
            .endObject();
        host_.sendTo(p.profile.id, out.text());
    }
    uint64_t hand = handNo_;
    // At most one seat can still bet, so endStreet and dealStreet alternate by timer until the
    // river leads to the showdown.
    if (activeCount() <= 1) {
        // Nobody left to bet: the remaining cards come without betting.
        scheduleStep(settings_.dealPause, [this, hand]() {
            if (live(hand)) endStreet();
        });
        return;
    }
    scheduleStep(settings_.dealPause, [this, hand]() {
        if (!live(hand)) return;
        // The search starts after the dealer, so the first remaining seat to his left opens; with
        // two players that is the big blind.
        toAct_ = dealer_;
        afterAction();
    });
}

// Shares out the pots, shows the result and has it stored. When `contested` is false one player is
// left after folds: no hands are evaluated and no cards are shown.
void Table::showdown(bool contested) {
    // A hand is settled once: whatever comes after its "over" changes no chips.
    if (!inHand_ || handSettled_) return;
    handSettled_ = true;
    toAct_ = -1;
    cancelTurnTimers();
    std::vector<PotContribution> contributions;
    for (auto& s : seats_)
        contributions.push_back({s.totalBet, !s.inHand || s.folded});
    auto pots = PotCalculator::compute(contributions);
    std::vector<HandValue> values(kSeats);
    std::vector<std::vector<int>> best(kSeats);
    for (int i = 0; i < kSeats; ++i) {
        const Seat& s = seats_[i];
        if (!s.inHand || s.folded || !contested) continue;
        std::vector<int> cards = board_;
        cards.push_back(s.cards[0]);
        cards.push_back(s.cards[1]);
        values[i] = HandEvaluator::evaluate(cards);
        best[i] = HandEvaluator::bestFive(cards);
    }
    std::vector<std::vector<int64_t>> wins(pots.size(), std::vector<int64_t>(kSeats, 0));
    std::vector<int64_t> totalWin(kSeats, 0);
    for (size_t p = 0; p < pots.size(); ++p) {
        const Pot& pot = pots[p];
        std::vector<int> winners;
        uint32_t top = 0;
        // Seats in order from the dealer's left, so odd chips go there first.
        for (int k = 1; k <= kSeats; ++k) {
            int i = (dealer_ + k) % kSeats;
            if (std::find(pot.eligible.begin(), pot.eligible.end(), i) == pot.eligible.end()) continue;
            uint32_t v = values[i].strength;
            // The first eligible seat is taken whatever its strength, so a pot can also be won
            // without any evaluated hand.
            if (winners.empty() || v > top) {
                winners = {i};
                top = v;
            } else if (v == top) {
                winners.push_back(i);
            }
        }
        if (winners.empty()) {
            // Nobody is left to win it: what each seat put in goes back to it.
            for (int i : pot.contributors) {
                wins[p][i] += seats_[i].totalBet;
                totalWin[i] += seats_[i].totalBet;
            }
            continue;
        }
        auto shares = PotCalculator::split(pot.amount, winners.size());
        for (size_t w = 0; w < winners.size(); ++w) {
            wins[p][winners[w]] += shares[w];
            totalWin[winners[w]] += shares[w];
        }
    }
    // All winnings are added before the frame is written, so a seat listed under several pots
    // shows the same final stack in each, next to its win from that pot alone.
    for (int i = 0; i < kSeats; ++i)
        seats_[i].stack += totalWin[i];
    JsonOut out;
    std::vector<int64_t> amounts;
    for (auto& p : pots)
        amounts.push_back(p.amount);
    out.beginObject().num("7", kOver).nums("11", amounts).key("37").beginArray();
    for (size_t p = 0; p < pots.size(); ++p) {
        out.beginArray();
        for (int i : pots[p].eligible.empty() ? pots[p].contributors : pots[p].eligible) {
            const Seat& s = seats_[i];
            out.beginObject().num("2", s.playerId).num("30", wins[p][i]).num("10", s.stack);
            if (contested) {
                out.ints("25", {s.cards[0], s.cards[1]}).num("29", values[i].handClass);
                if (wins[p][i] > 0) out.ints("26", best[i]);
            }
            out.endObject();
        }
        out.endArray();
    }
    out.endArray().endObject();
    broadcast(out.text());
    // The result is written now, in one go, so a crash after this point loses nothing: each person's seat
    // holds its new stack, and whoever stood up during the hand gets what came back to his seat.
    std::vector<SeatResult> results;
    int64_t fromHouse = 0;
    for (int i = 0; i < kSeats; ++i) {
        Seat& s = seats_[i];
        // A bot that goes from 1000 to 900 adds 100 to what the house lost.
        if (s.inHand && s.bot) fromHouse -= s.stack - s.handStartStack;
        if (!s.inHand || s.bot) continue;
        SeatResult r;
        r.seat = i;
        r.playerId = s.playerId;
        r.stack = s.stack;
        // Someone who started with 1000, bet 200 and took 800 with him when he stood up has a
        // stack of 0 and a delta of -200, not -1000.
        r.delta = s.stack + s.cashedOut - s.handStartStack;
        r.won = totalWin[i] > 0;
        results.push_back(r);
    }
    if (!results.empty()) host_.settleHand(results, fromHouse);
    // Only after settleHand, which puts the final stack into the escrow that is closed here.
    for (int i = 0; i < kSeats; ++i) {
        if (seats_[i].ghost) closeEscrow(seats_[i], i);
    }
    std::ostringstream line;
    line << "table " << settings_.zoneId << "/" << settings_.roomId << " hand " << handNo_ << " over, pots";
    for (auto a : amounts)
        line << ' ' << a;
    host_.log(line.str());
    uint64_t hand = handNo_;
    scheduleStep(settings_.resultPause, [this, hand]() {
        // live() would not do here, because it is false once the hand is settled.
        if (inHand_ && hand == handNo_) finishHand();
    });
}

// Clears the hand's state and lets the next one be scheduled. inHand_ has to be false before
// maybeScheduleHand, which otherwise returns at once.
void Table::finishHand() {
    inHand_ = false;
    handSettled_ = false;
    ++handsPlayed_;
    toAct_ = -1;
    street_ = 0;
    board_.clear();
    settledPots_.clear();
    for (auto& s : seats_) {
        // The seat was kept until now because its bets belonged to the pots; from here it can be
        // taken again.
        if (s.ghost) {
            s = Seat{};  // its claim was released when the player stood up
            continue;
        }
        s.inHand = s.folded = s.allIn = s.acted = false;
        s.cashedOut = 0;
        s.roundBet = s.totalBet = 0;
        s.cards[0] = s.cards[1] = -1;
    }
    JsonOut out;
    out.beginObject().num("7", kEnd).endObject();
    broadcast(out.text());
    host_.handFinished();
    maybeScheduleHand();
}

}  // namespace devserver
