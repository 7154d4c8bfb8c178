#pragma once
// Loopback clients for the dev server tests: an HTTP client with a cookie jar and a table WebSocket client.
#include <rapidjson/document.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "Server.h"

namespace devtest {

struct HttpResult {
    int status = 0;
    std::string body;
    std::vector<std::string> setCookies;
    rapidjson::Document json() const;
};

class HttpClient {
  public:
    explicit HttpClient(int port) : port_(port) {}
    HttpResult get(const std::string& path, const std::map<std::string, std::string>& params = {});
    HttpResult post(const std::string& path, const std::map<std::string, std::string>& params = {});
    const std::string& session() const { return session_; }
    void setSession(const std::string& s) { session_ = s; }

  private:
    HttpResult request(bool post, const std::string& target, const std::string& body);
    int port_;
    std::string session_;
};

class WsClient {
  public:
    WsClient();
    ~WsClient();
    // Connects to "/TolvSocketBean/..." with the token; false when refused.
    bool connect(int port, const std::string& target);
    void send(const std::string& text);
    // Next frame within the time, pings skipped unless asked for; empty when none came or the peer closed.
    std::optional<std::string> next(double seconds = 3.0, bool skipPings = true);
    // Next frame of a type; frames of other types before it are passed over (they stay in `received()`).
    std::optional<std::string> nextOfType(int type, double seconds = 3.0);
    bool closedByPeer(double seconds);
    const std::vector<std::string>& received() const;

  private:
    // Next frame `wanted` accepts within the time, the others passed over.
    std::optional<std::string> nextMatching(double seconds, const std::function<bool(const std::string&)>& wanted);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The HTTP status a WebSocket upgrade request to the target gets (101 when accepted).
int upgradeStatus(int port, const std::string& target);
rapidjson::Document parse(const std::string& text);
int typeOf(const std::string& frame);
std::string encode(const std::string& s);

// Timers on a clock that moves only when told to, for tables driven without a network.
class VirtualClock {
  public:
    uint64_t schedule(double seconds, std::function<void()> fn);
    void cancel(uint64_t id) { fns_.erase(id); }
    // Runs every timer due within the next `seconds`, in order of their due times.
    void advance(double seconds);
    double now() const { return now_; }

  private:
    struct Timer {
        double due;
        uint64_t id;
        bool operator<(const Timer& o) const { return due != o.due ? due > o.due : id > o.id; }
    };
    std::priority_queue<Timer> timers_;
    std::map<uint64_t, std::function<void()>> fns_;
    double now_ = 0;
    uint64_t next_ = 0;
};

// A database file of the name in the test build folder, removed with its journal files first.
std::string freshDbPath(const char* name);

// A server on a free loopback port, running on its own thread, with no bots and no delays by default.
std::unique_ptr<devserver::Server> startServer(devserver::ServerConfig config);
devserver::ServerConfig quickConfig();

}  // namespace devtest
