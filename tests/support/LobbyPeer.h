#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace test {

// What a route answers.
struct Reply {
    using Headers = std::vector<std::pair<std::string, std::string>>;
    Reply(int status_ = 200, std::string body_ = "", int delayMs_ = 0, Headers headers_ = {})
        : status(status_), body(std::move(body_)), delayMs(delayMs_), headers(std::move(headers_)) {}

    int status = 200;
    std::string body;
    // Milliseconds to wait before answering (the wait ends early when the peer stops).
    int delayMs = 0;
    // Extra headers, e.g. {"Set-Cookie", "JSESSIONID=abc; Path=/"}; a name may repeat.
    Headers headers;
    std::string contentType = "application/json;charset=UTF-8";
};

// One request as the peer received it.
struct RecordedRequest {
    std::string method;                              // "GET", "POST", "PUT", ...
    std::string path;                                // decoded path, without the query
    std::string query;                               // raw query text after "?", "" when none
    std::string body;                                // raw body
    std::map<std::string, std::string> queryParams;  // decoded query pairs
    std::map<std::string, std::string> form;         // decoded pairs of an url-encoded body
    std::map<std::string, std::string> cookies;      // from the Cookie header
    std::map<std::string, std::string> headers;      // last value of each header, names as sent
    std::string contentType;
};

// Lobby server on loopback (HTTP, cpp-httplib), started in the constructor on a free port.
// Routes are programmed per test; unknown routes answer 404 with an empty body. Every request is recorded.
//
//   test::LobbyPeer peer;
//   peer.route("POST", "/rest/UserService/login", {200, R"({"code":0})"});
//   director->setHttpBaseUrl(peer.url());            // "http://127.0.0.1:<port>"
//   ... pump the main loop ...
//   EXPECT_EQ(peer.requests().at(0).form.at("name"), "bob");
//
// Thread-safe; handlers run on the peer's own threads.
class LobbyPeer {
  public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    LobbyPeer();
    // HTTPS with this certificate and key (PEM files); url() then starts with "https://".
    LobbyPeer(const std::string& certFile, const std::string& keyFile);
    ~LobbyPeer();
    LobbyPeer(const LobbyPeer&) = delete;
    LobbyPeer& operator=(const LobbyPeer&) = delete;

    // Sets (or replaces) the answer for `method` + exact `path`.
    void route(const std::string& method, const std::string& path, Reply reply);
    // Computes the answer from the request.
    void route(const std::string& method, const std::string& path, Handler handler);

    std::string url() const;  // "http://127.0.0.1:<port>" (or https), no trailing "/"
    int port() const;

    std::vector<RecordedRequest> requests() const;
    // Requests whose path is `path`.
    std::vector<RecordedRequest> requests(const std::string& path) const;
    size_t requestCount() const;
    void clearRequests();
    // Blocks until at least `count` requests arrived (the handler has been entered) or the time-out passes.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Stops serving now (pending delays end); later connections are refused.
    void stop();

    struct Impl;

  private:
    void start();
    std::unique_ptr<Impl> m_impl;
};

// A loopback port with nothing listening on it (for "connection refused").
int unusedPort();
// A loopback port that takes connections into its backlog and never answers them (a server that stalls):
// requests to it stay waiting until their time-out. One per process, open until the process ends.
int silentPort();

// Writes a self-signed certificate for 127.0.0.1 and its key into `dir` ("cert.pem", "key.pem") with the
// openssl command; false when that fails.
bool makeSelfSignedCertificate(const std::string& dir);

// Percent-decoding of form text ("+" is a space).
std::string formDecode(const std::string& text);
// "a=1&b=2" into decoded pairs (a repeated key keeps its last value).
std::map<std::string, std::string> parseForm(const std::string& text);

}  // namespace test
