#pragma once
// One six-seat no-limit Texas Hold'em table of the game server, independent of the network:
// it receives the table protocol's outbound client messages and answers through its host.
#include <rapidjson/document.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Bot.h"

namespace devserver {

struct TableSettings {
    int zoneId = 0;
    int roomId = 0;
    std::string zoneName;
    int64_t smallBlind = 5;
    int64_t bigBlind = 10;
    int64_t minScore = 0;  // chips an account needs to sit down
    int64_t maxBuyIn = 0;  // largest stack taken to the table; 0: a hundred big blinds
    double turnSeconds = 40;
    double botDelay = 1.0;  // a bot's typical thinking time; each turn takes 2/3 to 2.5 times as long
    double handPause = 3.0;    // before a hand starts
    double holePause = 0.0;    // after the hole cards, before the first turn
    double dealPause = 1.0;    // after public cards, before betting goes on
    double resultPause = 4.0;  // between the results and the end of the hand
    int sendTimeout = 5;
    int recvTimeout = 20;
    uint64_t seed = 1;
    bool botsPlayAlone = false;  // false: hands start only while a person is in the room
    int maxSpectators = 50;      // people standing in the room besides the seats
    // Chat: a burst of this many messages, then one per `chatSeconds` per player; more are dropped.
    int chatBurst = 5;
    double chatSeconds = 1.0;
};

// A player's standing, shown when someone touches his seat.
struct PlayerFigures {
    int level = 1;
    std::string levelName;
    int64_t won = 0;
    int64_t ranAway = 0;
    int64_t played = 0;
};

struct PlayerProfile {
    int id = 0;
    std::string name;  // the account name; stays on the server
    std::string nickname;
    std::string avatar;
    int gender = 0;
    bool bot = false;
    PlayerFigures figures;  // a bot's made-up figures; a person's come from the host
};

// One seat's part of a hand's result.
struct SeatResult {
    int seat = 0;  // 0..5
    int playerId = 0;
    int64_t stack = 0;  // the seat's chips after the hand
    int64_t delta = 0;  // what the player won (or lost, below 0) in the hand
    bool won = false;
};

// What a table needs from its surroundings. All calls come from the table's own thread.
//
// Money: a person's chips at a seat are set aside from his account (the seat's escrow) when he sits down
// and go back when he stands up or leaves; a hand only moves chips between the seats' escrows. A move the
// host refuses (the account or the escrow would go below zero) changes nothing there.
class TableHost {
  public:
    virtual ~TableHost() = default;
    virtual void sendTo(int playerId, const std::string& frame) = 0;
    // The chips of the account, not counting any escrow.
    virtual int64_t accountChips(int playerId) = 0;
    // False when the player already holds a seat at another table.
    virtual bool claimSeat(int playerId) = 0;
    virtual void releaseSeat(int playerId) = 0;
    // Account -> the seat's escrow (sitting down, topping up); false when refused.
    virtual bool buyIn(int, int, int64_t) { return true; }
    // The seat's escrow -> the account; `release` ends the seat's escrow (it is then empty).
    virtual void cashOut(int, int, int64_t, bool) {}
    // Chips of the seat's escrow that leave the game (a tip).
    virtual void tip(int, int, int64_t) {}
    // A hand's result for every person who played it, in one write. `fromHouse` is what the table's bots (the
    // house's players, whose chips are no account's) lost to the people in the hand, below 0 when they won.
    virtual void settleHand(const std::vector<SeatResult>&, int64_t) {}
    virtual uint64_t schedule(double seconds, std::function<void()> fn) = 0;
    virtual void cancel(uint64_t timerId) = 0;
    virtual void log(const std::string& line) = 0;
    virtual void handFinished() {}
    // A person's current level and game counts.
    virtual PlayerFigures figures(int) { return PlayerFigures{}; }
    // The player left or stood up while still in a hand.
    virtual void ranAway(int) {}
    // Seconds on a clock that only goes forward (the chat limit).
    virtual double now();
};

class Table {
  public:
    Table(TableSettings settings, TableHost& host);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const TableSettings& settings() const { return settings_; }
    // A player enters the room: "info" to him, "join" to the others. False (and nothing sent) when the room
    // has no place for another person standing.
    bool join(const PlayerProfile& profile);
    bool canJoin(int playerId) const;
    // A player leaves the room (disconnect): folds, gives up the seat, "leave" to the others.
    void leave(int playerId);
    // One client frame, already parsed; "recv" and "ping" are the connection's business.
    void onMessage(int playerId, const rapidjson::Value& msg);
    // A computer player joins and sits down.
    void addBot(const PlayerProfile& profile, BotStyle style);
    // Cancels every timer; the table does nothing afterwards.
    void shutdown();

    int playersInRoom() const;
    int humansInRoom() const;
    int seatedCount() const;
    // True while a newcomer would still find a seat: free seats outnumber the people standing in the room.
    bool hasFreeSeat() const;
    bool handInProgress() const { return inHand_; }
    int64_t handsPlayed() const { return handsPlayed_; }
    int64_t stackOf(int playerId) const;
    int positionOf(int playerId) const;

    static constexpr int kSeats = 6;
    static constexpr int64_t kTip = 20;

  private:
    struct RoomPlayer {
        PlayerProfile profile;
        int position = 0;  // 1..6, 0 not seated
        BotStyle style = BotStyle::Cautious;
        double chatTokens = 0;  // messages he may send now
        double chatAt = -1;     // when the tokens were counted
        bool chatDropped = false;
    };
    struct Seat {
        int playerId = 0;  // 0: empty
        bool bot = false;
        BotStyle style = BotStyle::Cautious;
        bool ghost = false;       // the player stood up or left during the hand; cleared at its end
        bool escrowOpen = false;  // a person's seat whose chips are set aside from his account
        int64_t cashedOut = 0;    // what a ghost took back from the seat when he stood up
        int64_t stack = 0;
        bool inHand = false;
        bool folded = false;
        bool allIn = false;
        bool acted = false;
        int64_t actedAt = 0;  // the call level when the seat last acted
        int64_t roundBet = 0;
        int64_t totalBet = 0;
        int64_t handStartStack = 0;
        int cards[2] = {-1, -1};
    };

    RoomPlayer* findPlayer(int id);
    const RoomPlayer* findPlayer(int id) const;
    int seatOf(int playerId) const;
    void broadcast(const std::string& frame);
    std::string playerObject(const RoomPlayer& p, int type) const;
    void writePlayer(class JsonOut& out, const RoomPlayer& p) const;
    int playerStatus(const RoomPlayer& p) const;
    std::vector<int64_t> potAmounts() const;

    void sitDown(int playerId);
    // Seats a room player with the stack; false (and the refusal sent) when he cannot sit.
    bool takeSeat(RoomPlayer& p);
    void sendJoin(const RoomPlayer& p);
    // Gives a person's seat back: its chips return to his account and the escrow ends.
    void closeEscrow(Seat& s, int seat);
    bool live(uint64_t handNo) const { return inHand_ && !handSettled_ && handNo == handNo_; }
    void standUp(int playerId, bool leaving);
    void onBet(int playerId, const rapidjson::Value& msg);
    void onPlayerInfo(int playerId, const rapidjson::Value& msg);
    void onChat(int playerId, const rapidjson::Value& msg);
    void onReward(int playerId);
    void sendAlert(int playerId, const std::string& text);

    void maybeScheduleHand();
    void startHand();
    int nextSeat(int from, const std::function<bool(const Seat&)>& pred) const;
    void putChips(int seat, int64_t amount);
    void sendBeted(int seat, int betType);
    void promptTurn();
    bool roundComplete() const;
    bool canRaise(const Seat& s) const;
    std::vector<int64_t> raiseOffers(const Seat& s) const;
    // Applies an action of the seat to act; false when it is refused.
    bool applyAction(int seat, int betType, int64_t chips);
    void afterAction();
    void onTurnTimeout(uint64_t handNo, int seat);
    void botAct(uint64_t handNo, int seat);
    void returnUncalled();
    void endStreet();
    void dealStreet();
    void showdown(bool contested);
    void finishHand();
    int activeCount() const;     // in the hand, not folded, not all in
    int remainingCount() const;  // in the hand, not folded
    uint64_t addTimer(double seconds, std::function<void()> fn);
    void scheduleStep(double seconds, std::function<void()> fn);
    void cancelTurnTimers();
    // How long the bot in the seat thinks over its turn: longer for a call that is a big part of its
    // stack and on later streets, with some chance in it.
    double botThinkTime(const Seat& s);

    TableSettings settings_;
    TableHost& host_;
    std::mt19937_64 rng_;
    std::mt19937_64 thinkRng_;  // apart from rng_, so that think times leave the seeded shuffles alone
    std::vector<RoomPlayer> players_;
    std::array<Seat, kSeats> seats_;
    bool stopped_ = false;
    bool inHand_ = false;
    bool handSettled_ = false;  // "over" has gone out; nothing changes the hand's chips any more
    bool startScheduled_ = false;
    uint64_t handNo_ = 0;
    int64_t handsPlayed_ = 0;
    int street_ = 0;  // 0 pre-flop, 1 flop, 2 turn, 3 river
    std::vector<int> deck_;
    size_t deckPos_ = 0;
    std::vector<int> board_;
    int dealer_ = -1;  // seat index
    int toAct_ = -1;
    int64_t currentBet_ = 0;
    int64_t minRaise_ = 0;
    std::vector<int64_t> settledPots_;
    std::vector<uint64_t> timers_;
    uint64_t turnTimer_ = 0;
    uint64_t botTimer_ = 0;
};

}  // namespace devserver
