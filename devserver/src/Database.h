#pragma once
// The dev server's durable state in one SQLite file: accounts, bindings, sessions, codes, rooms,
// orders, score history, daily gifts and the chips set aside for table seats (escrows). Every call
// takes the connection's lock, so the lobby's thread and the tables' thread may share one object;
// a call that writes more than one row is one transaction.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace devserver {

struct UserRow {
    int id = 0;
    int type = 0;
    std::string name;
    std::string realName;
    std::string passwordHash;
    int64_t score = 0;
    int gender = 0;
    std::string avatar;
    int64_t count1 = 0, count2 = 0, count3 = 0;
    int64_t tickets = 0;
    int64_t lastGiftDay = -1;
    int giftStreak = 0;
};

struct ScoreRow {
    int64_t time = 0;
    std::string name;
    int64_t value = 0;
};

struct RankRow {
    int userId = 0;
    std::string nickname;
    std::string avatar;
    int64_t score = 0;
};

struct RoomRow {
    int id = 0;
    int zoneId = 0;
    int owner = 0;
    int64_t created = 0;
};

struct OrderRow {
    std::string orderNum;
    int userId = 0;
    int productId = 0;
    int64_t quantity = 0;
    std::string productType;
    bool paid = false;
};

class Database {
  public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating when needed) the file; ":memory:" works too.
    bool open(const std::string& path);
    const std::string& lastError() const { return error_; }

    // Accounts. `passwordHash` is a libsodium password hash string or empty (no password login).
    int createUser(int type, const std::string& name, const std::string& passwordHash,
                   const std::string& realName, int64_t score);
    std::optional<UserRow> user(int id);
    std::optional<UserRow> userByName(const std::string& name);
    bool nameTaken(const std::string& name);
    bool setGender(int id, int gender);
    // The nickname and its comparison key (Nickname::key).
    bool setRealName(int id, const std::string& realName);
    // True when another account's nickname has the key.
    bool nicknameTaken(const std::string& key, int exceptUser);
    bool setPasswordHash(int id, const std::string& hash);
    bool setAvatar(int id, const std::string& avatar);
    // Feature switches stored for one account, as the texts given ("true", "12", "abc").
    void setPrefer(int id, const std::string& name, const std::string& value);
    std::vector<std::pair<std::string, std::string>> prefers(int id);
    int preferCount(int id);
    // Adds to the chips and returns the new amount. A change that would leave the account below zero is
    // refused (logged) and changes nothing.
    int64_t addScore(int id, int64_t delta);
    // The same, with a row of the score history named `name` (gifts, purchases, rewards, tips); refused
    // like addScore when short, and then without a row. Such rows are not hands: the day and week ranks
    // leave them out.
    int64_t addScoreNoted(int id, int64_t delta, const std::string& name);
    // A score-history row and the game counts (and the chips, refused like addScore when short).
    void recordHand(int id, const std::string& zoneName, int64_t delta, bool played, bool won);

    // Escrows: the chips of a table seat, set aside from the account while the player sits. Every chip is
    // in exactly one account or one escrow; the moves below keep the sum, and one that would take a row
    // below zero is refused (logged, false) and changes nothing.
    //
    // Account -> the seat's escrow (a buy-in or a top-up), one transaction.
    bool moveToEscrow(int userId, const std::string& tableKey, int seat, int64_t amount);
    // The seat's escrow -> the account; `release` ends the escrow, which must then be empty.
    bool moveFromEscrow(int userId, const std::string& tableKey, int seat, int64_t amount, bool release);
    // Chips that leave the game from an escrow (a tip to the dealer).
    bool takeFromEscrow(int userId, const std::string& tableKey, int seat, int64_t amount);
    struct SeatResult {
        int seat = 0;
        int userId = 0;
        int64_t amount = 0;  // the seat's chips after the hand
        int64_t delta = 0;   // the hand's result of the player, for the history
        bool won = false;
    };
    // A hand's result in one transaction: the seats' escrows take their new amounts, which must add up to
    // what they held and what the house's bots lost to them (`fromHouse`; the pot only moves chips between
    // seats), and each player gets a history row and his counts. Refused as a whole (logged, false) when the
    // sums differ or a row is missing or would go below 0.
    bool settleHand(const std::string& tableKey, const std::string& zoneName, const std::vector<SeatResult>& rows,
                    int64_t fromHouse = 0);
    int64_t escrowOf(int userId);
    int64_t escrowOfSeat(const std::string& tableKey, int seat);
    // Sums over every account and every escrow (tests and audits).
    int64_t totalScore();
    int64_t totalEscrow();
    // Escrows left by a process that stopped without standing its players up go back to the accounts.
    int recoverEscrows();
    // The tables' lease: a process that runs tables takes it at start, with a number one higher than the last
    // holder's, and from then on every escrow move checks that the number is still the newest, so a process
    // that another has replaced on the same database can move no chip. 0 until taken (no check).
    int64_t takeTableLease();
    int64_t tableLease() const { return lease_; }
    void addTickets(int id, int64_t n);
    // A history row only, for chips that moved elsewhere (a tip from a seat's escrow); not a hand.
    void noteScore(int id, int64_t value, const std::string& name);
    // Tickets with a history row of value 0 that names them.
    void addTicketsNoted(int id, int64_t n, const std::string& name);

    // Match entries: one per player and match; false when the player had entered already.
    bool enterMatch(int matchId, int userId, int64_t now);
    bool matchEntered(int matchId, int userId);
    int matchEntrants(int matchId);
    void addRunAway(int id);

    // Bindings of login types (8 WeChat, 9 mobile number) to accounts.
    int bindOwner(int type, const std::string& openid);
    bool addBind(int type, const std::string& openid, int userId);
    std::vector<std::pair<int, std::string>> binds(int userId);

    // Sessions: the cookie value and the table token are stored only as hashes.
    void createSession(const std::string& sidHash, const std::string& tokenHash, int userId, int64_t expires);
    int sessionUser(const std::string& sidHash, int64_t now);
    int tokenUser(const std::string& tokenHash, int64_t now);
    // A further table token of the session. Earlier ones keep opening tables (a client may have dropped the
    // reply that carried the newest one) until the session ends; only the newest kTokensPerSession are kept.
    void addSessionToken(const std::string& sidHash, const std::string& tokenHash);
    static constexpr int kTokensPerSession = 4;
    void deleteSession(const std::string& sidHash);
    // Ends expired sessions (and their tokens).
    int purgeSessions(int64_t now);
    // Keeps the newest `keep` sessions of the account, ending the older ones.
    void capSessions(int userId, int keep);
    int sessionCount(int userId);
    int64_t sessionRows();

    // Text-message codes, stored as hashes. A new code keeps the number's count of wrong tries while the
    // hour that count belongs to runs, so that resending does not buy further guesses.
    void storeCode(const std::string& mobile, const std::string& codeHash, int64_t expires, int64_t now);
    enum CodeCheck { kCodeOk = 0, kCodeWrong = 1, kCodeNone = 2, kCodeLocked = 3 };
    // kCodeOk uses the code up; `maxTries` wrong tries within the hour lock the number (kCodeLocked),
    // with the seconds until it is free again in `lockedFor`.
    CodeCheck checkCode(const std::string& mobile, const std::string& codeHash, int64_t now, int maxTries,
                        int64_t* lockedFor = nullptr);

    int createRoom(int zoneId, int owner, int64_t now);
    std::optional<RoomRow> room(int id);
    // Rooms created since the time, newest first, at most `limit`.
    std::vector<RoomRow> rooms(int64_t since, int limit);
    int roomCountOf(int owner);
    // Rooms of the owner created since the time.
    int roomCountSince(int owner, int64_t since);

    bool createOrder(const OrderRow& order, int64_t now);
    std::optional<OrderRow> order(const std::string& orderNum);
    // True only for the call that turns the order from open to paid.
    bool markPaid(const std::string& orderNum);

    int64_t scoreCount(int userId);
    std::vector<ScoreRow> scores(int userId, int64_t offset, int64_t limit);
    std::vector<RankRow> rankTotal(int limit);
    std::vector<RankRow> rankSince(int64_t since, int limit);

    void setGift(int userId, int64_t day, int streak);
    // Marks an activity as started or rewarded for the day; false when it already was.
    bool activityStart(int userId, int activityId, int64_t day);
    bool activityStarted(int userId, int activityId, int64_t day);
    bool activityReward(int userId, int activityId, int64_t day);
    bool activityRewarded(int userId, int activityId, int64_t day);

  private:
    bool exec(const char* sql);
    bool changedOne();
    // False (logged) when another process has taken the tables' lease since this one did.
    bool leaseHeld(const char* what);
    sqlite3* db_ = nullptr;
    int64_t lease_ = 0;
    std::recursive_mutex mutex_;
    std::string error_;
};

}  // namespace devserver
