/*
 * Keeps accounts, sessions, text-message codes, orders, history and table chips in one SQLite
 * file. open() creates or upgrades the schema and comes first; after it, methods run a Stmt under
 * a recursive mutex, so they can call one another on the shared connection. Chips move between
 * users.score and escrows inside transactions, and moves at the tables first check the lease drawn
 * by takeTableLease. Conditions inside the SQL, followed by a look at the number of changed rows,
 * decide whether a change was allowed. SQLite does not nest BEGIN, so methods that open a
 * transaction must not call each other.
 */
#include "Database.h"

#include <sqlite3.h>

#include <algorithm>

#include "Log.h"
#include "Nickname.h"

namespace devserver {
namespace {

// A prepared statement with positional binding; every value goes through a parameter, never into SQL text.
class Stmt {
  public:
    // Compiles the SQL at once, so the tables and columns it names must already exist. On failure
    // stmt_ stays null, which step() and run() report as false.
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Stmt() { sqlite3_finalize(stmt_); }
    // Parameters count from 1 and fill in call order, so binds must follow the question marks from
    // left to right. A value used twice in the SQL is bound twice, as delta is in addScore.
    Stmt& bind(int64_t v) {
        sqlite3_bind_int64(stmt_, ++index_, v);
        return *this;
    }
    Stmt& bind(const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary string may be gone
        // before the statement runs.
        sqlite3_bind_text(stmt_, ++index_, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while there is a row to read. The end of the rows and an error both give false, so a
    // failed read looks like an empty result.
    bool step() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
    // For writes: one step carries out the whole statement. True means it ran without an error
    // such as a broken constraint, not that it changed a row; callers that need to know look at
    // the change count as well.
    bool run() {
        if (!stmt_) return false;
        int rc = sqlite3_step(stmt_);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    // Columns count from 0, unlike the parameters. A NULL reads as 0 here and as an empty string
    // in s().
    int64_t i(int col) { return sqlite3_column_int64(stmt_, col); }
    std::string s(int col) {
        auto* t = sqlite3_column_text(stmt_, col);
        // The length comes from SQLite instead of a search for the closing zero, so text with zero
        // bytes inside survives.
        return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt_, col))
                 : std::string();
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int index_ = 0;
};

// Runs at each open, so the statements must bear repeating. IF NOT EXISTS leaves an existing table
// as it is: a column added here reaches new files only, and older ones need an entry in
// kAddedColumns too. The sessions_gone trigger removes a session's tokens whenever its row is
// deleted. The key of escrows allows one holder per seat.
const char* kSchema = R"(
PRAGMA journal_mode=WAL;
PRAGMA synchronous=NORMAL;
CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER NOT NULL,
  name TEXT NOT NULL UNIQUE, real_name TEXT NOT NULL, pw_hash TEXT NOT NULL, score INTEGER NOT NULL,
  gender INTEGER NOT NULL DEFAULT 0, avatar TEXT NOT NULL DEFAULT '', count1 INTEGER NOT NULL DEFAULT 0,
  count2 INTEGER NOT NULL DEFAULT 0, count3 INTEGER NOT NULL DEFAULT 0, tickets INTEGER NOT NULL DEFAULT 0,
  last_gift_day INTEGER NOT NULL DEFAULT -1, gift_streak INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS binds(type INTEGER NOT NULL, openid TEXT NOT NULL, user_id INTEGER NOT NULL,
  PRIMARY KEY(type, openid));
CREATE TABLE IF NOT EXISTS sessions(sid_hash TEXT PRIMARY KEY, token_hash TEXT NOT NULL, user_id INTEGER NOT NULL,
  expires INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_token ON sessions(token_hash);
CREATE TABLE IF NOT EXISTS session_tokens(token_hash TEXT PRIMARY KEY, sid_hash TEXT NOT NULL,
  seq INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS session_tokens_sid ON session_tokens(sid_hash, seq);
CREATE INDEX IF NOT EXISTS sessions_user ON sessions(user_id);
CREATE INDEX IF NOT EXISTS sessions_expires ON sessions(expires);
CREATE TRIGGER IF NOT EXISTS sessions_gone AFTER DELETE ON sessions BEGIN
  DELETE FROM session_tokens WHERE sid_hash=old.sid_hash; END;
CREATE TABLE IF NOT EXISTS sms_codes(mobile TEXT PRIMARY KEY, code_hash TEXT NOT NULL, expires INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sms_tries(mobile TEXT PRIMARY KEY, wrong INTEGER NOT NULL, since INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS prefers(user_id INTEGER NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL,
  PRIMARY KEY(user_id, name));
CREATE TABLE IF NOT EXISTS rooms(id INTEGER PRIMARY KEY AUTOINCREMENT, zone_id INTEGER NOT NULL,
  owner INTEGER NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS orders(order_num TEXT PRIMARY KEY, user_id INTEGER NOT NULL, product_id INTEGER NOT NULL,
  quantity INTEGER NOT NULL, product_type TEXT NOT NULL, paid INTEGER NOT NULL DEFAULT 0, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS scores(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,
  time INTEGER NOT NULL, name TEXT NOT NULL, value INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS scores_user ON scores(user_id, id);
CREATE TABLE IF NOT EXISTS escrows(table_key TEXT NOT NULL, seat INTEGER NOT NULL, user_id INTEGER NOT NULL,
  amount INTEGER NOT NULL CHECK(amount >= 0), PRIMARY KEY(table_key, seat));
CREATE INDEX IF NOT EXISTS escrows_user ON escrows(user_id);
CREATE TABLE IF NOT EXISTS table_leases(name TEXT PRIMARY KEY, holder INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS activity_log(user_id INTEGER NOT NULL, activity_id INTEGER NOT NULL,
  day INTEGER NOT NULL, started INTEGER NOT NULL DEFAULT 0, rewarded INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(user_id, activity_id, day));
CREATE TABLE IF NOT EXISTS match_entries(match_id INTEGER NOT NULL, user_id INTEGER NOT NULL,
  entered INTEGER NOT NULL, PRIMARY KEY(match_id, user_id));
)";

// Columns added after the first files were made; adding one that is there already fails harmlessly.
// scores.kind: 0 a hand's result (what the day and week ranks add up), 1 any other change of chips.
const char* const kAddedColumns[] = {
    "ALTER TABLE scores ADD COLUMN kind INTEGER NOT NULL DEFAULT 0",
};

// Reads by position, so the numbers must match the column order of kUserCols; a new column goes at
// the end of both.
UserRow readUser(Stmt& q) {
    UserRow u;
    u.id = static_cast<int>(q.i(0));
    u.type = static_cast<int>(q.i(1));
    u.name = q.s(2);
    u.realName = q.s(3);
    u.passwordHash = q.s(4);
    u.score = q.i(5);
    u.gender = static_cast<int>(q.i(6));
    u.avatar = q.s(7);
    u.count1 = q.i(8);
    u.count2 = q.i(9);
    u.count3 = q.i(10);
    u.tickets = q.i(11);
    u.lastGiftDay = q.i(12);
    u.giftStreak = static_cast<int>(q.i(13));
    return u;
}

// Ends in a space so that a WHERE clause can be appended directly.
const char* kUserCols =
    "SELECT id, type, name, real_name, pw_hash, score, gender, avatar, count1, count2, count3, tickets, "
    "last_gift_day, gift_streak FROM users ";

}  // namespace

// Closing needs all statements finalized first; each Stmt is a local of a method, so none outlives
// its call.
Database::~Database() {
    if (db_) sqlite3_close(db_);
}

// Runs one or more statements without parameters and keeps the message of a failure in error_.
// SQLite allocates that message, so it is copied and then released with sqlite3_free.
bool Database::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        error_ = err ? err : "sqlite error";
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Brings a file of any age up to the present schema: tables, added columns, nickname keys, then
// the index on those keys. Running it again on a finished file changes nothing in the tables.
bool Database::open(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        error_ = db_ ? sqlite3_errmsg(db_) : "cannot open database";
        return false;
    }
    // Waits up to two seconds for a lock held by another connection before a statement fails. It
    // is set before the schema runs, since that may already have to wait.
    sqlite3_busy_timeout(db_, 2000);
    if (!exec(kSchema)) return false;
    for (const char* sql : kAddedColumns)
        sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    // Files from before nicknames were compared get the comparison key.
    bool hasKey = false;
    {
        // The block finalizes this statement before ALTER TABLE touches the table it looks at.
        Stmt q(db_, "PRAGMA table_info(users)");
        while (q.step())
            hasKey |= q.s(1) == "nick_key";
    }
    if (!hasKey && !exec("ALTER TABLE users ADD COLUMN nick_key TEXT")) return false;
    // The rows are collected first and updated afterwards, so the scan does not run over a table
    // that is changing under it.
    std::vector<std::pair<int64_t, std::string>> missing;
    {
        Stmt q(db_, "SELECT id, real_name FROM users WHERE nick_key IS NULL");
        while (q.step())
            missing.emplace_back(q.i(0), q.s(1));
    }
    // One transaction spares a commit per user. If the process stops halfway, the keys are still
    // NULL and the next open picks the same rows up again.
    exec("BEGIN");
    for (auto& [id, name] : missing) {
        Stmt q(db_, "UPDATE users SET nick_key=? WHERE id=?");
        q.bind(Nickname::key(name)).bind(id).run();
    }
    exec("COMMIT");
    // This index cannot stand in kSchema, because an older file gets the nick_key column only
    // above. It is not unique, so finding a nickname already in use is left to nicknameTaken.
    return exec("CREATE INDEX IF NOT EXISTS users_nick_key ON users(nick_key)");
}

// Returns the new id, or 0 when the insert fails, for instance because the name is taken (name is
// UNIQUE). Ids start at 1, which leaves 0 free for failure. The comparison key is stored with the
// nickname, as setRealName does too, so the two stay in step.
int Database::createUser(int type, const std::string& name, const std::string& passwordHash,
                         const std::string& realName, int64_t score) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "INSERT INTO users(type, name, real_name, pw_hash, score, nick_key) VALUES(?,?,?,?,?,?)");
    if (!q.bind(type).bind(name).bind(realName).bind(passwordHash).bind(score).bind(Nickname::key(realName)).run())
        return 0;
    // The last row id belongs to the connection, so the lock has to be held from the insert up to
    // here.
    return static_cast<int>(sqlite3_last_insert_rowid(db_));
}

std::optional<UserRow> Database::user(int id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, (std::string(kUserCols) + "WHERE id=?").c_str());
    q.bind(id);
    if (!q.step()) return std::nullopt;
    return readUser(q);
}

std::optional<UserRow> Database::userByName(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, (std::string(kUserCols) + "WHERE name=?").c_str());
    q.bind(name);
    if (!q.step()) return std::nullopt;
    return readUser(q);
}

bool Database::nameTaken(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Locks the mutex a second time inside userByName, which works because it is recursive.
    return userByName(name).has_value();
}

bool Database::setGender(int id, int gender) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "UPDATE users SET gender=? WHERE id=?");
    // Two conditions: the statement ran, and a row with this id existed. SQLite counts matched
    // rows, so setting the value a user already has still returns true.
    return q.bind(gender).bind(id).run() && sqlite3_changes(db_) == 1;
}

bool Database::setRealName(int id, const std::string& realName) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "UPDATE users SET real_name=?, nick_key=? WHERE id=?");
    return q.bind(realName).bind(Nickname::key(realName)).bind(id).run() && sqlite3_changes(db_) == 1;
}

// Expects a key made by Nickname::key, the form the column stores. The user in exceptUser is left
// out, so players do not collide with their own nickname; 0 leaves nobody out, since ids start at
// 1.
bool Database::nicknameTaken(const std::string& key, int exceptUser) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT 1 FROM users WHERE nick_key=? AND id<>? LIMIT 1");
    q.bind(key).bind(exceptUser);
    return q.step();
}

bool Database::setPasswordHash(int id, const std::string& hash) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "UPDATE users SET pw_hash=? WHERE id=?");
    return q.bind(hash).bind(id).run() && sqlite3_changes(db_) == 1;
}

bool Database::setAvatar(int id, const std::string& avatar) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "UPDATE users SET avatar=? WHERE id=?");
    return q.bind(avatar).bind(id).run() && sqlite3_changes(db_) == 1;
}

void Database::setPrefer(int id, const std::string& name, const std::string& value) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The key is (user_id, name), so a second value under the same name replaces the first and
    // preferCount does not grow.
    Stmt q(db_, "INSERT OR REPLACE INTO prefers(user_id, name, value) VALUES(?,?,?)");
    q.bind(id).bind(name).bind(value).run();
}

std::vector<std::pair<std::string, std::string>> Database::prefers(int id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::pair<std::string, std::string>> out;
    Stmt q(db_, "SELECT name, value FROM prefers WHERE user_id=? ORDER BY name");
    q.bind(id);
    while (q.step())
        out.emplace_back(q.s(0), q.s(1));
    return out;
}

// Speaks of the most recent write on the connection, so it has to follow that write directly and
// under the same lock.
bool Database::changedOne() {
    return sqlite3_changes(db_) == 1;
}

int Database::preferCount(int id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT COUNT(*) FROM prefers WHERE user_id=?");
    q.bind(id);
    return q.step() ? static_cast<int>(q.i(0)) : 0;
}

// The test for enough chips is part of the UPDATE, so check and change cannot come apart and the
// balance does not fall below zero: with 100 chips, a delta of -150 matches no row. The result is
// the balance afterwards; a refused change returns the old balance, a missing user 0.
int64_t Database::addScore(int id, int64_t delta) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "UPDATE users SET score=score+? WHERE id=? AND score+?>=0");
    if (!q.bind(delta).bind(id).bind(delta).run() || !changedOne()) {
        Log::line("database: change of " + std::to_string(delta) + " chips of user " + std::to_string(id) +
                  " refused (account short or missing)");
    }
    auto u = user(id);
    return u ? u->score : 0;
}

// Like addScore, with a history row committed in the same transaction. The row has kind 1, so it
// shows in scores() but stays out of rankSince. A refused change is rolled back and leaves no row.
int64_t Database::addScoreNoted(int id, int64_t delta, const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    exec("BEGIN");
    Stmt q(db_, "UPDATE users SET score=score+? WHERE id=? AND score+?>=0");
    if (!q.bind(delta).bind(id).bind(delta).run() || !changedOne()) {
        exec("ROLLBACK");
        Log::line("database: change of " + std::to_string(delta) + " chips of user " + std::to_string(id) +
                  " (" + name + ") refused (account short or missing)");
    } else {
        Stmt row(db_,
                 "INSERT INTO scores(user_id, time, name, value, kind) VALUES(?, strftime('%s','now'), ?, ?, 1)");
        row.bind(id).bind(name).bind(delta).run();
        exec("COMMIT");
    }
    auto u = user(id);
    return u ? u->score : 0;
}

// Writes the history row alone; the account is not touched, so the chips must be booked elsewhere.
void Database::noteScore(int id, int64_t value, const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "INSERT INTO scores(user_id, time, name, value, kind) VALUES(?, strftime('%s','now'), ?, ?, 1)");
    q.bind(id).bind(name).bind(value).run();
}

void Database::addTicketsNoted(int id, int64_t n, const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    exec("BEGIN");
    // addTickets opens no transaction of its own, so it can run inside this one. The history row
    // below has value 0 because that column counts chips, and its name alone tells of the tickets.
    addTickets(id, n);
    {
        Stmt q(db_,
               "INSERT INTO scores(user_id, time, name, value, kind) VALUES(?, strftime('%s','now'), ?, 0, 1)");
        q.bind(id).bind(name).run();
    }
    exec("COMMIT");
}

// True only for the call that makes the entry. A second one meets the primary key, is ignored and
// changes no row, so it returns false.
bool Database::enterMatch(int matchId, int userId, int64_t now) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "INSERT OR IGNORE INTO match_entries(match_id, user_id, entered) VALUES(?,?,?)");
    return q.bind(matchId).bind(userId).bind(now).run() && sqlite3_changes(db_) == 1;
}

bool Database::matchEntered(int matchId, int userId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT 1 FROM match_entries WHERE match_id=? AND user_id=?");
    q.bind(matchId).bind(userId);
    return q.step();
}

int Database::matchEntrants(int matchId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT COUNT(*) FROM match_entries WHERE match_id=?");
    q.bind(matchId);
    return q.step() ? static_cast<int>(q.i(0)) : 0;
}

bool Database::activityRewarded(int userId, int activityId, int64_t day) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT rewarded FROM activity_log WHERE user_id=? AND activity_id=? AND day=?");
    q.bind(userId).bind(activityId).bind(day);
    // No row for that day means nothing was rewarded yet.
    return q.step() && q.i(0) != 0;
}

// Books a hand directly on the account, without an escrow. count1 counts hands won and count3
// hands played. A loss larger than the account drops the whole result, counters and history
// included.
void Database::recordHand(int id, const std::string& zoneName, int64_t delta, bool played, bool won) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    exec("BEGIN");
    {
        Stmt q(db_, "UPDATE users SET score=score+?, count1=count1+?, count3=count3+? WHERE id=? AND score+?>=0");
        q.bind(delta).bind(won ? 1 : 0).bind(played ? 1 : 0).bind(id).bind(delta).run();
        if (!changedOne()) {
            exec("ROLLBACK");
            Log::line("database: hand result " + std::to_string(delta) + " of user " + std::to_string(id) +
                      " refused (account short or missing)");
            return;
        }
    }
    if (played) {
        // Names no kind, so the row gets the default 0 and counts in rankSince.
        Stmt q(db_, "INSERT INTO scores(user_id, time, name, value) VALUES(?, strftime('%s','now'), ?, ?)");
        q.bind(id).bind(zoneName).bind(delta).run();
    }
    exec("COMMIT");
}

void Database::addTickets(int id, int64_t n) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "UPDATE users SET tickets=tickets+? WHERE id=?");
    q.bind(n).bind(id).run();
}

void Database::addRunAway(int id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "UPDATE users SET count2=count2+1 WHERE id=?");
    q.bind(id).run();
}

// Returns 0 when nobody has bound this openid, which no user id can be.
int Database::bindOwner(int type, const std::string& openid) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT user_id FROM binds WHERE type=? AND openid=?");
    q.bind(type).bind(openid);
    return q.step() ? static_cast<int>(q.i(0)) : 0;
}

// A pair that is already bound keeps its first owner and the call still returns true; bindOwner
// tells who holds it.
bool Database::addBind(int type, const std::string& openid, int userId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "INSERT OR IGNORE INTO binds(type, openid, user_id) VALUES(?,?,?)");
    return q.bind(type).bind(openid).bind(userId).run();
}

std::vector<std::pair<int, std::string>> Database::binds(int userId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::pair<int, std::string>> out;
    Stmt q(db_, "SELECT type, openid FROM binds WHERE user_id=? ORDER BY type");
    q.bind(userId);
    while (q.step())
        out.emplace_back(static_cast<int>(q.i(0)), q.s(1));
    return out;
}

void Database::createSession(const std::string& sidHash, const std::string& tokenHash, int userId,
                             int64_t expires) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "INSERT OR REPLACE INTO sessions(sid_hash, token_hash, user_id, expires) VALUES(?,?,?,?)");
    q.bind(sidHash).bind(tokenHash).bind(userId).bind(expires).run();
    // Has to come after the insert, because it updates the sessions row just written. It also
    // enters the first token in session_tokens.
    addSessionToken(sidHash, tokenHash);
}

// A session is over in the second its expires names: with expires 1000 it is valid at 999 and not
// at 1000. purgeSessions draws the line at the same place. Returns 0 for an unknown or expired
// session.
int Database::sessionUser(const std::string& sidHash, int64_t now) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT user_id FROM sessions WHERE sid_hash=? AND expires>?");
    q.bind(sidHash).bind(now);
    return q.step() ? static_cast<int>(q.i(0)) : 0;
}

// Looks in session_tokens first and then at the token kept in the sessions row itself, which also
// finds a session that has no entry in session_tokens. Both halves check the expiry, so hash and
// time are bound twice.
int Database::tokenUser(const std::string& tokenHash, int64_t now) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_,
           "SELECT s.user_id FROM session_tokens t JOIN sessions s ON s.sid_hash=t.sid_hash "
           "WHERE t.token_hash=? AND s.expires>? "
           "UNION ALL SELECT user_id FROM sessions WHERE token_hash=? AND expires>? LIMIT 1");
    q.bind(tokenHash).bind(now).bind(tokenHash).bind(now);
    return q.step() ? static_cast<int>(q.i(0)) : 0;
}

// Makes the token the session's newest and keeps the last kTokensPerSession ones usable. seq
// counts up within one session and gives the order: if the limit were 3, adding number 5 would
// leave 3, 4 and 5.
void Database::addSessionToken(const std::string& sidHash, const std::string& tokenHash) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    {
        Stmt q(db_, "UPDATE sessions SET token_hash=? WHERE sid_hash=?");
        q.bind(tokenHash).bind(sidHash).run();
    }
    {
        Stmt q(db_,
               "INSERT OR REPLACE INTO session_tokens(token_hash, sid_hash, seq) VALUES(?,?,"
               "(SELECT COALESCE(MAX(seq), 0) + 1 FROM session_tokens WHERE sid_hash=?))");
        q.bind(tokenHash).bind(sidHash).bind(sidHash).run();
    }
    // The most recent tokens of the session stay valid; older ones are dropped.
    Stmt q(db_,
           "DELETE FROM session_tokens WHERE sid_hash=? AND seq NOT IN "
           "(SELECT seq FROM session_tokens WHERE sid_hash=? ORDER BY seq DESC LIMIT ?)");
    q.bind(sidHash).bind(sidHash).bind(kTokensPerSession).run();
}

void Database::deleteSession(const std::string& sidHash) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    {
        // The tokens go first here by an explicit delete; purgeSessions and capSessions leave that
        // to the sessions_gone trigger.
        Stmt q(db_, "DELETE FROM session_tokens WHERE sid_hash=?");
        q.bind(sidHash).run();
    }
    Stmt q(db_, "DELETE FROM sessions WHERE sid_hash=?");
    q.bind(sidHash).run();
}

int Database::purgeSessions(int64_t now) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "DELETE FROM sessions WHERE expires<=?");
    q.bind(now).run();
    // Counts sessions only, since sqlite3_changes leaves out rows deleted by a trigger.
    return sqlite3_changes(db_);
}

// Keeps the newest sessions of a user, taking a higher rowid as newer: with rowids 3, 7 and 9 and
// keep 2, row 3 goes. A keep of 0 ends them all.
void Database::capSessions(int userId, int keep) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_,
           "DELETE FROM sessions WHERE user_id=? AND rowid NOT IN "
           "(SELECT rowid FROM sessions WHERE user_id=? ORDER BY rowid DESC LIMIT ?)");
    q.bind(userId).bind(userId).bind(keep).run();
}

int Database::sessionCount(int userId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT COUNT(*) FROM sessions WHERE user_id=?");
    q.bind(userId);
    return q.step() ? static_cast<int>(q.i(0)) : 0;
}

int64_t Database::sessionRows() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT (SELECT COUNT(*) FROM sessions) + (SELECT COUNT(*) FROM session_tokens)");
    return q.step() ? q.i(0) : 0;
}

// A new code replaces the pending one for that number. The count of wrong tries lives in sms_tries
// and stays, unless its hour is over, so asking for another code does not win further tries.
void Database::storeCode(const std::string& mobile, const std::string& codeHash, int64_t expires,
                         int64_t now) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    {
        Stmt q(db_, "DELETE FROM sms_tries WHERE mobile=? AND since<=?");
        q.bind(mobile).bind(now - 3600).run();
    }
    Stmt q(db_, "INSERT OR REPLACE INTO sms_codes(mobile, code_hash, expires, attempts) VALUES(?,?,?,0)");
    q.bind(mobile).bind(codeHash).bind(expires).run();
}

// Checks in a fixed order: forget a count older than an hour, refuse a locked number, then compare
// the code. A locked number is refused before its code is looked at, so even the right one fails.
// A maxTries of 0 or less turns locking off. lockedFor may be null and is written only together
// with kCodeLocked.
Database::CodeCheck Database::checkCode(const std::string& mobile, const std::string& codeHash, int64_t now,
                                        int maxTries, int64_t* lockedFor) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    {
        Stmt q(db_, "DELETE FROM sms_tries WHERE mobile=? AND since<=?");
        q.bind(mobile).bind(now - 3600).run();
    }
    {
        Stmt q(db_, "SELECT wrong, since FROM sms_tries WHERE mobile=?");
        q.bind(mobile);
        if (q.step() && maxTries > 0 && q.i(0) >= maxTries) {
            // Seconds until the hour since the first wrong try is over: since 1000 and now 4000
            // give 600.
            if (lockedFor) *lockedFor = std::max<int64_t>(1, q.i(1) + 3600 - now);
            return kCodeLocked;
        }
    }
    std::string stored;
    {
        // An expired code is not found here and so counts as none pending.
        Stmt q(db_, "SELECT code_hash FROM sms_codes WHERE mobile=? AND expires>?");
        q.bind(mobile).bind(now);
        if (q.step()) stored = q.s(0);
    }
    // No code and a wrong code are counted alike. The upsert raises wrong but leaves since alone,
    // so the hour runs from the first wrong try and does not move with later ones.
    if (stored.empty() || stored != codeHash) {
        // Every wrong try counts, with or without a code pending, and survives a resend.
        Stmt q(db_,
               "INSERT INTO sms_tries(mobile, wrong, since) VALUES(?,1,?) "
               "ON CONFLICT(mobile) DO UPDATE SET wrong=wrong+1");
        q.bind(mobile).bind(now).run();
        if (maxTries > 0) {
            Stmt c(db_, "SELECT wrong FROM sms_tries WHERE mobile=?");
            c.bind(mobile);
            // The try that reaches the limit also deletes the pending code. With maxTries 3, the
            // third wrong try still returns kCodeWrong, or kCodeNone if none was pending; the next
            // one gets kCodeLocked.
            if (c.step() && c.i(0) >= maxTries) {
                Stmt d(db_, "DELETE FROM sms_codes WHERE mobile=?");
                d.bind(mobile).run();
            }
        }
        return stored.empty() ? kCodeNone : kCodeWrong;
    }
    // A code works once: success removes it together with the count of wrong tries.
    Stmt q(db_, "DELETE FROM sms_codes WHERE mobile=?");
    q.bind(mobile).run();
    Stmt t(db_, "DELETE FROM sms_tries WHERE mobile=?");
    t.bind(mobile).run();
    return kCodeOk;
}

// Returns the new room's id, or 0 when the insert fails.
int Database::createRoom(int zoneId, int owner, int64_t now) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "INSERT INTO rooms(zone_id, owner, created) VALUES(?,?,?)");
    if (!q.bind(zoneId).bind(owner).bind(now).run()) return 0;
    return static_cast<int>(sqlite3_last_insert_rowid(db_));
}

std::optional<RoomRow> Database::room(int id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT id, zone_id, owner FROM rooms WHERE id=?");
    q.bind(id);
    if (!q.step()) return std::nullopt;
    // The creation time is not read here and stays 0; rooms() fills it in.
    return RoomRow{static_cast<int>(q.i(0)), static_cast<int>(q.i(1)), static_cast<int>(q.i(2)), 0};
}

std::vector<RoomRow> Database::rooms(int64_t since, int limit) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<RoomRow> out;
    Stmt q(db_, "SELECT id, zone_id, owner, created FROM rooms WHERE created>=? ORDER BY id DESC LIMIT ?");
    q.bind(since).bind(limit);
    while (q.step())
        out.push_back({static_cast<int>(q.i(0)), static_cast<int>(q.i(1)), static_cast<int>(q.i(2)), q.i(3)});
    return out;
}

int Database::roomCountSince(int owner, int64_t since) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT COUNT(*) FROM rooms WHERE owner=? AND created>=?");
    q.bind(owner).bind(since);
    return q.step() ? static_cast<int>(q.i(0)) : 0;
}

int Database::roomCountOf(int owner) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT COUNT(*) FROM rooms WHERE owner=?");
    q.bind(owner);
    return q.step() ? static_cast<int>(q.i(0)) : 0;
}

// False when the order number exists already, as it is the primary key. The order starts unpaid
// through the column's default.
bool Database::createOrder(const OrderRow& o, int64_t now) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_,
           "INSERT INTO orders(order_num, user_id, product_id, quantity, product_type, created) "
           "VALUES(?,?,?,?,?,?)");
    return q.bind(o.orderNum)
        .bind(o.userId)
        .bind(o.productId)
        .bind(o.quantity)
        .bind(o.productType)
        .bind(now)
        .run();
}

std::optional<OrderRow> Database::order(const std::string& orderNum) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(
        db_,
        "SELECT order_num, user_id, product_id, quantity, product_type, paid FROM orders WHERE order_num=?");
    q.bind(orderNum);
    if (!q.step()) return std::nullopt;
    OrderRow o;
    o.orderNum = q.s(0);
    o.userId = static_cast<int>(q.i(1));
    o.productId = static_cast<int>(q.i(2));
    o.quantity = q.i(3);
    o.productType = q.s(4);
    o.paid = q.i(5) != 0;
    return o;
}

// The condition paid=0 sits in the UPDATE, so however often an order is reported, one call alone
// returns true. Goods handed out on true are handed out once.
bool Database::markPaid(const std::string& orderNum) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "UPDATE orders SET paid=1 WHERE order_num=? AND paid=0");
    return q.bind(orderNum).run() && sqlite3_changes(db_) == 1;
}

int64_t Database::scoreCount(int userId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT COUNT(*) FROM scores WHERE user_id=?");
    q.bind(userId);
    return q.step() ? q.i(0) : 0;
}

std::vector<ScoreRow> Database::scores(int userId, int64_t offset, int64_t limit) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<ScoreRow> out;
    Stmt q(db_, "SELECT time, name, value FROM scores WHERE user_id=? ORDER BY id DESC LIMIT ? OFFSET ?");
    // LIMIT stands before OFFSET in the SQL, the reverse of the parameter order, so the binds are
    // swapped.
    q.bind(userId).bind(limit).bind(offset);
    while (q.step())
        out.push_back({q.i(0), q.s(1), q.i(2)});
    return out;
}

// COALESCE is needed because the sum over no seats is NULL, which would make the whole total NULL.
// An account of 500 with seats of 200 and 300 ranks as 1000; equal totals go by the lower id.
std::vector<RankRow> Database::rankTotal(int limit) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<RankRow> out;
    // What a player holds: his account and the chips of his seats.
    Stmt q(db_,
           "SELECT id, real_name, avatar, score + COALESCE((SELECT SUM(amount) FROM escrows e WHERE "
           "e.user_id=users.id), 0) AS held FROM users ORDER BY held DESC, id LIMIT ?");
    q.bind(limit);
    while (q.step())
        out.push_back({static_cast<int>(q.i(0)), q.s(1), q.s(2), q.i(3)});
    return out;
}

// Adds up hand results only (kind 0), so gifts and purchases noted with kind 1 do not lift a rank.
// Players whose total is zero or a loss are left out, so fewer than limit rows may come back.
std::vector<RankRow> Database::rankSince(int64_t since, int limit) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<RankRow> out;
    Stmt q(db_,
           "SELECT u.id, u.real_name, u.avatar, SUM(s.value) AS total FROM scores s JOIN users u ON "
           "u.id=s.user_id "
           "WHERE s.time>=? AND s.kind=0 GROUP BY u.id HAVING total>0 ORDER BY total DESC, u.id LIMIT ?");
    q.bind(since).bind(limit);
    while (q.step())
        out.push_back({static_cast<int>(q.i(0)), q.s(1), q.s(2), q.i(3)});
    return out;
}

// Stores day and streak as given; working out whether a streak goes on is up to the caller.
void Database::setGift(int userId, int64_t day, int streak) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "UPDATE users SET last_gift_day=?, gift_streak=? WHERE id=?");
    q.bind(day).bind(streak).bind(userId).run();
}

// May be repeated: a second start on the same day leaves the row started, keeps its rewarded flag
// and returns true again. It therefore cannot serve as a once-a-day test, as activityReward can.
bool Database::activityStart(int userId, int activityId, int64_t day) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_,
           "INSERT INTO activity_log(user_id, activity_id, day, started) VALUES(?,?,?,1) "
           "ON CONFLICT(user_id, activity_id, day) DO UPDATE SET started=1");
    return q.bind(userId).bind(activityId).bind(day).run();
}

bool Database::activityStarted(int userId, int activityId, int64_t day) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT started FROM activity_log WHERE user_id=? AND activity_id=? AND day=?");
    q.bind(userId).bind(activityId).bind(day);
    return q.step() && q.i(0) != 0;
}

bool Database::activityReward(int userId, int activityId, int64_t day) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    {
        // Makes sure there is a row to update, for an activity that was never started that day. A
        // row made by activityStart is left as it is.
        Stmt q(db_, "INSERT OR IGNORE INTO activity_log(user_id, activity_id, day) VALUES(?,?,?)");
        q.bind(userId).bind(activityId).bind(day).run();
    }
    Stmt q(db_,
           "UPDATE activity_log SET rewarded=1 WHERE user_id=? AND activity_id=? AND day=? AND rewarded=0");
    // The flag goes from 0 to 1 once, so of several calls for the same user, activity and day only
    // the first returns true.
    return q.bind(userId).bind(activityId).bind(day).run() && sqlite3_changes(db_) == 1;
}

// ---- escrows ----

namespace {

std::string seatText(int userId, const std::string& tableKey, int seat) {
    return "user " + std::to_string(userId) + " at " + tableKey + " seat " + std::to_string(seat);
}

}  // namespace

// Draws the next lease number and makes this process the holder; the first lease is 1. From then
// on an earlier holder finds a different number in the table, and its chip moves at the tables are
// refused.
int64_t Database::takeTableLease() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // IMMEDIATE takes the write lock before anything is read, so two processes cannot end up with
    // the same number.
    exec("BEGIN IMMEDIATE");
    exec("INSERT INTO table_leases(name, holder) VALUES('tables', 0) ON CONFLICT(name) DO NOTHING");
    exec("UPDATE table_leases SET holder=holder+1 WHERE name='tables'");
    Stmt q(db_, "SELECT holder FROM table_leases WHERE name='tables'");
    lease_ = q.step() ? q.i(0) : 0;
    exec("COMMIT");
    return lease_;
}

// Compares the number in the table with this process's own. If this one drew 4 and another then
// drew 5, the answer here is false. A lease_ of 0 stands for no lease taken, and nothing is
// refused. It does not lock, so the caller must hold mutex_.
bool Database::leaseHeld(const char* what) {
    if (lease_ == 0) return true;
    Stmt q(db_, "SELECT holder FROM table_leases WHERE name='tables'");
    if (q.step() && q.i(0) == lease_) return true;
    Log::line(std::string("database: ") + what + " refused (the tables' lease " + std::to_string(lease_) +
              " has passed to another process)");
    return false;
}

// Moves chips from the account to a seat; the sum of both stays the same. Either both sides change
// or the rollback undoes the first. An amount of 0 passes and opens an empty escrow.
bool Database::moveToEscrow(int userId, const std::string& tableKey, int seat, int64_t amount) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (amount < 0 || !leaseHeld("buy-in")) return false;
    exec("BEGIN");
    // Matches no row when the account holds less than the amount, so it cannot be overdrawn.
    Stmt take(db_, "UPDATE users SET score=score-? WHERE id=? AND score>=?");
    if (!take.bind(amount).bind(userId).bind(amount).run() || !changedOne()) {
        exec("ROLLBACK");
        Log::line("database: buy-in of " + std::to_string(amount) + " for " + seatText(userId, tableKey, seat) +
                  " refused (account short)");
        return false;
    }
    // Opens the seat's escrow or tops it up: 200 held and a buy-in of 300 make 500. If another
    // user holds the seat, the WHERE stops the update, no row changes and the chips go back by the
    // rollback.
    Stmt put(db_,
             "INSERT INTO escrows(table_key, seat, user_id, amount) VALUES(?,?,?,?) "
             "ON CONFLICT(table_key, seat) DO UPDATE SET amount=amount+excluded.amount "
             "WHERE user_id=excluded.user_id");
    if (!put.bind(tableKey).bind(seat).bind(userId).bind(amount).run() || !changedOne()) {
        exec("ROLLBACK");
        Log::line("database: buy-in for " + seatText(userId, tableKey, seat) + " refused (seat held by another)");
        return false;
    }
    exec("COMMIT");
    return true;
}

// The way back from seat to account. With release the seat's row is removed too, which needs the
// amount to come down to exactly 0: cashing out 300 of 500 with release undoes the payout as well
// and returns false.
bool Database::moveFromEscrow(int userId, const std::string& tableKey, int seat, int64_t amount, bool release) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (amount < 0 || !leaseHeld("cash-out")) return false;
    exec("BEGIN");
    // user_id is part of the condition, so nobody is paid from a seat that belongs to another.
    Stmt take(db_, "UPDATE escrows SET amount=amount-? WHERE table_key=? AND seat=? AND user_id=? AND amount>=?");
    bool ok = take.bind(amount).bind(tableKey).bind(seat).bind(userId).bind(amount).run() && changedOne();
    if (ok) {
        Stmt give(db_, "UPDATE users SET score=score+? WHERE id=?");
        ok = give.bind(amount).bind(userId).run() && changedOne();
    }
    if (ok && release) {
        Stmt end(db_, "DELETE FROM escrows WHERE table_key=? AND seat=? AND user_id=? AND amount=0");
        ok = end.bind(tableKey).bind(seat).bind(userId).run() && changedOne();
    }
    if (!ok) {
        exec("ROLLBACK");
        Log::line("database: cash-out of " + std::to_string(amount) + " for " + seatText(userId, tableKey, seat) +
                  " refused (escrow short or missing)");
        return false;
    }
    exec("COMMIT");
    return true;
}

// Takes chips out of a seat without crediting any account, so totalScore plus totalEscrow falls by
// the amount. A single UPDATE is atomic by itself and needs no transaction.
bool Database::takeFromEscrow(int userId, const std::string& tableKey, int seat, int64_t amount) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!leaseHeld("tip")) return false;
    Stmt take(db_, "UPDATE escrows SET amount=amount-? WHERE table_key=? AND seat=? AND user_id=? AND amount>=?");
    if (amount < 0 || !take.bind(amount).bind(tableKey).bind(seat).bind(userId).bind(amount).run() ||
        !changedOne()) {
        Log::line("database: taking " + std::to_string(amount) + " from " + seatText(userId, tableKey, seat) +
                  " refused (escrow short or missing)");
        return false;
    }
    return true;
}

// Writes the stacks after a hand into the escrows, with counters and history, all in one
// transaction. Each row carries the seat's new stack, not a change. One bad row or a sum that does
// not add up refuses the whole hand.
bool Database::settleHand(const std::string& tableKey, const std::string& zoneName,
                          const std::vector<SeatResult>& rows, int64_t fromHouse) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!leaseHeld("hand result")) return false;
    exec("BEGIN");
    // Returns false itself, so a failing check can roll back, log and leave in one statement.
    auto refuse = [&](const std::string& why) {
        exec("ROLLBACK");
        Log::line("database: hand result at " + tableKey + " refused (" + why + ")");
        return false;
    };
    int64_t before = 0, after = 0;
    for (const SeatResult& r : rows) {
        if (r.amount < 0) return refuse("negative stack of user " + std::to_string(r.userId));
        // The old amount has to be read before the UPDATE replaces it, as it goes into the sum
        // checked at the end. A seat without an escrow of this user stops the hand.
        Stmt q(db_, "SELECT amount FROM escrows WHERE table_key=? AND seat=? AND user_id=?");
        q.bind(tableKey).bind(r.seat).bind(r.userId);
        if (!q.step()) return refuse("no escrow for " + seatText(r.userId, tableKey, r.seat));
        before += q.i(0);
        after += r.amount;
        Stmt u(db_, "UPDATE escrows SET amount=? WHERE table_key=? AND seat=? AND user_id=?");
        u.bind(r.amount).bind(tableKey).bind(r.seat).bind(r.userId).run();
        Stmt c(db_, "UPDATE users SET count1=count1+?, count3=count3+1 WHERE id=?");
        c.bind(r.won ? 1 : 0).bind(r.userId).run();
        // r.delta goes into the history only; the escrow follows r.amount. Without a kind the row
        // counts as a hand result in the ranks.
        Stmt h(db_, "INSERT INTO scores(user_id, time, name, value) VALUES(?, strftime('%s','now'), ?, ?)");
        h.bind(r.userId).bind(zoneName).bind(r.delta).run();
    }
    // Chips may change seats but not appear or vanish: 500 and 500 may become 700 and 300. What
    // the seats win from the house is added, so 500 with 200 from the house must end at 700; a
    // loss to it is a negative fromHouse. The rows written above are undone if this fails.
    if (before + fromHouse != after) {
        return refuse("seats held " + std::to_string(before) + " and won " + std::to_string(fromHouse) +
                      " from the house, result gives " + std::to_string(after));
    }
    exec("COMMIT");
    return true;
}

int64_t Database::escrowOf(int userId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT COALESCE(SUM(amount), 0) FROM escrows WHERE user_id=?");
    q.bind(userId);
    return q.step() ? q.i(0) : 0;
}

// Gives -1 when the seat has no escrow, which differs from 0, a seat held with no chips left.
int64_t Database::escrowOfSeat(const std::string& tableKey, int seat) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT amount FROM escrows WHERE table_key=? AND seat=?");
    q.bind(tableKey).bind(seat);
    return q.step() ? q.i(0) : -1;
}

int64_t Database::totalScore() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT COALESCE(SUM(score), 0) FROM users");
    return q.step() ? q.i(0) : 0;
}

int64_t Database::totalEscrow() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Stmt q(db_, "SELECT COALESCE(SUM(amount), 0) FROM escrows");
    return q.step() ? q.i(0) : 0;
}

// Pays all escrows back to their accounts, whatever table they belong to, so it must not run while
// hands are being played. Payment and deletion share a transaction, so a stop in between cannot
// pay twice. Returns the number of seats cleared.
int Database::recoverEscrows() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    exec("BEGIN");
    // A user with several seats is updated once, with their sum. The WHERE keeps out users without
    // a seat, whose sum would be NULL and break the NOT NULL of score.
    Stmt give(db_,
              "UPDATE users SET score=score+(SELECT SUM(amount) FROM escrows e WHERE e.user_id=users.id) "
              "WHERE id IN (SELECT user_id FROM escrows)");
    give.run();
    // Has to be counted before the rows are deleted.
    Stmt count(db_, "SELECT COUNT(*) FROM escrows");
    int n = count.step() ? static_cast<int>(count.i(0)) : 0;
    exec("DELETE FROM escrows");
    exec("COMMIT");
    return n;
}

}  // namespace devserver
