// A table's room: players coming and going, seats, player details, chat and tips. The hand flow is in
// TableHand.cpp.
#include "Table.h"

#include <algorithm>
#include <chrono>

#include "JsonOut.h"
#include "TableWire.h"

namespace devserver {

using namespace wire;

// Both generators start from the one seed, so a fixed seed repeats both sequences, while the
// altered second seed keeps them from running in step. The destructor still calls the host through
// shutdown(), so the host must outlive the table.
Table::Table(TableSettings settings, TableHost& host)
    : settings_(std::move(settings)), host_(host), rng_(settings_.seed),
      thinkRng_(settings_.seed ^ 0x9E3779B97F4A7C15ull) {
    // A maximum of zero or less means one hundred big blinds: with a big blind of 20, a player
    // brings at most 2000.
    if (settings_.maxBuyIn <= 0) settings_.maxBuyIn = settings_.bigBlind * 100;
    deck_.resize(52);
}

Table::~Table() {
    shutdown();
}

// Runs once, whether called directly or by the destructor. Setting stopped_ first makes join(),
// addBot() and onMessage() turn everything away from then on.
void Table::shutdown() {
    if (stopped_) return;
    stopped_ = true;
    for (auto id : timers_)
        host_.cancel(id);
    timers_.clear();
    for (int i = 0; i < kSeats; ++i) {
        Seat& s = seats_[i];
        // A ghost's claim went when he stood up; he may hold a seat elsewhere by now.
        if (s.playerId != 0 && !s.bot && !s.ghost) host_.releaseSeat(s.playerId);
        // A hand cut short is void: what each seat put in goes back with its stack.
        if (inHand_ && !handSettled_) {
            s.stack += s.totalBet;
            s.totalBet = 0;
        }
        // The refund above has to come first, since this pays out whatever the stack holds. A seat
        // with 700 behind and 300 bet cashes out 1000; a ghost, whose stack was paid when he stood
        // up, gets just his 300. Once the hand is settled, bets are no longer added back.
        closeEscrow(s, i);
    }
}

// Seconds on a monotonic clock with an arbitrary start, so only differences between two readings
// mean anything, and a change of the system time does not disturb them.
double TableHost::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Makes the final payment of a seat, marked by the last argument true; standUp() passes false for
// a part paid while the escrow stays open. Clearing the flag first makes a second call harmless,
// and bots pass straight through because takeSeat() never opens an escrow for them.
void Table::closeEscrow(Seat& s, int seat) {
    if (!s.escrowOpen) return;
    s.escrowOpen = false;
    host_.cashOut(s.playerId, seat, s.stack, true);
    s.cashedOut += s.stack;
    s.stack = 0;
}

// The pointer leads into players_, so do not keep it across a join, an added bot or a leave, which
// change that container.
Table::RoomPlayer* Table::findPlayer(int id) {
    for (auto& p : players_) {
        if (p.profile.id == id) return &p;
    }
    return nullptr;
}

const Table::RoomPlayer* Table::findPlayer(int id) const {
    for (auto& p : players_) {
        if (p.profile.id == id) return &p;
    }
    return nullptr;
}

// Skips ghosts, so a player who stood up in mid-hand counts as unseated though his old seat still
// bears his id. Empty seats have id 0, so pass a real player id.
int Table::seatOf(int playerId) const {
    for (int i = 0; i < kSeats; ++i) {
        if (seats_[i].playerId == playerId && !seats_[i].ghost) return i;
    }
    return -1;
}

int Table::playersInRoom() const {
    return static_cast<int>(players_.size());
}

int Table::humansInRoom() const {
    int n = 0;
    for (auto& p : players_)
        n += p.profile.bot ? 0 : 1;
    return n;
}

int Table::seatedCount() const {
    int n = 0;
    for (auto& s : seats_)
        n += (s.playerId != 0 && !s.ghost) ? 1 : 0;
    return n;
}

// Keeps one free seat in reserve for each human standing in the room: with two standing, three
// free seats give true and two give false. A ghost's seat is not free here, because its id stays
// set until the seat is cleared.
bool Table::hasFreeSeat() const {
    int free = 0, standing = 0;
    for (auto& s : seats_)
        free += s.playerId == 0 ? 1 : 0;
    for (auto& p : players_)
        standing += (!p.profile.bot && p.position <= 0) ? 1 : 0;
    return free > standing;
}

int64_t Table::stackOf(int playerId) const {
    int s = seatOf(playerId);
    return s < 0 ? 0 : seats_[s].stack;
}

// Positions count from 1, one above the index into seats_; 0 means standing or not in the room.
int Table::positionOf(int playerId) const {
    auto* p = findPlayer(playerId);
    return p ? p->position : 0;
}

void Table::broadcast(const std::string& frame) {
    for (auto& p : players_) {
        if (!p.profile.bot) host_.sendTo(p.profile.id, frame);
    }
}

int Table::playerStatus(const RoomPlayer& p) const {
    if (p.position <= 0) return 0;
    const Seat& s = seats_[p.position - 1];
    if (inHand_ && (!s.inHand || s.folded)) return 3;  // drawn dimmed: not playing this hand
    return 1;
}

void Table::writePlayer(JsonOut& out, const RoomPlayer& p) const {
    int64_t chips = 0, roundBet = 0;
    if (p.position > 0) {
        chips = seats_[p.position - 1].stack;
        roundBet = seats_[p.position - 1].roundBet;
    }
    // "15" would be the account name; a guest's name is its password, so the nickname goes there too.
    out.num("2", p.profile.id)
        .str("15", p.profile.nickname)
        .str("16", p.profile.nickname)
        .num("4", p.position)
        .num("10", chips)
        .num("22", roundBet)
        .num("17", p.profile.gender)
        .num("6", playerStatus(p));
}

std::string Table::playerObject(const RoomPlayer& p, int type) const {
    JsonOut out;
    out.beginObject().num("7", type);
    writePlayer(out, p);
    out.endObject();
    return out.text();
}

std::vector<int64_t> Table::potAmounts() const {
    return settledPots_;
}

// Limits standing humans to the allowed spectators plus the seats not held by a seated player.
// With two spectators allowed and three such seats, a fifth standing human is let in and a sixth
// refused. Someone already in the room passes, because join() replaces his entry.
bool Table::canJoin(int playerId) const {
    if (findPlayer(playerId)) return true;
    int standing = 0;
    for (auto& p : players_)
        standing += (!p.profile.bot && p.position <= 0) ? 1 : 0;
    return standing < std::max(0, settings_.maxSpectators) + kSeats - seatedCount();
}

bool Table::join(const PlayerProfile& profile) {
    if (stopped_ || profile.id <= 0) return false;
    if (!profile.bot && !canJoin(profile.id)) {
        host_.log("table " + std::to_string(settings_.zoneId) + "/" + std::to_string(settings_.roomId) +
                  ": player " + std::to_string(profile.id) + " refused, the room is full");
        return false;
    }
    // A second join of the same id first goes through a full leave, giving up the seat and folding
    // a live hand, so that players_ holds each id once.
    if (findPlayer(profile.id)) leave(profile.id);
    RoomPlayer rp;
    rp.profile = profile;
    players_.push_back(rp);
    host_.log("table " + std::to_string(settings_.zoneId) + "/" + std::to_string(settings_.roomId) +
              " join player " + std::to_string(profile.id));
    if (!profile.bot) {
        JsonOut out;
        out.beginObject().num("7", kInfo).num("5", inHand_ ? 1 : 0).num("36", street_);
        out.nums("11", potAmounts()).ints("28", board_).num("4", 0).num("6", 0);
        out.key("9").beginArray();
        for (auto& p : players_) {
            if (p.profile.id == profile.id) continue;
            out.beginObject();
            writePlayer(out, p);
            out.endObject();
        }
        out.endArray();
        // Seats go out counted from 1, so dealer index 3 is sent as 4, and 0 says there is no
        // dealer yet.
        out.num("32", dealer_ >= 0 ? dealer_ + 1 : 0)
            .num("33", settings_.sendTimeout)
            .num("34", settings_.recvTimeout)
            .endObject();
        host_.sendTo(profile.id, out.text());
    }
    sendJoin(players_.back());
    maybeScheduleHand();
    return true;
}

void Table::sendJoin(const RoomPlayer& player) {
    std::string joinFrame = playerObject(player, kJoin);
    for (auto& p : players_) {
        if (!p.profile.bot && p.profile.id != player.profile.id) host_.sendTo(p.profile.id, joinFrame);
    }
}

void Table::addBot(const PlayerProfile& profile, BotStyle style) {
    if (stopped_ || profile.id <= 0 || findPlayer(profile.id)) return;
    RoomPlayer rp;
    rp.profile = profile;
    rp.profile.bot = true;
    rp.style = style;
    players_.push_back(rp);
    // A bot comes in seated, so that its "join" already shows its seat and stack.
    if (!takeSeat(players_.back())) {
        // Nobody has been told of the bot yet, since sendJoin() comes after the seat, so removing
        // the entry is all the undoing needed.
        players_.pop_back();
        return;
    }
    sendJoin(players_.back());
    maybeScheduleHand();
}

void Table::leave(int playerId) {
    if (!findPlayer(playerId)) return;
    // Standing up comes before the erase because standUp() looks the player up in players_.
    // Passing true suppresses the stand-up frame, as the leave frame below tells the room enough.
    if (positionOf(playerId) > 0) standUp(playerId, true);
    players_.erase(std::remove_if(players_.begin(), players_.end(),
                                  [&](const RoomPlayer& p) { return p.profile.id == playerId; }),
                   players_.end());
    host_.log("table " + std::to_string(settings_.zoneId) + "/" + std::to_string(settings_.roomId) +
              " leave player " + std::to_string(playerId));
    if (stopped_) return;
    JsonOut out;
    out.beginObject().num("7", kLeave).num("2", playerId).endObject();
    broadcast(out.text());
}

void Table::onMessage(int playerId, const rapidjson::Value& msg) {
    if (stopped_ || !findPlayer(playerId)) return;
    int type = readType(msg);
    switch (type) {
        case kBet:
            onBet(playerId, msg);
            break;
        case kSitdown:
            sitDown(playerId);
            break;
        case kStandup:
            if (positionOf(playerId) > 0) standUp(playerId, false);
            break;
        case kPlayer:
            onPlayerInfo(playerId, msg);
            break;
        case kMsg:
            onChat(playerId, msg);
            break;
        case kReward:
            onReward(playerId);
            break;
        case kRecv:
        case kPing:
            break;
        default:
            host_.log("table: player " + std::to_string(playerId) + " sent unknown message type " +
                      std::to_string(type) + ", ignored");
            break;
    }
}

void Table::sendAlert(int playerId, const std::string& text) {
    JsonOut out;
    out.beginObject().num("7", kAlert).str("35", text).endObject();
    host_.sendTo(playerId, out.text());
}

// A player already seated gets no answer. A refusal is answered to him alone by takeSeat(), with
// position 0, while success goes to the whole room, himself included.
void Table::sitDown(int playerId) {
    RoomPlayer* p = findPlayer(playerId);
    if (!p || p->position > 0) return;
    if (!takeSeat(*p)) return;
    const Seat& s = seats_[p->position - 1];
    JsonOut out;
    out.beginObject()
        .num("7", kSitdown)
        .num("2", playerId)
        .num("4", p->position)
        .num("10", s.stack)
        .endObject();
    broadcast(out.text());
    maybeScheduleHand();
}

bool Table::takeSeat(RoomPlayer& p) {
    int playerId = p.profile.id;
    auto refuse = [&](const char* why) {
        host_.log("table: sitdown of player " + std::to_string(playerId) + " refused: " + why);
        if (p.profile.bot) return false;
        JsonOut out;
        out.beginObject().num("7", kSitdown).num("2", playerId).num("4", 0).endObject();
        host_.sendTo(playerId, out.text());
        return false;
    };
    int seat = -1;
    for (int i = 0; i < kSeats; ++i) {
        if (seats_[i].playerId == 0) {
            seat = i;
            break;
        }
    }
    if (seat < 0) return refuse("no free seat");
    int64_t account = p.profile.bot ? settings_.maxBuyIn : host_.accountChips(playerId);
    // The larger of the two limits counts: with a minimum score of 500 and a big blind of 20, an
    // account of 499 is refused. Bots have no account and are measured by the maximum buy-in,
    // which they then receive.
    if (account < std::max(settings_.minScore, settings_.bigBlind)) return refuse("not enough chips");
    // The claim comes before any chips move, so a player held at another table is refused without
    // a payment to undo. If the buy-in then fails, the claim must be given back or it would
    // outlive the attempt.
    if (!p.profile.bot && !host_.claimSeat(playerId)) return refuse("seated at another table");
    int64_t buyIn = std::min(account, settings_.maxBuyIn);
    // The stack leaves the account for the seat's escrow before the seat is taken.
    if (!p.profile.bot && !host_.buyIn(playerId, seat, buyIn)) {
        host_.releaseSeat(playerId);
        return refuse("buy-in refused");
    }
    Seat& s = seats_[seat];
    s = Seat{};
    s.playerId = playerId;
    s.bot = p.profile.bot;
    s.style = p.style;
    s.stack = buyIn;
    s.escrowOpen = !p.profile.bot;
    p.position = seat + 1;
    return true;
}

// Has two courses. In a live hand the seat turns into a folded ghost that keeps its bets until the
// result; otherwise it is paid out and cleared at once. The position drops to 0 in both, so the
// player counts as standing before any frame goes out.
void Table::standUp(int playerId, bool leaving) {
    RoomPlayer* p = findPlayer(playerId);
    int seat = seatOf(playerId);
    if (!p || seat < 0) return;
    Seat& s = seats_[seat];
    p->position = 0;
    bool inPlay = inHand_ && !handSettled_ && s.inHand;
    if (inPlay) {
        // The chips in the pot stay there, in the seat's escrow, until the hand's result; the rest of the
        // stack goes back to the account now, and the claim ends, so he may sit again at once.
        s.ghost = true;
        // One who folded earlier has nothing more to give up, so he is not counted as running away
        // and no second fold is sent.
        if (!s.folded) {
            if (!s.bot) host_.ranAway(playerId);
            s.folded = true;
            sendBeted(seat, kFold);
        }
        if (!s.bot) {
            // With 700 behind and 300 in the pot, 700 is paid now and the escrow stays open for
            // the rest. Adding it to cashedOut and emptying the stack keeps the closing payment
            // from including it again.
            if (s.stack > 0) host_.cashOut(playerId, seat, s.stack, false);
            s.cashedOut += s.stack;
            s.stack = 0;
            host_.releaseSeat(playerId);
        }
    } else {
        // Between hands, or after the results: the hand's chips were settled already.
        if (!s.bot) host_.releaseSeat(playerId);
        // Needs the seat's player id and stack, so it must run before the seat is reset.
        closeEscrow(s, seat);
        s = Seat{};
    }
    if (!stopped_ && !leaving) {
        JsonOut out;
        out.beginObject().num("7", kStandup).num("2", playerId).endObject();
        broadcast(out.text());
    }
    // The hand moves on only after the room has heard of the departure. It ends at once if no more
    // than one player remains, passes the turn if it was his, and otherwise leaves the current
    // player's timers alone.
    if (inPlay) {
        if (remainingCount() <= 1) {
            cancelTurnTimers();
            returnUncalled();
            showdown(false);
        } else if (toAct_ == seat) {
            cancelTurnTimers();
            afterAction();
        }
    }
}

void Table::onPlayerInfo(int playerId, const rapidjson::Value& msg) {
    int target = static_cast<int>(readInt(msg, "2"));
    const RoomPlayer* p = findPlayer(target);
    if (!p) return;
    int64_t chips = p->position > 0 ? seats_[p->position - 1].stack : 0;
    // Only a standing player asking about himself sees his account balance; for anybody else who
    // is standing the figure stays 0.
    if (p->position <= 0 && target == playerId) chips = host_.accountChips(playerId);
    PlayerFigures f = p->profile.bot ? p->profile.figures : host_.figures(target);
    JsonOut out;
    out.beginObject()
        .num("7", kPlayer)
        .num("2", target)
        .str("16", p->profile.nickname)
        .str("3", p->profile.avatar)
        .num("17", p->profile.gender)
        .num("10", chips)
        .num("38", f.level)
        .str("39", f.levelName)
        .num("40", f.won)
        .num("41", f.ranAway)
        .num("42", f.played)
        .endObject();
    host_.sendTo(playerId, out.text());
}

void Table::onChat(int playerId, const rapidjson::Value& msg) {
    int64_t type = readInt(msg, "100");
    int64_t content = readInt(msg, "103");
    bool ok = (type == 0 && content >= 1 && content <= kQuickPhrases) ||
              (type == 1 && content <= -1 && content >= -kEmoticons);
    if (!ok) {
        host_.log("table: chat of player " + std::to_string(playerId) + " with type " + std::to_string(type) +
                  " content " + std::to_string(content) + " ignored");
        return;
    }
    // Each message goes out to everyone in the room: a burst, then one a period per player.
    RoomPlayer* p = findPlayer(playerId);
    double now = host_.now();
    double burst = std::max(1, settings_.chatBurst);
    // A negative chatAt marks a player who has not chatted yet and starts with the full allowance.
    // With a burst of 3 and a period of 2 seconds, three messages pass at once and a fourth is
    // dropped; a second later he has half a token, and after two seconds one more message passes.
    if (p->chatAt < 0) p->chatTokens = burst;
    if (p->chatAt >= 0 && settings_.chatSeconds > 0)
        p->chatTokens = std::min(burst, p->chatTokens + (now - p->chatAt) / settings_.chatSeconds);
    // Moves on even when the message is dropped, as the time up to now has already been credited
    // to chatTokens; leaving it would credit the same time twice.
    p->chatAt = now;
    if (p->chatTokens < 1) {
        // Only the first of a run of dropped messages is logged, so flooding the chat does not
        // flood the log. The next message let through resets this.
        if (!p->chatDropped) {
            host_.log("table: chat of player " + std::to_string(playerId) + " over the limit, dropped");
        }
        p->chatDropped = true;
        return;
    }
    p->chatTokens -= 1;
    p->chatDropped = false;
    JsonOut out;
    // The sender is the connection's player, whatever the frame claims.
    out.beginObject().num("7", kMsg).num("100", type).num("101", playerId).num("102", -1).num("103", content);
    out.endObject();
    broadcast(out.text());
}

void Table::onReward(int playerId) {
    int seat = seatOf(playerId);
    if (seat < 0 || seats_[seat].stack < kTip) {
        host_.log("table: tip of player " + std::to_string(playerId) + " refused");
        return;
    }
    Seat& s = seats_[seat];
    s.stack -= kTip;
    // With 1000 at the start and a tip of 10, both figures become 990 and the hand still shows a
    // result of zero.
    if (inHand_ && s.inHand) s.handStartStack -= kTip;  // the tip is not a result of the hand
    if (!s.bot) host_.tip(playerId, seat, kTip);
    JsonOut out;
    out.beginObject().num("7", kReward).num("2", playerId).num("10", s.stack).num("14", kTip).endObject();
    broadcast(out.text());
}

}  // namespace devserver
