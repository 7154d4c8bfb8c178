// GamePeer: reading and writing frames, and the end of a connection (GamePeerImpl.h).
#include "support/GamePeerImpl.h"

namespace test {

void GamePeer::Impl::read(const std::shared_ptr<PeerConnection>& conn) {
    // async_read appends to the buffer, so the last frame must be dropped first: otherwise "ab"
    // followed by "cd" would be recorded as "abcd".
    conn->buffer.consume(conn->buffer.size());
    conn->ws.async_read(conn->buffer, [this, conn](beast::error_code ec, size_t) {
        // A close frame from the client yields its code; any other failure, such as a cut
        // connection, is reported as 0.
        if (ec) return ended(conn, ec == websocket::error::closed ? conn->ws.reason().code : 0);
        std::string frame = beast::buffers_to_string(conn->buffer.data());
        // Copied under the lock but called outside it, so a script may use the peer's locking
        // methods. It stays empty for binary frames, which are neither recorded nor answered.
        Script s;
        if (conn->ws.got_text()) {
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back(frame);
            s = script;
        }
        changed.notify_all();
        if (s)
            for (auto& reply : s(frame))
                enqueue(conn, std::move(reply), false);
        read(conn);
    });
}

void GamePeer::Impl::ended(const std::shared_ptr<PeerConnection>& conn, uint16_t code) {
    if (conn->ended) return;
    conn->ended = true;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A connection that failed before opening was never counted; lowering the unsigned counter
        // for it could wrap below zero.
        if (conn->open) {
            --openConnections;
            closeCodes.push_back(code);
        }
    }
    conn->open = false;
    beast::error_code ignored;
    conn->ws.next_layer().socket().close(ignored);
    changed.notify_all();
}

// Must run on the io thread, as the queue has no lock. Beast allows one write at a time per
// stream, and a frame stays queued until its write completes. So size 1 means the stream was idle:
// A starts at once, B makes the size 2 and waits for A's handler.
void GamePeer::Impl::enqueue(const std::shared_ptr<PeerConnection>& conn, std::string data, bool binary) {
    if (!conn->open) return;
    conn->queue.emplace_back(std::move(data), binary);
    if (conn->queue.size() == 1) writeNext(conn);
}

void GamePeer::Impl::writeNext(const std::shared_ptr<PeerConnection>& conn) {
    conn->ws.binary(conn->queue.front().second);
    // The buffer points into the front element; appending to a deque leaves that element in place,
    // and it is popped only once the write is done.
    conn->ws.async_write(asio::buffer(conn->queue.front().first), [this, conn](beast::error_code ec, size_t) {
        conn->queue.pop_front();
        if (ec) {
            conn->queue.clear();
            return;
        }
        if (!conn->queue.empty() && conn->open) writeNext(conn);
    });
}

// Writes generated frames one after another, each built right before its write.
void GamePeer::Impl::writeGenerated(const std::shared_ptr<PeerConnection>& conn, size_t i, size_t count,
                                    const std::shared_ptr<std::function<std::string(size_t)>>& make) {
    // Indexes run from 0 to count - 1, each step started by the previous write's handler; a count
    // of 0 sends nothing.
    if (i >= count || !conn->open) return;
    auto frame = std::make_shared<std::string>((*make)(i));
    // Set each time, since an earlier binary frame leaves the stream in binary mode.
    conn->ws.text(true);
    conn->ws.async_write(asio::buffer(*frame),
                         [this, conn, i, count, make, frame](beast::error_code ec, size_t) {
                             if (ec) return;
                             writeGenerated(conn, i + 1, count, make);
                         });
}

}  // namespace test
