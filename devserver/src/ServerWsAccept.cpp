// Table connections: the WebSocket handshake.
#include "ServerHttp.h"
#include "ServerWs.h"

namespace devserver {

// The pending handshake handler holds the session through shared_from_this(), so a shared_ptr must
// already own the session when this is called, as startTableConnection() ensures.
void WsSession::start(http::request<http::string_body> req) {
    // Ten seconds bound the handshake. Beast's idle timeout and its own pings stay off because
    // tick() watches for silence once the table is joined.
    ws_.set_option(
        websocket::stream_base::timeout{std::chrono::seconds(10), websocket::stream_base::none(), false});
    ws_.read_message_max(64 * 1024);
    ws_.text(true);
    boost::system::error_code bufferError;  // without it the kernel's own size stays, nothing else changes
    beast::get_lowest_layer(ws_).socket().set_option(net::socket_base::send_buffer_size(impl_.config.sendBufferBytes),
                                                     bufferError);
    ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) { self->onAccept(ec); });
}

void WsSession::onAccept(beast::error_code ec) {
    if (ec || impl_.stopping) {
        Log::line("ws: handshake of user " + std::to_string(userId_) + " failed: " + ec.message());
        closed_ = true;
        return;
    }
    // Must be set before attach(): send() starts a write only when accepted_ is true and the queue
    // was empty, so a frame queued earlier would block all later ones.
    accepted_ = true;
    lastRecv_ = lastSend_ = Clock::now();
    impl_.attach(shared_from_this());
    doRead();
    tick();
}

void startTableConnection(Server::Impl& impl, tcp::socket socket, int userId, TableKey key,
                          std::unique_ptr<AddressSlot> slot, http::request<http::string_body> req) {
    auto ws = std::make_shared<WsSession>(impl, std::move(socket), userId, key, std::move(slot));
    ws->start(std::move(req));
}

}  // namespace devserver
