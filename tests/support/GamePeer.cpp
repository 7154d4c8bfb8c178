/*
 * Runs a WebSocket server on loopback for tests, with one io thread that performs the socket work.
 * Calls that act on connections post a closure to that thread, so the connection list and each
 * connection's queue and flags need no lock. Counters, recorded frames and settings are shared
 * with the test's threads under one mutex, and the waiting calls sleep on a condition variable
 * signalled when they change. Stopping closes the sockets, ends the io loop and joins the thread
 * before the connections are released.
 */
#include "support/GamePeerImpl.h"

namespace test {

GamePeer::GamePeer() : m_impl(std::make_shared<Impl>()) {
    Impl& impl = *m_impl;
    // Port 0 lets the system choose a free port; the real number is read back below, after the
    // bind.
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    impl.acceptor.open(endpoint.protocol());
    impl.acceptor.set_option(asio::socket_base::reuse_address(true));
    impl.acceptor.bind(endpoint);
    impl.acceptor.listen();
    impl.port = impl.acceptor.local_endpoint().port();
    // Queued before the thread starts because run() returns at once when the context has no work.
    impl.accept();
    impl.thread = std::thread([&impl] { impl.ioc.run(); });
}

GamePeer::~GamePeer() {
    stop();
}

void GamePeer::stop() {
    // After the first stop the thread is no longer joinable, so a second call, such as the
    // destructor's, does nothing.
    if (!m_impl->thread.joinable()) return;
    Impl* impl = m_impl.get();
    // The raw pointer is enough here: m_impl stays alive until the join below has ended the io
    // thread.
    impl->onIo([impl] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        for (auto& c : impl->conns) {
            beast::error_code e;
            c->ws.next_layer().socket().close(e);
        }
    });
    // Let the aborted operations finish, then stop.
    impl->onIo([impl] { impl->ioc.stop(); });
    m_impl->thread.join();
    // No lock is needed, since the thread that used the list has been joined.
    impl->conns.clear();
}

std::string GamePeer::url(const std::string& target) const {
    return "ws://127.0.0.1:" + std::to_string(m_impl->port) + target;
}
int GamePeer::port() const {
    // Read without the mutex because the port is set before the io thread starts and does not
    // change afterwards.
    return m_impl->port;
}

size_t GamePeer::connections() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->connections;
}
size_t GamePeer::openConnections() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->openConnections;
}
std::vector<std::string> GamePeer::targets() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->targets;
}
std::vector<std::string> GamePeer::frames() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->frames;
}
size_t GamePeer::frameCount() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->frames.size();
}
std::vector<uint16_t> GamePeer::closeCodes() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->closeCodes;
}

void GamePeer::awaitHandshakes() {
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    // Gives up after five seconds and returns nothing, so the caller goes on either way.
    m_impl->changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_impl->handshaking == 0; });
}

bool GamePeer::waitForConnections(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, timeout, [&] { return m_impl->connections >= count; });
}
bool GamePeer::waitForFrames(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, timeout, [&] { return m_impl->frames.size() >= count; });
}
bool GamePeer::waitForDisconnect(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    // A past connection is required, otherwise the wait would succeed before the first client
    // arrived: 0 total and 0 open keeps waiting, 2 total and 0 open returns true.
    return m_impl->changed.wait_for(lock, timeout,
                                    [&] { return m_impl->connections > 0 && m_impl->openConnections == 0; });
}

void GamePeer::setScript(Script script) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Takes effect from the next text frame read, as the read handler copies the script under this
    // mutex.
    m_impl->script = std::move(script);
}
void GamePeer::setStallHandshake(bool stall) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Looked up when a TCP connection is accepted, so clients already accepted are unaffected.
    m_impl->stallHandshake = stall;
}
void GamePeer::setRejectStatus(int status) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->rejectStatus = status;
}

void GamePeer::send(const std::string& text) {
    awaitHandshakes();
    // The closure runs after this call may have returned, so it holds its own copies of the
    // pointer and the text.
    auto impl = m_impl;
    impl->onIo([impl, text] {
        for (auto& c : impl->conns)
            impl->enqueue(c, text, false);
    });
}

void GamePeer::sendBinary(const std::string& bytes) {
    awaitHandshakes();
    auto impl = m_impl;
    impl->onIo([impl, bytes] {
        for (auto& c : impl->conns)
            impl->enqueue(c, bytes, true);
    });
}

void GamePeer::sendGenerated(size_t count, std::function<std::string(size_t)> make) {
    auto impl = m_impl;
    auto f = std::make_shared<std::function<std::string(size_t)>>(std::move(make));
    impl->onIo([impl, count, f] {
        for (auto& c : impl->conns)
            impl->writeGenerated(c, 0, count, f);
    });
}

void GamePeer::close(uint16_t code) {
    awaitHandshakes();
    auto impl = m_impl;
    impl->onIo([impl, code] {
        for (auto& c : impl->conns) {
            if (!c->open) continue;
            // The completion handler can be empty: the read already pending on the connection ends
            // with an error and does the bookkeeping in ended().
            c->ws.async_close(websocket::close_reason(code), [](beast::error_code) {});
        }
    });
}

void GamePeer::drop() {
    awaitHandshakes();
    auto impl = m_impl;
    impl->onIo([impl] {
        // There is no check of the open flag, so stalled connections that never upgraded are cut
        // too. For an open one the pending read fails and code 0 is recorded.
        for (auto& c : impl->conns) {
            beast::error_code ignored;
            c->ws.next_layer().socket().shutdown(tcp::socket::shutdown_both, ignored);
            c->ws.next_layer().socket().close(ignored);
        }
    });
}

void GamePeer::sendGarbage() {
    awaitHandshakes();
    auto impl = m_impl;
    impl->onIo([impl] {
        // FIN + reserved opcode 0xB, unmasked, length 4: a protocol error for any client.
        static const char bytes[] = {'\x8B', '\x04', 'j', 'u', 'n', 'k'};
        for (auto& c : impl->conns) {
            if (!c->open) continue;
            // Goes to the raw socket because the WebSocket stream would wrap the bytes in a valid
            // frame. The buffer only points at the array, which must therefore be static, and
            // capturing c keeps the socket alive until the write ends.
            asio::async_write(c->ws.next_layer().socket(), asio::buffer(bytes, sizeof bytes),
                              [c](beast::error_code, size_t) {});
        }
    });
}

}  // namespace test
