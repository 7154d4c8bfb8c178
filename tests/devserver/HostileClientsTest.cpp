// What one hostile client can no longer do to the server: grow its memory or stall it through switches,
// sessions, send queues, descriptors, rooms and chat; mint accounts; read codes from the database; pass off
// a name as another's.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include <boost/asio/ip/tcp.hpp>

#include "Crypto.h"
#include "Database.h"
#include "Lobby.h"
#include "Log.h"
#include "TestClients.h"

using devtest::HttpClient;
using devtest::WsClient;

namespace {

// Log lines of the server while a test runs.
class LogCapture {
  public:
    LogCapture() {
        // The sink captures this and runs on whichever thread logs, hence the mutex around lines_.
        devserver::Log::setSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~LogCapture() {
        // The server belongs to the fixture and outlives a capture made in a test body, so the
        // sink must be taken off before lines_ is destroyed.
        devserver::Log::setSink(nullptr);
        devserver::Log::setQuiet(true);
    }
    // Searches every line since the capture began, so text logged before the call counts too.
    bool has(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& l : lines_) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Waits until a line with the text has been logged.
    bool waitFor(const std::string& text, double seconds) {
        // A steady clock keeps the wait right if the system time is changed; 0.5 seconds becomes
        // 500 ms.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
        while (std::chrono::steady_clock::now() < until) {
            if (has(text)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // One last look, for a line that arrived during the final 20 ms sleep.
        return has(text);
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

struct Hostile : ::testing::Test {
    std::unique_ptr<devserver::Server> server;
    int port = 0;
    // Must run before guest or any HttpClient(port), because port is 0 until then. A failed
    // ASSERT_TRUE leaves only this helper, not the test that called it.
    void start(devserver::ServerConfig config = devtest::quickConfig()) {
        server = devtest::startServer(config);
        ASSERT_TRUE(server);
        port = server->port();
    }
    // Empty credentials create a new guest account. The returned client carries the login, and
    // user, when given, receives the reply with the account's id, name and token. The status is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    HttpClient guest(rapidjson::Document* user = nullptr) {
        HttpClient c(port);
        auto r = c.post("/rest/UserService/login_guest", {{"username", ""}, {"password", ""}});
        EXPECT_EQ(r.status, 200);
        if (user) *user = r.json();
        return c;
    }
    std::string tablePath(const std::string& where, const std::string& token) {
        return "/TolvSocketBean/" + where + ";jsessionid=" + token;
    }
};

// Reads the first column of the first row over a connection of its own, beside the running server.
// A failed open, a bad statement, no row and a NULL all give an empty string, so a caller that
// needs a value has to check for that.
std::string sqlText(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            auto* t = sqlite3_column_text(st, 0);
            // Copied before the finalize below, which frees the text SQLite handed out.
            if (t) out = reinterpret_cast<const char*>(t);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

}  // namespace

TEST_F(Hostile, SwitchesAreCappedPerAccountAndMergedByName) {
    start();
    HttpClient c = guest();
    // Fills the account exactly to its cap with s0, s1 and so on; the next new name is the first
    // one refused.
    for (int i = 0; i < devserver::Lobby::kMaxPrefers; ++i) {
        ASSERT_EQ(c.post("/rest/DevService/prefer", {{"name", "s" + std::to_string(i)}, {"value", "1"}}).status, 200)
            << i;
    }
    auto over = c.post("/rest/DevService/prefer", {{"name", "one_more"}, {"value", "1"}});
    EXPECT_EQ(over.status, 429);
    EXPECT_GT(over.json()["retryAfter"].GetInt(), 0);
    EXPECT_EQ(c.post("/rest/DevService/prefer", {{"name", "s3"}, {"value", "changed"}}).status, 200)
        << "a stored switch may still change";
    // The length limit is 256: one more byte gives 422. s4 is already stored, so the cap on the
    // number of switches plays no part here.
    EXPECT_EQ(c.post("/rest/DevService/prefer", {{"name", "s4"}, {"value", std::string(257, 'x')}}).status, 422);
    EXPECT_EQ(c.post("/rest/DevService/prefer", {{"name", "s4"}, {"value", std::string(256, 'x')}}).status, 200);
    EXPECT_EQ(c.post("/rest/DevService/prefer", {{"name", "show_rank"}, {"value", "false"}}).status, 429)
        << "a default counts as a new switch of the account";
    auto user = c.get("/rest/UserService/user").json();
    const auto& p = user["preferes"];
    // Four defaults come on top of the stored switches. The refused show_rank is still the default
    // boolean, and a stored "1" comes back as a number while "changed" stays text.
    EXPECT_EQ(p.MemberCount(), 4u + devserver::Lobby::kMaxPrefers);
    EXPECT_EQ(std::string(p["s3"].GetString()), "changed");
    EXPECT_EQ(p["s10"].GetInt(), 1);
    EXPECT_TRUE(p["show_rank"].GetBool());
    EXPECT_FALSE(p.HasMember("one_more"));
}

TEST_F(Hostile, SessionsAreCappedPerAccountAndExpiredOnesPurged) {
    auto config = devtest::quickConfig();
    config.sessionsPerAccount = 3;
    start(config);
    rapidjson::Document u;
    guest(&u);
    std::string name = u["name"].GetString();
    std::vector<HttpClient> clients;
    for (int i = 0; i < 12; ++i) {
        HttpClient c(port);
        // A guest's name is also the password, so each pass opens one more session of the same
        // account.
        ASSERT_EQ(c.post("/rest/UserService/login_guest", {{"username", name}, {"password", name}}).status, 200);
        clients.push_back(c);
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        // With 12 logins, 9 + 3 reaches 12 and expects 200, while 8 + 3 is 11 and expects 403.
        // Adding on the left avoids an unsigned subtraction that could wrap.
        int expected = i + 3 >= clients.size() ? 200 : 403;
        EXPECT_EQ(clients[i].get("/rest/UserService/user").status, expected) << "login " << i << ": the newest three live";
    }
    // Expired sessions go with their table tokens.
    devserver::Database db;
    // A separate database in memory, with times passed as plain numbers, so expiry needs no
    // waiting.
    ASSERT_TRUE(db.open(":memory:"));
    int id = db.createUser(10, "someone", "", "某人", 100);
    db.createSession("old-sid", "old-token", id, 1000);
    db.addSessionToken("old-sid", "older-token");
    db.createSession("new-sid", "new-token", id, 5000);
    // Two sessions plus three table tokens: one token made with each session and one added to the
    // old one.
    EXPECT_EQ(db.sessionRows(), 2 + 3);
    // At time 2000 the session that ended at 1000 goes and the one lasting until 5000 stays. The
    // result counts sessions, not the two tokens removed along with it.
    EXPECT_EQ(db.purgeSessions(2000), 1);
    EXPECT_EQ(db.sessionRows(), 1 + 1);
    // Asked as of time 0, when the old session would not have expired yet, so a result of 0 shows
    // that the row is gone and not merely out of date.
    EXPECT_EQ(db.tokenUser("older-token", 0), 0);
    EXPECT_EQ(db.tokenUser("new-token", 2000), id);
}

TEST_F(Hostile, ThirdPartyLoginsCountAgainstTheNewAccountLimit) {
    auto config = devtest::quickConfig();
    config.limits.enabled = true;
    config.limits.guestsPerAddressHour = 5;
    start(config);
    HttpClient c(port);
    for (int i = 0; i < 5; ++i) {
        // Each new usertoken creates an account, so these five use up the whole allowance of the
        // address.
        ASSERT_EQ(c.post("/rest/UserService/login_third", {{"usertype", "8"}, {"usertoken", "wxdev-o" + std::to_string(i)}})
                      .status,
                  200);
    }
    auto r = c.post("/rest/UserService/login_third", {{"usertype", "8"}, {"usertoken", "wxdev-o9"}});
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(c.post("/rest/UserService/login_guest", {{"username", ""}, {"password", ""}}).status, 429)
        << "one allowance for new guests and new third-party accounts";
    EXPECT_EQ(c.post("/rest/UserService/login_third", {{"usertype", "8"}, {"usertoken", "wxdev-o2"}}).status, 200)
        << "an account that exists still logs in";
}

// A slow hash checked for every request would let one client keep the lobby busy.
TEST_F(Hostile, SlowPasswordChecksAreLimitedPerAddress) {
    auto config = devtest::quickConfig();
    config.limits.enabled = true;
    config.limits.slowLoginsPerAddressMinute = 2;
    start(config);
    rapidjson::Document u;
    // Created ahead of the password checks, so that a guest login can be tried once the slow ones
    // are used up.
    guest(&u);
    std::string name = u["name"].GetString();
    HttpClient c(port);
    EXPECT_EQ(c.post("/rest/UserService/login", {{"username", "dev1"}, {"password", "test-dev-pass"}}).status, 200);
    // A wrong password costs as much hashing as a right one, so this 422 takes the second of the
    // two checks.
    EXPECT_EQ(c.post("/rest/UserService/login", {{"username", "dev2"}, {"password", "wrong"}}).status, 422);
    EXPECT_EQ(c.post("/rest/UserService/login", {{"username", "dev1"}, {"password", "test-dev-pass"}}).status, 429)
        << "right or wrong, the third check within the minute waits";
    EXPECT_EQ(c.post("/rest/UserService/login", {{"username", name}, {"password", name}}).status, 200)
        << "a guest's password is cheap to check";
}

TEST_F(Hostile, StoredCodesAndPasswordsResistASearch) {
    std::string path = devtest::freshDbPath("hostile_codes.db");
    {
        // A database from before: dev1's password hashed at the library's least cost.
        devserver::Database db;
        // The inner scope closes this connection before the server opens the same file. Only dev1
        // is created here; dev2 is seeded when the server starts.
        ASSERT_TRUE(db.open(path));
        devserver::Crypto::init();
        db.createUser(1, "dev1", devserver::Crypto::hashPassword("test-dev-pass", true), "开发一号", 1000);
    }
    auto config = devtest::quickConfig();
    config.dbPath = path;
    config.codeKey = "code-key-of-this-test";
    start(config);
    HttpClient c(port);
    ASSERT_EQ(c.post("/rest/UserService/send_vsms", {{"mobile", "13900000009"}}).status, 200);
    std::string stored = sqlText(path, "SELECT code_hash FROM sms_codes WHERE mobile='13900000009'");
    ASSERT_FALSE(stored.empty());
    // A six-digit code has only a million values, so a hash without a key could be searched
    // through quickly. The hashed text joins the number and the code, so the same code sent to
    // another number is stored differently.
    EXPECT_NE(stored, devserver::Crypto::hashSecret("246810")) << "not a keyless hash of six digits";
    EXPECT_EQ(stored, devserver::Crypto::keyedHash(config.codeKey, "13900000009:246810"));
    std::string before = sqlText(path, "SELECT pw_hash FROM users WHERE name='dev1'");
    // Confirms the starting point; without it the comparison after the login would prove nothing
    // about an upgrade.
    EXPECT_TRUE(devserver::Crypto::weakerThanInteractive(before));
    // The plain password is at hand only during a login, so that is when the hash can be made
    // again at the higher cost. It is already stored when the reply arrives.
    ASSERT_EQ(c.post("/rest/UserService/login", {{"username", "dev1"}, {"password", "test-dev-pass"}}).status, 200);
    std::string after = sqlText(path, "SELECT pw_hash FROM users WHERE name='dev1'");
    EXPECT_NE(after, before);
    EXPECT_FALSE(devserver::Crypto::weakerThanInteractive(after)) << "made again at the interactive cost: " << after;
    EXPECT_FALSE(devserver::Crypto::weakerThanInteractive(sqlText(path, "SELECT pw_hash FROM users WHERE name='dev2'")))
        << "seeded accounts start at the interactive cost";
    // Logs in against the new hash, which shows that the replacement still matches the same
    // password.
    EXPECT_EQ(c.post("/rest/UserService/login", {{"username", "dev1"}, {"password", "test-dev-pass"}}).status, 200);
}

TEST_F(Hostile, NicknamesHideNothingAndPassForNoOtherPlayer) {
    start();
    HttpClient first = guest();
    ASSERT_EQ(first.post("/rest/UserService/user/realName", {{"realName", "Alice Chen"}}).status, 200);
    HttpClient c = guest();
    struct Case {
        const char* name;
        int status;
    };
    // 400 marks characters that are invisible or change the text direction, 409 a name equal to
    // another player's once case, character width and spacing are evened out: "  Alice   Chen "
    // compares as "alice chen". The comparison covers the whole name, so "Alice Chen 2" passes.
    // The byte order mark is a literal of its own because the B of "Bob" would otherwise be read
    // as part of the hex escape.
    const Case cases[] = {
        {"Ali\u200Bce", 400},             // zero-width space
        {"\u202Eecila", 400},             // right-to-left override
        {"Alice\u200F", 400},             // right-to-left mark
        {"\u2066Alice\u2069", 400},       // isolates
        {"\u3164", 400},                  // Hangul filler: looks empty
        {"\xEF\xBB\xBF" "Bob", 400},      // byte order mark
        {"A\xC2\xAD" "lice", 400},        // soft hyphen
        {"alice chen", 409},              // another player's, in other case
        {"\uFF21lice\u3000Chen", 409},    // full-width letter, ideographic space
        {"  Alice   Chen ", 409},         // spaces around and between
        {"Alice Chen 2", 200},
        {"爱丽丝", 200},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.post("/rest/UserService/user/realName", {{"realName", k.name}}).status, k.status) << k.name;
    // The name differs from the stored one only in case, so this passes only if the player's own
    // entry is left out of the comparison.
    EXPECT_EQ(first.post("/rest/UserService/user/realName", {{"realName", "alice chen"}}).status, 200)
        << "a player may respell his own name";
}

TEST_F(Hostile, RoomsAreCappedAndTheirTablesCloseWhenIdle) {
    LogCapture log;
    auto config = devtest::quickConfig();
    config.roomsPerAccountHour = 3;
    config.roomIdleSeconds = 0.3;
    start(config);
    rapidjson::Document u;
    HttpClient c = guest(&u);
    int room = 0;
    for (int i = 0; i < 3; ++i) {
        auto r = c.post("/rest/GameService/room", {{"zoneId", "9"}});
        ASSERT_EQ(r.status, 200);
        // Keeps the id of the last room made, the one used below.
        room = r.json()["id"].GetInt();
    }
    auto refused = c.post("/rest/GameService/room", {{"zoneId", "9"}});
    EXPECT_EQ(refused.status, 429);
    {
        // The scope ends the connection, which leaves the table empty and lets the 0.3 second idle
        // time run out. Waiting for frame 19 first makes sure the table was really open.
        WsClient ws;
        ASSERT_TRUE(ws.connect(port, tablePath("9@" + std::to_string(room), u["token"].GetString())));
        ASSERT_TRUE(ws.nextOfType(19));
    }
    EXPECT_TRUE(log.waitFor("table 9/" + std::to_string(room) + " closed", 5.0));
    // It opens again for whoever comes back.
    WsClient again;
    // Closing the table did not delete the room: the same id connects and gets frame 19 again.
    ASSERT_TRUE(again.connect(port, tablePath("9@" + std::to_string(room), u["token"].GetString())));
    EXPECT_TRUE(again.nextOfType(19));
}

TEST_F(Hostile, AClientThatNeverReadsIsDisconnected) {
    LogCapture log;
    auto config = devtest::quickConfig();
    // Small limits, 256 frames or 65536 bytes, so the queue overflows soon after the socket's own
    // buffers are full.
    config.sendQueueFrames = 256;
    config.sendQueueBytes = 64 * 1024;
    start(config);
    rapidjson::Document u;
    HttpClient c = guest(&u);
    int id = u["id"].GetInt();
    WsClient ws;
    ASSERT_TRUE(ws.connect(port, tablePath("1", u["token"].GetString())));
    // Player details, asked for again and again, never read: the replies fill the socket, then the queue.
    const std::string ask = R"({"7":10,"2":)" + std::to_string(id) + "}";
    // Bounded by time, not by count: a slow (sanitised) server drains fewer requests per second.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The log is checked once per thousand requests. It is the only sign of the disconnect used
    // here, since reading from the socket would drain the very queue the test wants to fill.
    while (!log.has("over the limit") && std::chrono::steady_clock::now() < giveUp)
        for (int i = 0; i < 1000; ++i) ws.send(ask);
    EXPECT_TRUE(log.waitFor("user " + std::to_string(id) + " disconnected: ", 10.0));
    EXPECT_TRUE(log.waitFor("over the limit", 1.0));
    EXPECT_TRUE(log.waitFor("leave player " + std::to_string(id), 5.0)) << "he left the table";
    // The server goes on serving.
    EXPECT_EQ(c.get("/rest/UserService/user").status, 200);
}

TEST_F(Hostile, ConnectionsPerAddressAreCapped) {
    auto config = devtest::quickConfig();
    config.maxConnectionsPerAddress = 5;
    start(config);
    namespace net = boost::asio;
    net::io_context ioc;
    std::vector<std::unique_ptr<net::ip::tcp::socket>> held;
    // Binds the source address before connecting, with port 0 for any free one, so that one
    // machine can appear as several clients. Errors are left in ec; the reads below show what
    // became of a connection.
    auto connect = [&](const char* from) {
        auto s = std::make_unique<net::ip::tcp::socket>(ioc);
        boost::system::error_code ec;
        s->open(net::ip::tcp::v4(), ec);
        s->bind(net::ip::tcp::endpoint(net::ip::make_address(from), 0), ec);
        s->connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
        return s;
    };
    // Closed at once: a read sees the end instead of waiting.
    auto closedByServer = [](net::ip::tcp::socket& s) {
        // The timeout turns a connection that stays open into a failed check after three seconds
        // instead of a hang. recv gives 0 for an orderly close and -1 for a timeout.
        struct timeval tv{3, 0};
        setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char b;
        return ::recv(s.native_handle(), &b, 1, 0) == 0;
    };
    for (int i = 0; i < 5; ++i)
        held.push_back(connect("127.0.0.1"));
    auto sixth = connect("127.0.0.1");
    EXPECT_TRUE(closedByServer(*sixth));
    // Another address is not affected; nor is this one once a connection goes.
    EXPECT_EQ(HttpClient(port).post("/rest/UserService/logout").status, 0) << "127.0.0.1 is at its cap";
    // Frees one of the five places. The server notices the close a little later, so the request is
    // retried for about three seconds.
    held.pop_back();
    int status = 0;
    for (int i = 0; i < 60 && status != 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        status = HttpClient(port).post("/rest/UserService/logout").status;
    }
    EXPECT_EQ(status, 200);
    auto other = connect("127.0.0.2");
    struct timeval tv{0, 300000};
    // Here the timeout is the wanted result: -1 after 0.3 seconds means the connection is still
    // open and silent, where 0 would mean it was closed.
    setsockopt(other->native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char b;
    EXPECT_EQ(::recv(other->native_handle(), &b, 1, 0), -1) << "127.0.0.2 is held open, waiting for a request";
}

// With every descriptor in use the server neither spins nor leaves new clients waiting.
TEST_F(Hostile, OutOfDescriptorsTheServerPausesAndRefusesAtOnce) {
    LogCapture log;
    start();
    // A request whose client then hangs up, while descriptors are still free: the server meets an end of
    // stream before it runs short. (The sanitizers' dynamic-type check opens a pipe the first time it meets
    // a type, and reports any object it then cannot read as having no valid type.)
    EXPECT_EQ(HttpClient(port).post("/rest/UserService/logout").status, 200);
    // Gives the server time to notice the hang-up before descriptors become scarce.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    namespace net = boost::asio;
    net::io_context ioc;
    // The clients' sockets are made first, so that only the server runs short.
    std::vector<std::unique_ptr<net::ip::tcp::socket>> clients;
    for (int i = 0; i < 40; ++i) {
        clients.push_back(std::make_unique<net::ip::tcp::socket>(ioc));
        // Opening takes the descriptor now, so a later connect needs no new one. The server shares
        // this process and its limit, and would otherwise compete with the clients.
        clients.back()->open(net::ip::tcp::v4());
    }
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    int used = 0;
    // fcntl fails on a number that is not open, so this counts the descriptors in use below 4096.
    for (int fd = 0; fd < 4096; ++fd)
        used += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    rlimit low = old;
    // The limit bounds descriptor numbers, not their count. With 60 in use and no gaps it becomes
    // 63, which leaves 60, 61 and 62 to the server. Only the soft limit changes, so the old value
    // can be restored without privileges.
    low.rlim_cur = static_cast<rlim_t>(used + 3);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    size_t connected = 0;
    for (; connected < clients.size() && !log.has("out of file descriptors"); ++connected) {
        boost::system::error_code ec;
        // The kernel completes a connection while it waits in the listen queue, so this succeeds
        // even when the server has no descriptor left to accept it. The pause after it lets the
        // server take clients one at a time.
        clients[connected]->connect(
            net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
        ASSERT_FALSE(ec) << ec.message();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // Kept in a variable and asserted only after the limit is restored, as a failed ASSERT here
    // would leave the process short of descriptors.
    bool paused = log.waitFor("out of file descriptors", 2.0);
    rusage a{}, b{};
    // Usage is measured for the whole process, server threads included. This thread sleeps for the
    // half second, so a spinning accept loop would show up as about 0.5 seconds of processor time,
    // over the 0.3 allowed.
    getrusage(RUSAGE_SELF, &a);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    getrusage(RUSAGE_SELF, &b);
    // Adds user and system time. The microsecond part may be negative: from 1.9 s to 2.1 s is 1 -
    // 0.8 = 0.2.
    double cpu = double(b.ru_utime.tv_sec - a.ru_utime.tv_sec) + (b.ru_utime.tv_usec - a.ru_utime.tv_usec) / 1e6 +
                 double(b.ru_stime.tv_sec - a.ru_stime.tv_sec) + (b.ru_stime.tv_usec - a.ru_stime.tv_usec) / 1e6;
    // A client that comes now is taken by the reserve descriptor and closed: it hears at once.
    bool closedAtOnce = false;
    // Needs a socket the loop above has not used; if none is left, closedAtOnce stays false and
    // the test fails.
    if (connected < clients.size()) {
        auto& late = *clients[connected];
        boost::system::error_code ec;
        late.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
        struct timeval tv{2, 0};
        setsockopt(late.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char c;
        ssize_t n = ::recv(late.native_handle(), &c, 1, 0);
        // Both an orderly end and a reset count as being told at once; a timeout after two seconds
        // does not.
        closedAtOnce = !ec && (n == 0 || (n < 0 && errno == ECONNRESET));
    }
    // The clients close and the limit is restored before the first assertion, so a failure below
    // does not affect later tests.
    clients.clear();
    setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_TRUE(paused);
    EXPECT_LT(cpu, 0.3) << "no busy loop while descriptors are out";
    EXPECT_TRUE(closedAtOnce);
    // Descriptors free again: the server accepts as before.
    int status = 0;
    // The paused server may need a moment to resume accepting, so the request is tried up to 60
    // times, 50 ms apart.
    for (int i = 0; i < 60 && status != 200; ++i) {
        status = HttpClient(port).post("/rest/UserService/logout").status;
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(status, 200);
}
