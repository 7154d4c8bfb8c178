// kelserver: the development lobby and game server.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Log.h"
#include "Server.h"

namespace {

// Prints to stderr for --help as well; the caller chooses the exit code.
void usage() {
    std::fprintf(
        stderr,
        "usage: kelserver --listen HOST:PORT --db FILE [--seed N] [--bots N] [--turn-seconds S]\n"
        "                 [--bot-delay S] [--hand-pause S] [--hole-pause S] [--deal-pause S]\n"
        "                 [--result-pause S] [--time-scale F] [--send-timeout S] [--recv-timeout S]\n"
        "                 [--sms-code CODE] [--store-key KEY] [--dev-password PASSWORD]\n"
        "                 [--start-chips N] [--rate-limits on|off] [--prefer [ACCOUNT:]NAME=VALUE]...\n"
        "                 [--static DIR] [--max-tables N] [--code-key KEY] [--sessions-per-account N]\n"
        "                 [--max-connections-per-address N] [--rooms-per-hour N] [--room-idle-seconds S]\n"
        "                 [--max-spectators N]\n"
        "environment: KELSERVER_STORE_KEY, KELSERVER_DEV_PASSWORD, KELSERVER_CODE_KEY (the options win)\n");
}

// Accepts a whole argument that is a number of 0 or more: "1.5" and "1e3" pass, "5s" fails on its
// trailing letter, and "-1" and "nan" fail the comparison. `out` is written even when the result
// is false.
bool number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == '\0' && out >= 0;
}

}  // namespace

// Exit codes: 0 after --help or a finished run, 1 when the server can't start, 2 for a bad command
// line.
int main(int argc, char** argv) {
    devserver::ServerConfig config;
    config.port = 8090;
    config.dbPath = "kelserver.db";
    // The environment is read before the arguments, which is what lets the options override it.
    if (const char* key = std::getenv("KELSERVER_STORE_KEY")) config.storeKey = key;
    if (const char* pw = std::getenv("KELSERVER_DEV_PASSWORD")) config.devPassword = pw;
    if (const char* key = std::getenv("KELSERVER_CODE_KEY")) config.codeKey = key;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Tested before the check for a value, because help is the one option that takes none.
        if (a == "-h" || a == "--help") {
            usage();
            return 0;
        }
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        // Takes the next argument as the value whatever it looks like, so "--seed --help"
        // complains about a number instead of printing the help.
        const char* v = argv[++i];
        double n = 0;
        // Worked out for every option, but it matters only to those below the `!numeric` branch;
        // "--db 5" still names a file.
        bool numeric = number(v, n);
        if (a == "--listen") {
            std::string s = v;
            // Splits at the last colon, so a host may contain colons itself: "[::1]:9000" gives
            // host "[::1]" and port 9000.
            size_t colon = s.rfind(':');
            if (colon == std::string::npos) {
                usage();
                return 2;
            }
            config.host = s.substr(0, colon);
            config.port = std::atoi(s.c_str() + colon + 1);
        } else if (a == "--db") {
            config.dbPath = v;
        } else if (a == "--sms-code") {
            config.smsCode = v;
        } else if (a == "--store-key") {
            config.storeKey = v;
        } else if (a == "--dev-password") {
            config.devPassword = v;
        } else if (a == "--code-key") {
            config.codeKey = v;
        } else if (a == "--static") {
            config.staticDir = v;
        } else if (a == "--prefer") {
            std::string p = v;
            // Only the name must not be empty: "chips=" passes, "=5" does not.
            if (p.find('=') == std::string::npos || p.front() == '=') {
                std::fprintf(stderr, "kelserver: --prefer needs [ACCOUNT:]NAME=VALUE, not %s\n", v);
                return 2;
            }
            // Repeated --prefer options add up in the order given, whereas a repeat of another
            // option replaces the earlier value.
            config.prefers.push_back(p);
        } else if (a == "--rate-limits") {
            std::string p = v;
            if (p != "on" && p != "off") {
                std::fprintf(stderr, "kelserver: --rate-limits is on or off, not %s\n", v);
                return 2;
            }
            config.limits.enabled = p == "on";
        } else if (!numeric) {
            std::fprintf(stderr, "kelserver: %s needs a number, not %s\n", a.c_str(), v);
            return 2;
        } else if (a == "--seed") {
            // The seed passes through a double, so whole numbers are exact only up to 2^53; larger
            // ones may be rounded.
            config.seed = static_cast<uint64_t>(n);
            // A separate flag, so that "--seed 0" still counts as a given seed.
            config.seeded = true;
        } else if (a == "--bots") {
            // Counts drop their fraction: 2.9 becomes 2.
            config.bots = static_cast<int>(n);
        } else if (a == "--turn-seconds") {
            // Kept as a double, so fractions of a second such as 0.5 work here.
            config.turnSeconds = n;
        } else if (a == "--bot-delay") {
            config.botDelay = n;
        } else if (a == "--hand-pause") {
            config.handPause = n;
        } else if (a == "--deal-pause") {
            config.dealPause = n;
        } else if (a == "--hole-pause") {
            config.holePause = n;
        } else if (a == "--time-scale") {
            config.timeScale = n;
        } else if (a == "--max-tables") {
            config.maxTablesPerZone = static_cast<int>(n);
        } else if (a == "--result-pause") {
            config.resultPause = n;
        } else if (a == "--send-timeout") {
            // Unlike the pauses, both timeouts are cut to whole numbers: 2.5 becomes 2, and 0.5
            // becomes 0.
            config.sendTimeout = static_cast<int>(n);
        } else if (a == "--recv-timeout") {
            config.recvTimeout = static_cast<int>(n);
        } else if (a == "--start-chips") {
            config.startChips = static_cast<int64_t>(n);
        } else if (a == "--sessions-per-account") {
            config.sessionsPerAccount = static_cast<int>(n);
        } else if (a == "--max-connections-per-address") {
            config.maxConnectionsPerAddress = static_cast<int>(n);
        } else if (a == "--rooms-per-hour") {
            config.roomsPerAccountHour = static_cast<int>(n);
        } else if (a == "--room-idle-seconds") {
            config.roomIdleSeconds = n;
        } else if (a == "--max-spectators") {
            config.maxSpectators = static_cast<int>(n);
        } else {
            usage();
            return 2;
        }
    }
    // Built only after the whole command line has been accepted, so a bad option ends the program
    // before anything is started.
    devserver::Server server(config);
    if (!server.start()) {
        std::fprintf(stderr, "kelserver: %s\n", server.error().c_str());
        return 1;
    }
    server.run(true);
    return 0;
}
