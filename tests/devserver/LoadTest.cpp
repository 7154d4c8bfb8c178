// The server under load on loopback: thousands of table connections, one client abusing each path at once,
// and a seated player who keeps playing. KELSERVER_LOAD_CONNECTIONS sets the number of table connections
// (a CI-sized default); KELSERVER_LOAD_SECONDS the time the abusers run.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "Crypto.h"
#include "Database.h"
#include "Log.h"
#include "TestClients.h"

using devtest::HttpClient;
using devtest::parse;
using devtest::typeOf;
using devtest::WsClient;
using Clock = std::chrono::steady_clock;

namespace {

int64_t rssKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    }
    return 0;
}

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// A table connection that completes the handshake and then only sits there, from a given loopback address.
int idleTableConnection(int port, const std::string& from, const std::string& target) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    struct timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    std::string req = "GET " + target +
                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) {
        ::close(fd);
        return -1;
    }
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 4096 && ::recv(fd, &c, 1, 0) == 1)
        head.push_back(c);
    if (head.rfind("HTTP/1.1 101", 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Abuse {
    std::atomic<int> prefer429{0}, rooms429{0}, third429{0}, sms429{0}, logins{0};
    std::atomic<int> floodHeld{0}, floodRefused{0}, chatSent{0};
};

}  // namespace

TEST(Load, ThousandsOfConnectionsAndAnAbuserOnEveryPathLeaveASeatedPlayerPlaying) {
    const int connections = std::max(10, envInt("KELSERVER_LOAD_CONNECTIONS", 600));
    const double seconds = std::max(1, envInt("KELSERVER_LOAD_SECONDS", 4));
    std::atomic<bool> queueDropped{false};
    devserver::Log::setSink([&](const std::string& line) {
        if (line.find("over the limit") != std::string::npos && line.find("disconnected") != std::string::npos)
            queueDropped = true;
    });
    devserver::Crypto::init();
    // The accounts of the table connections, with their sessions, go straight into the database.
    std::string path = devtest::freshDbPath("load_test.db");
    std::vector<std::string> tokens;
    {
        devserver::Database db;
        ASSERT_TRUE(db.open(path));
        for (int i = 0; i < connections + 1; ++i) {
            int id = db.createUser(10, "load-" + std::to_string(i), "", "负载" + std::to_string(i), 20000);
            std::string token = "load-token-" + std::to_string(i);
            db.createSession(devserver::Crypto::hashSecret("load-sid-" + std::to_string(i)),
                             devserver::Crypto::hashSecret(token), id, 4000000000LL);
            tokens.push_back(token);
        }
    }
    auto config = devtest::quickConfig();
    config.dbPath = path;
    config.bots = 1;
    config.maxTablesPerZone = 1000;
    config.recvTimeout = 300;  // the idle connections never speak
    config.handPause = 0.3;
    config.resultPause = 0.2;
    config.limits.enabled = true;
    config.limits.guestsPerAddressHour = 12;
    auto server = devtest::startServer(config);
    ASSERT_TRUE(server);
    int port = server->port();
    const int64_t rssBefore = rssKb();

    // Table connections, eighty from each loopback address, placed by the server.
    std::vector<int> idle;
    auto connectStarted = Clock::now();
    for (int i = 0; i < connections; ++i) {
        std::string from = "127.0.0." + std::to_string(2 + i / 80);
        int fd = idleTableConnection(port, from, "/TolvSocketBean/1;jsessionid=" + tokens[i]);
        if (fd >= 0) idle.push_back(fd);
    }
    double connectSeconds = std::chrono::duration<double>(Clock::now() - connectStarted).count();
    EXPECT_EQ(static_cast<int>(idle.size()), connections) << "every table connection was taken";
    const int64_t rssConnected = rssKb();

    // The seated player, at a table of his own with a bot (opened after the others, so that
    // nobody is placed there).
    const int seatedIndex = connections;
    WsClient seated;
    ASSERT_TRUE(seated.connect(port, "/TolvSocketBean/1@1000;jsessionid=" + tokens[seatedIndex]));
    auto info = seated.nextOfType(19);
    ASSERT_TRUE(info);
    seated.send(R"({"7":12})");
    auto sat = seated.nextOfType(12, 5);
    ASSERT_TRUE(sat);
    int selfId = parse(*sat)["2"].GetInt();

    // One abuser per path, all at once.
    Abuse abuse;
    std::atomic<bool> stop{false};
    std::vector<std::thread> abusers;
    auto guest = [&](rapidjson::Document* u) {
        HttpClient c(port);
        auto r = c.post("/rest/UserService/login_guest", {{"username", ""}, {"password", ""}});
        if (u) *u = r.json();
        return c;
    };
    abusers.emplace_back([&] {  // switches
        HttpClient c = guest(nullptr);
        for (int k = 0; !stop; ++k) {
            if (c.post("/rest/DevService/prefer", {{"name", "n" + std::to_string(k)}, {"value", std::string(256, 'v')}})
                    .status == 429)
                ++abuse.prefer429;
        }
    });
    abusers.emplace_back([&] {  // the same guest logging in again and again
        rapidjson::Document u;
        guest(&u);
        std::string name = u.IsObject() && u.HasMember("name") ? u["name"].GetString() : "";
        while (!stop) {
            HttpClient c(port);
            if (c.post("/rest/UserService/login_guest", {{"username", name}, {"password", name}}).status == 200)
                ++abuse.logins;
        }
    });
    abusers.emplace_back([&] {  // a table client that asks and never reads
        rapidjson::Document u;
        guest(&u);
        if (!u.IsObject() || !u.HasMember("token")) return;
        WsClient ws;
        if (!ws.connect(port, std::string("/TolvSocketBean/1@999;jsessionid=") + u["token"].GetString())) return;
        const std::string ask = R"({"7":10,"2":)" + std::to_string(u["id"].GetInt()) + "}";
        while (!stop && !queueDropped)
            ws.send(ask);
    });
    abusers.emplace_back([&] {  // connections from one address, far more than it may hold
        std::vector<int> open;
        while (!stop && open.size() < 300) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in local{}, remote{};
            local.sin_family = remote.sin_family = AF_INET;
            inet_pton(AF_INET, "127.0.0.250", &local.sin_addr);
            inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
            remote.sin_port = htons(static_cast<uint16_t>(port));
            if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
                ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
                ::close(fd);
                break;
            }
            open.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (int fd : open) {
            char c;
            if (::recv(fd, &c, 1, MSG_DONTWAIT) == 0) {
                ++abuse.floodRefused;
            } else {
                ++abuse.floodHeld;
            }
        }
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (int fd : open)
            ::close(fd);
    });
    abusers.emplace_back([&] {  // rooms, and then new third-party accounts
        HttpClient c = guest(nullptr);
        while (!stop && abuse.rooms429 < 50) {
            if (c.post("/rest/GameService/room", {{"zoneId", "9"}}).status == 429) ++abuse.rooms429;
        }
        for (int k = 0; !stop && abuse.third429 < 50; ++k) {
            if (c.post("/rest/UserService/login_third", {{"usertype", "8"}, {"usertoken", "wxdev-load" + std::to_string(k)}})
                    .status == 429)
                ++abuse.third429;
        }
    });
    abusers.emplace_back([&] {  // text-message codes, sent and guessed
        HttpClient c(port);
        for (int k = 0; !stop; ++k) {
            int s1 = c.post("/rest/UserService/send_vsms", {{"mobile", "13900000077"}}).status;
            int s2 = c.post("/rest/UserService/login_mobile", {{"mobile", "13900000077"}, {"vcode", std::to_string(100000 + k)}})
                         .status;
            if (s1 == 429 || s2 == 429) ++abuse.sms429;
        }
    });
    abusers.emplace_back([&] {  // chat at the seated player's table, as fast as a socket takes it
        rapidjson::Document u;
        guest(&u);
        if (!u.IsObject() || !u.HasMember("token")) return;
        WsClient ws;
        if (!ws.connect(port, std::string("/TolvSocketBean/1@1000;jsessionid=") + u["token"].GetString())) return;
        while (!stop) {
            ws.send(R"({"7":7,"100":0,"103":3})");
            ++abuse.chatSent;
        }
    });

    // The seated player asks for his own details again and again, and plays his turns.
    std::vector<double> latencies;
    double longestGap = 0;
    int overs = 0, asked = 0;
    auto lastFrame = Clock::now();
    auto until = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    while (Clock::now() < until) {
        seated.send(R"({"7":10,"2":)" + std::to_string(selfId) + "}");
        ++asked;
        auto sentAt = Clock::now();
        while (Clock::now() < sentAt + std::chrono::seconds(5)) {
            auto f = seated.next(5.0, false);
            if (!f) break;
            auto now = Clock::now();
            longestGap = std::max(longestGap, std::chrono::duration<double>(now - lastFrame).count());
            lastFrame = now;
            int type = typeOf(*f);
            if (type == 1 && parse(*f)["2"].GetInt() == selfId) {
                seated.send(parse(*f).HasMember("20") ? R"({"7":2,"18":3,"19":0})" : R"({"7":2,"18":1,"19":0})");
            }
            if (type == 17) ++overs;
            if (type == 10) {
                latencies.push_back(std::chrono::duration<double, std::milli>(now - sentAt).count());
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The client that never reads is dropped once the kernel's buffers and then its queue are full; on a
    // loaded machine (or with the sanitizers) the server answers fewer requests a second and gets there
    // well after the load phase.
    for (auto giveUp = Clock::now() + std::chrono::seconds(60); !queueDropped && Clock::now() < giveUp;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    for (auto& t : abusers)
        t.join();
    const int64_t rssEnd = rssKb();
    for (int fd : idle)
        ::close(fd);

    std::sort(latencies.begin(), latencies.end());
    auto pct = [&](double p) {
        return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, size_t(p * latencies.size()))];
    };
    std::printf(
        "load: %d table connections in %.1f s; seated player: %zu of %d answers, p50 %.1f ms, p99 %.1f ms, "
        "max %.1f ms, longest gap %.2f s, %d hands; RSS %lld kB before, %lld kB connected (%.1f kB a "
        "connection), %lld kB after the abuse; switches 429 x%d, rooms 429 x%d, third-party 429 x%d, codes 429 "
        "x%d, logins %d, flood held %d refused %d, chat sent %d\n",
        connections, connectSeconds, latencies.size(), asked, pct(0.5), pct(0.99),
        latencies.empty() ? 0.0 : latencies.back(), longestGap, overs, static_cast<long long>(rssBefore),
        static_cast<long long>(rssConnected), double(rssConnected - rssBefore) / std::max(1, connections),
        static_cast<long long>(rssEnd), abuse.prefer429.load(), abuse.rooms429.load(), abuse.third429.load(),
        abuse.sms429.load(), abuse.logins.load(), abuse.floodHeld.load(), abuse.floodRefused.load(),
        abuse.chatSent.load());
    ::testing::Test::RecordProperty("p99_ms", std::to_string(pct(0.99)));
    // Every abuser ran into its limit, and the seated player kept playing throughout.
    EXPECT_GT(abuse.prefer429, 0);
    EXPECT_GT(abuse.rooms429, 0);
    EXPECT_GT(abuse.third429, 0);
    EXPECT_GT(abuse.sms429, 0);
    EXPECT_TRUE(queueDropped) << "the client that never reads was dropped";
    EXPECT_LE(abuse.floodHeld, config.maxConnectionsPerAddress);
    EXPECT_GT(abuse.floodRefused, 0);
    EXPECT_GE(static_cast<int>(latencies.size()), asked - 1) << "every request answered";
    EXPECT_GE(overs, 2) << "hands went on";
    EXPECT_LT(longestGap, 3.0) << "no stall of the seated player's table";
    // Memory stays bounded: the abuse adds little to what the connections hold.
    EXPECT_LT(rssEnd - rssConnected, 256 * 1024) << "kB";
    devserver::Log::setSink(nullptr);
    devserver::Log::setQuiet(true);
}
