#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// WebSocket client (ws:// and wss://, TLS verifies the certificate and the host name) on Boost.Beast.
// The connection runs on the network thread; every event reaches the delegate on the main thread.
//
// - init() returns false for a URL it cannot use; then no event ever follows.
// - A failed connection (refused, unknown host, rejected certificate, handshake refused, time-out)
//   delivers onError, then onClose. So does a broken connection, an invalid frame from the server and a
//   message over the frame size limit (the connection is closed with code 1009 first).
// - close() may be called any number of times, in any state. The close event comes later on the main
//   thread, at most once per socket, never inside close(). After close() no message is delivered.
// - Sending while the socket is not open is logged and ignored.
// - Deleting the object closes the connection; no event is delivered afterwards (also from inside a
//   callback). The engine never deletes a socket: its creator does.
// All calls on the main thread.
class WebSocket {
  public:
    enum class State { CONNECTING, OPEN, CLOSING, CLOSED };
    enum class ErrorCode { TIME_OUT, CONNECTION_FAILURE, UNKNOWN };

    struct Data {
        const char* bytes = nullptr;
        size_t len = 0;
        bool isBinary = false;
    };

    class Delegate {
      public:
        virtual ~Delegate() = default;
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const Data& data) = 0;
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    static constexpr size_t kDefaultMaxMessageSize = 1024 * 1024;

    WebSocket();
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Starts connecting to `url`, which is used as given (path parameters such as ";jsessionid=..." and the
    // query are sent unchanged). `protocols`: sub-protocols to offer, none when null. `caFile`: a PEM file of
    // authorities to trust in place of the system's (wss:// only), "" for the system's.
    bool init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr,
              const std::string& caFile = "");

    // A text frame.
    void send(const std::string& message);
    // A binary frame.
    void send(const unsigned char* data, size_t length);
    void close();
    void closeAsync() { close(); }

    State getReadyState() const;
    const std::string& getUrl() const;
    // Text of the last error, "" when none.
    const std::string& getLastError() const;

    // Settings read by init(): the connect (and closing handshake) time-out in seconds, and the largest
    // message accepted from the server.
    void setConnectTimeout(int seconds);
    void setMaxMessageSize(size_t bytes);

    struct Impl;

  private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
