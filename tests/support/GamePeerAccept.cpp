// GamePeer: taking connections and the opening handshake (GamePeerImpl.h).
#include "support/GamePeerImpl.h"

namespace test {

// Keeps one accept pending and queues the next from the handler. Closing the acceptor in stop()
// delivers an error, which ends the chain.
void GamePeer::Impl::accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec) return;  // acceptor closed
        auto conn = std::make_shared<PeerConnection>(std::move(socket));
        conns.push_back(conn);
        bool stall, reject;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stall = stallHandshake;
            reject = rejectStatus != 0;
        }
        (void)reject;
        // A stalled connection stays in conns, which keeps its socket open while nothing is read
        // from it.
        if (!stall) readUpgrade(conn);
        accept();
    });
}

// Reads the HTTP request separately from the WebSocket accept, so the target can be recorded and
// the upgrade refused before any handshake reply is sent.
void GamePeer::Impl::readUpgrade(const std::shared_ptr<PeerConnection>& conn) {
    http::async_read(
        conn->ws.next_layer(), conn->buffer, conn->request, [this, conn](beast::error_code ec, size_t) {
            if (ec) return ended(conn, 0);
            int status;
            {
                std::lock_guard<std::mutex> lock(mutex);
                targets.push_back(std::string(conn->request.target()));
                status = rejectStatus;
                // Counted before the accept starts, so a client that sees its handshake done is
                // already covered by awaitHandshakes(). Refused requests are not counted.
                if (status == 0) ++handshaking;
            }
            changed.notify_all();
            if (status != 0) {
                // Shared with the handler because async_write keeps a reference to the response
                // until it completes.
                auto res = std::make_shared<http::response<http::string_body>>(
                    static_cast<http::status>(status), conn->request.version());
                res->set(http::field::connection, "close");
                res->prepare_payload();
                http::async_write(conn->ws.next_layer(), *res, [conn, res](beast::error_code, size_t) {
                    beast::error_code ignored;
                    conn->ws.next_layer().socket().close(ignored);
                });
                return;
            }
            conn->ws.async_accept(conn->request, [this, conn](beast::error_code ec2) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    // Lowered on failure too, or awaitHandshakes() would sit out its full timeout.
                    --handshaking;
                    if (!ec2) {
                        ++connections;
                        ++openConnections;
                    }
                }
                if (ec2) return ended(conn, 0);
                // Set in the same handler that lowered the count, so an action posted by a woken
                // caller runs later on this thread and finds the connection open.
                conn->open = true;
                changed.notify_all();
                read(conn);
            });
        });
}

}  // namespace test
