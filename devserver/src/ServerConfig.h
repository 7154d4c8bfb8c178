#pragma once
// Settings of kelserver, from the command line, the environment or a test.
#include <cstdint>
#include <string>

namespace devserver {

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
    double dealPause = 1;
    double resultPause = 5;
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
};

}  // namespace devserver
