/*
 * Keeps key/value settings in one SQLite table behind a process-wide object. A setter turns its
 * value into text and passes it with a type tag to Impl::write; a getter fetches both through
 * Impl::read and converts the text, falling back to the caller's default. The database opens on
 * first use, under the mutex that also guards the prepared statements and the path. An atomic
 * counter moves with writes, removals and path changes, so callers can tell when a cached value
 * may be stale.
 */
#include "engine/io/UserDefault.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

// Storage: one row per key in table "kv" (key TEXT PRIMARY KEY, type INTEGER, value TEXT), WAL journal with
// synchronous=FULL so that a set that returned has been committed to disk.
//
// Typed reads of a key stored as another type (every read converts the stored text):
//   stored bool   -> int/float/double 1 or 0; string "true"/"false".
//   stored number -> bool: non-zero is true; int from a float/double truncates toward zero; string: its text.
//   stored string -> bool: "true"/"false" (any letter case) or a leading number (non-zero is true);
//                    int: leading decimal integer ("42abc" -> 42, "3.9" -> 3); float/double: leading
//                    decimal number ("2.5x" -> 2.5). Text without a leading number gives the default.
//   A value outside the range of the requested type, or a missing key, gives the default.

namespace engine {

namespace {

// These numbers are written to the type column, so renumbering them would make rows already on
// disk read back as another type.
enum StoredType { kBool = 0, kInt = 1, kFloat = 2, kDouble = 3, kString = 4 };

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value TEXT NOT "
    "NULL)";

// Leading decimal number: optional spaces and sign, digits, optional fraction and exponent.
bool leadingDouble(const std::string& s, double& out) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    const char* begin = s.data() + i;
    const char* end = s.data() + s.size();
    // from_chars takes a minus sign but rejects a plus, so the plus is skipped by hand.
    if (begin < end && *begin == '+') ++begin;
    if (begin == end) return false;
    const char* digits = (*begin == '-') ? begin + 1 : begin;
    if (digits == end) return false;
    // from_chars would also accept inf and nan, so a digit, or a point followed by a digit, is
    // required first: "-.5" passes, "info" and "." do not.
    bool startsNumber = (*digits >= '0' && *digits <= '9') ||
                        (*digits == '.' && digits + 1 < end && digits[1] >= '0' && digits[1] <= '9');
    if (!startsNumber) return false;
    double v = 0;
    auto r = std::from_chars(begin, end, v, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Parsing stops at the first non-digit, so "3.9" gives 3 and "1e5" gives 1. Empty text, or a
// number too large for long long, returns false and leaves out untouched.
bool leadingInt(const std::string& s, long long& out) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    const char* begin = s.data() + i;
    const char* end = s.data() + s.size();
    if (begin < end && *begin == '+') ++begin;
    long long v = 0;
    auto r = std::from_chars(begin, end, v, 10);
    if (r.ec != std::errc()) return false;
    out = v;
    return true;
}

// Only a is lowered, so b must already be lower case.
bool equalsNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// Writes the fewest digits that still read back as the same value: 0.1f becomes "0.1", and
// 100000.0 becomes "1e+05". to_chars adds no terminator, so the string ends at r.ptr.
template <typename T>
std::string shortest(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Raised under the store's mutex but read without it. A caller that caches a value should take the
// revision before reading the value; taken afterwards, it could already count a write that the
// value does not reflect.
std::atomic<uint64_t> g_revision{1};

}  // namespace

// read, write and remove lock the mutex themselves, while ensureOpen, openAt and close rely on the
// caller holding it, apart from the destructor's call. The mutex is not recursive, so the locking
// methods must not call one another.
struct UserDefault::Impl {
    std::mutex mutex;
    std::string path;  // "" = <writable>/UserDefault.sqlite
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* del = nullptr;
    bool openFailed = false;

    ~Impl() { close(); }

    // Statements are finalized first because sqlite3_close refuses with SQLITE_BUSY while any
    // remain. Null pointers are harmless, so a half-opened store can be closed too.
    void close() {
        for (sqlite3_stmt** s : {&get, &set, &del}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db) sqlite3_close(db);
        db = nullptr;
        openFailed = false;
    }

    bool exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            log("UserDefault: %s failed: %s", sql, err ? err : "?");
            sqlite3_free(err);
            return false;
        }
        return true;
    }

    bool openAt(const std::string& file) {
        int rc = sqlite3_open_v2(file.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        // SQLite usually hands back a handle even when opening fails, so close() must still
        // release it, after the message has been read from it.
        if (rc != SQLITE_OK) {
            log("UserDefault: can't open %s: %s", file.c_str(), db ? sqlite3_errmsg(db) : "out of memory");
            close();
            return false;
        }
        sqlite3_busy_timeout(db, 2000);
        if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL") || !exec(kSchema)) {
            close();
            return false;
        }
        const char* sqls[3] = {"SELECT type, value FROM kv WHERE key = ?1",
                               "INSERT OR REPLACE INTO kv (key, type, value) VALUES (?1, ?2, ?3)",
                               "DELETE FROM kv WHERE key = ?1"};
        sqlite3_stmt** stmts[3] = {&get, &set, &del};
        for (int i = 0; i < 3; ++i) {
            if (sqlite3_prepare_v3(db, sqls[i], -1, SQLITE_PREPARE_PERSISTENT, stmts[i], nullptr) !=
                SQLITE_OK) {
                log("UserDefault: can't prepare statement: %s", sqlite3_errmsg(db));
                close();
                return false;
            }
        }
        return true;
    }

    // Opens lazily; when the file can't be used, falls back to an in-memory store so the session still works.
    bool ensureOpen() {
        if (db) return true;
        if (openFailed) return false;
        std::string file =
            path.empty() ? FileUtils::getInstance()->getWritablePath() + "UserDefault.sqlite" : path;
        if (openAt(file)) return true;
        log("UserDefault: settings will not be kept after this run");
        if (openAt(":memory:")) return true;
        // Set after openAt, whose close() clears it. It stops later calls from retrying both opens
        // until setStorePath resets it.
        openFailed = true;
        return false;
    }

    bool read(const char* key, int& type, std::string& value) {
        if (!key || !*key) return false;
        std::lock_guard<std::mutex> lock(mutex);
        if (!ensureOpen()) return false;
        sqlite3_bind_text(get, 1, key, -1, SQLITE_TRANSIENT);
        bool found = false;
        if (sqlite3_step(get) == SQLITE_ROW) {
            type = sqlite3_column_int(get, 0);
            const unsigned char* text = sqlite3_column_text(get, 1);
            // Copied before the reset, which invalidates the text pointer.
            value.assign(text ? reinterpret_cast<const char*>(text) : "",
                         static_cast<size_t>(sqlite3_column_bytes(get, 1)));
            found = true;
        }
        // Ends the read transaction, which would otherwise hold back WAL checkpoints, and readies
        // the statement for the next key.
        sqlite3_reset(get);
        sqlite3_clear_bindings(get);
        return found;
    }

    void write(const char* key, int type, const std::string& value) {
        if (!key || !*key) {
            log("UserDefault: empty key, value not stored");
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        // Counted before the store is tried, so the revision moves even if the write then fails; a
        // reader merely reads once more.
        ++g_revision;
        if (!ensureOpen()) return;
        sqlite3_bind_text(set, 1, key, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(set, 2, type);
        sqlite3_bind_text(set, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(set) != SQLITE_DONE) log("UserDefault: can't store %s: %s", key, sqlite3_errmsg(db));
        sqlite3_reset(set);
        sqlite3_clear_bindings(set);
    }

    void remove(const char* key) {
        if (!key || !*key) return;
        std::lock_guard<std::mutex> lock(mutex);
        ++g_revision;
        if (!ensureOpen()) return;
        sqlite3_bind_text(del, 1, key, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(del) != SQLITE_DONE)
            log("UserDefault: can't remove %s: %s", key, sqlite3_errmsg(db));
        sqlite3_reset(del);
        sqlite3_clear_bindings(del);
    }

    // Bools need their own branch because their text has no leading number.
    bool readDouble(const char* key, double& out) {
        int type = 0;
        std::string v;
        if (!read(key, type, v)) return false;
        if (type == kBool) {
            out = v == "true" ? 1 : 0;
            return true;
        }
        return leadingDouble(v, out);
    }
};

UserDefault* UserDefault::getInstance() {
    // Never deleted, so it can still be used while other static objects are destroyed at exit.
    static UserDefault* instance = new UserDefault();
    return instance;
}

UserDefault::UserDefault() : m_impl(new Impl) {}

void UserDefault::setStorePath(const std::string& path) {
    Impl* impl = getInstance()->m_impl;
    std::lock_guard<std::mutex> lock(impl->mutex);
    // The next access opens the new path. If the session had fallen back to memory, its values are
    // lost here.
    impl->close();
    impl->path = path;
    ++g_revision;
}

uint64_t UserDefault::revision() {
    return g_revision.load();
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    int type = 0;
    std::string v;
    if (!m_impl->read(key, type, v)) return defaultValue;
    // The type tag is not consulted: a stored int 2 gives true, the string "0.0" gives false, and
    // "yes" gives the default.
    if (equalsNoCase(v, "true")) return true;
    if (equalsNoCase(v, "false")) return false;
    double d = 0;
    if (leadingDouble(v, d)) return d != 0;
    return defaultValue;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    int type = 0;
    std::string v;
    if (!m_impl->read(key, type, v)) return defaultValue;
    if (type == kBool) return v == "true" ? 1 : 0;
    // Float text may be in exponent form, and leadingInt would read "1e+05" as 1, so these go
    // through double. The range is checked before the cast, which is undefined for values that
    // don't fit an int.
    if (type == kFloat || type == kDouble) {
        double d = 0;
        if (!leadingDouble(v, d) || d < INT_MIN || d > INT_MAX) return defaultValue;
        return static_cast<int>(d);
    }
    long long n = 0;
    if (!leadingInt(v, n) || n < INT_MIN || n > INT_MAX) return defaultValue;
    return static_cast<int>(n);
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    double d = 0;
    // Checked before the cast, which is undefined beyond the float range: a stored double 1e39
    // gives the default.
    if (!m_impl->readDouble(key, d) || std::fabs(d) > 3.4028234663852886e38) return defaultValue;
    return static_cast<float>(d);
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    double d = 0;
    return m_impl->readDouble(key, d) ? d : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    int type = 0;
    std::string v;
    return m_impl->read(key, type, v) ? v : defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    m_impl->write(key, kBool, value ? "true" : "false");
}
void UserDefault::setIntegerForKey(const char* key, int value) {
    m_impl->write(key, kInt, std::to_string(value));
}
void UserDefault::setFloatForKey(const char* key, float value) {
    m_impl->write(key, kFloat, shortest(value));
}
void UserDefault::setDoubleForKey(const char* key, double value) {
    m_impl->write(key, kDouble, shortest(value));
}
void UserDefault::setStringForKey(const char* key, const std::string& value) {
    m_impl->write(key, kString, value);
}

// Tells only that a row exists: a key holding the string "abc" is reported here, yet
// getIntegerForKey still returns its default.
bool UserDefault::hasKey(const char* key) {
    int type = 0;
    std::string v;
    return m_impl->read(key, type, v);
}

void UserDefault::deleteValueForKey(const char* key) {
    m_impl->remove(key);
}

}  // namespace engine
