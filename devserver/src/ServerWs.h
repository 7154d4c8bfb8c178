#pragma once
// A player's WebSocket connection to one table: the handshake, the frames both ways, keep-alive and close.
// Its Boost.Beast operations are split over two files, ServerWsAccept.cpp (the handshake) and
// ServerWsFrames.cpp (reads, writes, keep-alive, close), so that neither takes long to build; the rest of
// the server sees it as a TableConnection (ServerImpl.h).
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>

#include "ServerImpl.h"

namespace devserver {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

class WsSession : public TableConnection, public std::enable_shared_from_this<WsSession> {
  public:
    WsSession(Server::Impl& impl, tcp::socket socket, int userId, TableKey key, std::unique_ptr<AddressSlot> slot)
        : impl_(impl), ws_(std::move(socket)), timer_(impl.ioc), userId_(userId), key_(key), slot_(std::move(slot)) {}

    int userId() const override { return userId_; }
    TableKey key() const override { return key_; }

    void start(http::request<http::string_body> req);
    void send(const std::string& frame) override;
    // Closes the connection; with `detached` the table has already been left.
    void close(bool detached) override;

  private:
    void onAccept(beast::error_code ec);
    void doRead();
    void onRead(beast::error_code ec);
    void doWrite();
    // Keep-alive: pings while the table is quiet, and drops a client that stays silent.
    void tick();
    void finish();

    Server::Impl& impl_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    net::steady_timer timer_;
    std::deque<std::string> queue_;
    int64_t queuedBytes_ = 0;
    int userId_;
    TableKey key_;
    std::unique_ptr<AddressSlot> slot_;
    int64_t seq_ = 0;
    bool accepted_ = false;
    bool closed_ = false;
    bool finished_ = false;
    bool detached_ = false;
    Clock::time_point lastRecv_, lastSend_;
};

}  // namespace devserver
