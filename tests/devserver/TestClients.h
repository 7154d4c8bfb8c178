#pragma once
// Loopback clients for the dev server tests: an HTTP client with a cookie jar and a table WebSocket client.
#include <rapidjson/document.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Server.h"
#include "VirtualClock.h"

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
using VirtualClock = devserver::VirtualClock;

// A database file of the name in the test build folder, removed with its journal files first.
std::string freshDbPath(const char* name);

// A server on a free loopback port, running on its own thread, with no bots and no delays by default.
std::unique_ptr<devserver::Server> startServer(devserver::ServerConfig config);
devserver::ServerConfig quickConfig();

}  // namespace devtest
