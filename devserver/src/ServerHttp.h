#pragma once
// An HTTP connection: lobby requests (answered on the lobby's thread), static files, and the upgrade to a
// table connection. Its Boost.Beast operations are split over two files, ServerHttpRead.cpp (requests,
// the upgrade) and ServerHttpWrite.cpp (replies); the rest of the server sees it as an HttpConnection
// (ServerImpl.h).
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <optional>

#include "ServerImpl.h"

namespace devserver {

namespace beast = boost::beast;
namespace http = beast::http;

// Starts a player's table connection on the socket of an HTTP connection that asked for the upgrade
// (ServerWsAccept.cpp).
void startTableConnection(Server::Impl& impl, tcp::socket socket, int userId, TableKey key,
                          std::unique_ptr<AddressSlot> slot, http::request<http::string_body> req);

class HttpSession : public HttpConnection, public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(Server::Impl& impl, tcp::socket socket, std::unique_ptr<AddressSlot> slot)
        : impl_(impl), stream_(std::move(socket)), slot_(std::move(slot)) {}

    void start() override { doRead(); }
    void close() override;

  private:
    void doRead();
    void onRead(beast::error_code ec);
    void answer(const LobbyRequest& lr, const LobbyReply& reply, Clock::time_point started);
    void serveStatic(http::request<http::string_body>& req, const std::string& path);
    void refuse(http::request<http::string_body>& req, http::status st, const std::string& why);
    // Table address: "/TolvSocketBean/<zone>[@<room>];jsessionid=<token>".
    void upgrade(http::request<http::string_body> req);

    Server::Impl& impl_;
    beast::tcp_stream stream_;
    std::unique_ptr<AddressSlot> slot_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace devserver
