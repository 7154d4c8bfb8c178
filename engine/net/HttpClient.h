#pragma once

#include <memory>
#include <string>

#include "engine/net/HttpRequest.h"

namespace engine {

// Process-wide HTTP client (GET, POST, PUT) on libcurl. One worker thread drives all requests at once;
// every response is delivered on the main thread through the scheduler's queue. HTTPS verifies the
// server's certificate and host name.
//
// Cookies and time-outs are client-wide settings: they outlive destroyInstance() and the next instance
// applies them again. With cookies on, every request shares one jar that is loaded when cookies are
// switched on and written (mode 0600) whenever a response changes it, so a login survives a restart.
//
// Status of a response: the HTTP status, or HttpResponse::kStatusTransportError (-1) when no HTTP answer
// came (connection refused, unknown host, certificate rejected...), HttpResponse::kStatusTimeout (-2) when
// the connect or the read time-out passed.
//
// All calls on the main thread.
class HttpClient {
  public:
    static HttpClient* getInstance();
    // Destroys the instance; the next getInstance() creates a new one. Safe inside a response callback
    // (the `client` argument of that callback is not valid afterwards). Requests still in flight are
    // aborted and answered with kStatusTransportError and a null client.
    static void destroyInstance();

    // Cookies on, kept in `cookieFile`, or in "<writable dir>/cookies.txt" when null or empty.
    void enableCookies(const char* cookieFile = nullptr);
    bool isCookiesEnabled() const;
    // Forgets every cookie, in memory and in the cookie file (which is removed). Requests sent afterwards
    // carry none; an answer already on its way may still set one.
    void clearCookies();
    const std::string& getCookieFilename() const;

    // Seconds. Connect: to establish the connection. Read: the longest silence of the server while the
    // request runs. Both apply to requests sent afterwards.
    void setTimeoutForConnect(int seconds);
    int getTimeoutForConnect() const;
    void setTimeoutForRead(int seconds);
    int getTimeoutForRead() const;
    // Extra certificate authorities (PEM file) on top of the system's, "" for none (tests, pinned servers).
    void setSslCaFile(const std::string& path);

    // Sends asynchronously; the request is retained until its response has been delivered.
    void send(HttpRequest* request);
    // Same as send(); kept for callers that expect an immediate variant.
    void sendImmediate(HttpRequest* request) { send(request); }

    // Number of requests sent and not yet answered.
    size_t pendingCount() const;

  private:
    HttpClient();
    ~HttpClient();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
