#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test {

// Game server on loopback (WebSocket, Boost.Beast), started in the constructor on a free port.
// It records every text frame it receives and sends what the test scripts. Several clients may connect;
// send/close/drop/sendGarbage act on every open connection.
//
//   test::GamePeer peer;
//   auto* ws = director->initWebsocket(peer.url("/game;jsessionid=abc"), state, message);
//   waitUntil([&] { return peer.connections() == 1; });
//   peer.send(R"({"1":"beted"})");
//   EXPECT_EQ(peer.frames().at(0), R"({"1":"recv"})");
//
// Thread-safe; the peer runs on its own thread.
class GamePeer {
  public:
    // Frames to answer one received frame with (scripted replies); empty for none.
    using Script = std::function<std::vector<std::string>(const std::string& frame)>;

    GamePeer();
    ~GamePeer();
    GamePeer(const GamePeer&) = delete;
    GamePeer& operator=(const GamePeer&) = delete;

    // "ws://127.0.0.1:<port>" followed by `target` (path, path parameters, query).
    std::string url(const std::string& target = "/") const;
    int port() const;

    // Clients that finished the opening handshake, in total / still connected.
    size_t connections() const;
    size_t openConnections() const;
    // Request targets of the handshakes, as received (e.g. "/game;jsessionid=abc").
    std::vector<std::string> targets() const;
    // Text frames received from all clients, in arrival order.
    std::vector<std::string> frames() const;
    size_t frameCount() const;
    // Close frames received from clients (their codes), and connections that ended without one.
    std::vector<uint16_t> closeCodes() const;
    bool waitForConnections(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool waitForFrames(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool waitForDisconnect(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    void setScript(Script script);
    // Answer the TCP connection but never the upgrade request (a stalled server).
    void setStallHandshake(bool stall);
    // Refuse the upgrade with this HTTP status (0: accept).
    void setRejectStatus(int status);

    void send(const std::string& text);
    void sendBinary(const std::string& bytes);
    // `count` text frames built by `make(i)` right before each is written (timestamps stay fresh).
    void sendGenerated(size_t count, std::function<std::string(size_t)> make);
    // Closing handshake from the server side.
    void close(uint16_t code = 1000);
    // Ends the TCP connections at once, without a close frame.
    void drop();
    // Writes bytes that are not a valid WebSocket frame (a reserved opcode) straight to the socket.
    void sendGarbage();

    // Stops serving now; later connections are refused.
    void stop();

    struct Impl;

  private:
    // A client can see its opening handshake done before this side has taken the connection as open, and
    // the actions above touch only open connections: each first waits for handshakes under way.
    void awaitHandshakes();
    std::shared_ptr<Impl> m_impl;
};

}  // namespace test
