#pragma once
// Settings of kelserver, from the command line, the environment or a test.
#include <cstdint>
#include <string>
#include <vector>

namespace devserver {

// Throttles of the lobby (see the README for the statuses). Windows are fixed; the counts can be set.
struct RateLimits {
    bool enabled = true;
    int smsPerNumberMinute = 1;
    int smsPerNumberHour = 5;
    int smsPerAddressHour = 10;
    int codeTriesPerNumber = 5;  // wrong codes before the number is locked for an hour
    int codeFailuresPerAddressHour = 20;
    int loginFailuresPerAccount = 5;   // in 15 minutes
    int loginFailuresPerAddress = 20;  // in 15 minutes
    int guestsPerAddressHour = 30;
    // Logins of accounts whose password hash has the interactive cost (each takes a good part of a second
    // of the lobby's thread), right or wrong, per address and minute.
    int slowLoginsPerAddressMinute = 20;
};

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    std::string dbPath = ":memory:";
    uint64_t seed = 0;
    bool seeded = false;  // false: shuffles seeded from the system's randomness
    int bots = 3;         // computer players per table
    double turnSeconds = 40;
    double botDelay = 1.2;
    double handPause = 4;
    double holePause = 1.6;  // the hole cards take this long to arrive on the screens
    double dealPause = 3.0;  // public cards turn face up 2.2 to 3 s after they are dealt
    double resultPause = 5;
    double timeScale = 1;  // multiplies every pause and the turn time (tests shorten them)
    int sendTimeout = 5;
    int recvTimeout = 20;
    // Key of the dev store's receipt signatures. Dev-only default; set KELSERVER_STORE_KEY or --store-key.
    std::string storeKey = "kelserver-dev-store-key";
    // Password of the seeded accounts dev1..dev3. Dev-only default; KELSERVER_DEV_PASSWORD or --dev-password.
    std::string devPassword = "kel-dev-pass";
    // Fixed text-message code for tests; empty: a random code per request (written to the log).
    std::string smsCode;
    int64_t startChips = 20000;
    int64_t sessionSeconds = 7 * 24 * 3600;
    RateLimits limits;
    // Feature switches of the user object: "NAME=VALUE" for every account, "ACCOUNT:NAME=VALUE" for one.
    std::vector<std::string> prefers;
    // Folder of the pictures and pages served under "/static/"; empty: the one beside the sources.
    std::string staticDir;
    // Tables a zone of mode 0 may open; 0: the zone's own limit.
    int maxTablesPerZone = 0;
    // Key of the stored text-message code hashes; empty: a random key per process (codes live minutes).
    std::string codeKey;
    // Live sessions an account may hold; a further login ends the oldest.
    int sessionsPerAccount = 8;
    // Open connections (lobby and tables) from one client address; further ones are closed at once.
    int maxConnectionsPerAddress = 100;
    // Frames and bytes waiting to go out to one table connection; a client that reads slower is dropped.
    int sendQueueFrames = 1024;
    int64_t sendQueueBytes = 1 << 20;
    // The kernel's send buffer of a table connection: what a client does not read waits in the queue above,
    // where the limit is, instead of megabytes of it in the kernel first.
    int sendBufferBytes = 64 * 1024;
    // Friend rooms an account may make within an hour.
    int roomsPerAccountHour = 10;
    // A friend room's table closes once nobody has been in it for this long.
    double roomIdleSeconds = 120;
    // People standing in a table's room besides the six seats.
    int maxSpectators = 50;
};

}  // namespace devserver
