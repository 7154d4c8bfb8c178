#include "support/GamePeer.h"

#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace test {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

struct Conn : std::enable_shared_from_this<Conn> {
    explicit Conn(tcp::socket socket) : ws(std::move(socket)) {}
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    std::deque<std::pair<std::string, bool>> queue;
    bool open = false;
    bool ended = false;
};

}  // namespace

struct GamePeer::Impl : std::enable_shared_from_this<GamePeer::Impl> {
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::thread thread;
    int port = 0;

    // io-thread state
    std::vector<std::shared_ptr<Conn>> conns;

    // shared state
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> targets;
    std::vector<std::string> frames;
    std::vector<uint16_t> closeCodes;
    size_t connections = 0;
    size_t openConnections = 0;
    size_t handshaking = 0;  // upgrade requests read whose opening handshake has not completed
    Script script;
    bool stallHandshake = false;
    int rejectStatus = 0;

    void accept() {
        acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;  // acceptor closed
            auto conn = std::make_shared<Conn>(std::move(socket));
            conns.push_back(conn);
            bool stall, reject;
            {
                std::lock_guard<std::mutex> lock(mutex);
                stall = stallHandshake;
                reject = rejectStatus != 0;
            }
            (void)reject;
            if (!stall) readUpgrade(conn);
            accept();
        });
    }

    void readUpgrade(const std::shared_ptr<Conn>& conn) {
        http::async_read(
            conn->ws.next_layer(), conn->buffer, conn->request, [this, conn](beast::error_code ec, size_t) {
                if (ec) return ended(conn, 0);
                int status;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    targets.push_back(std::string(conn->request.target()));
                    status = rejectStatus;
                    if (status == 0) ++handshaking;
                }
                changed.notify_all();
                if (status != 0) {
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
                        --handshaking;
                        if (!ec2) {
                            ++connections;
                            ++openConnections;
                        }
                    }
                    if (ec2) return ended(conn, 0);
                    conn->open = true;
                    changed.notify_all();
                    read(conn);
                });
            });
    }

    void read(const std::shared_ptr<Conn>& conn) {
        conn->buffer.consume(conn->buffer.size());
        conn->ws.async_read(conn->buffer, [this, conn](beast::error_code ec, size_t) {
            if (ec) return ended(conn, ec == websocket::error::closed ? conn->ws.reason().code : 0);
            std::string frame = beast::buffers_to_string(conn->buffer.data());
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

    void ended(const std::shared_ptr<Conn>& conn, uint16_t code) {
        if (conn->ended) return;
        conn->ended = true;
        {
            std::lock_guard<std::mutex> lock(mutex);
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

    void enqueue(const std::shared_ptr<Conn>& conn, std::string data, bool binary) {
        if (!conn->open) return;
        conn->queue.emplace_back(std::move(data), binary);
        if (conn->queue.size() == 1) writeNext(conn);
    }

    void writeNext(const std::shared_ptr<Conn>& conn) {
        conn->ws.binary(conn->queue.front().second);
        conn->ws.async_write(asio::buffer(conn->queue.front().first),
                             [this, conn](beast::error_code ec, size_t) {
                                 conn->queue.pop_front();
                                 if (ec) {
                                     conn->queue.clear();
                                     return;
                                 }
                                 if (!conn->queue.empty() && conn->open) writeNext(conn);
                             });
    }

    // Writes generated frames one after another, each built right before its write.
    void writeGenerated(const std::shared_ptr<Conn>& conn, size_t i, size_t count,
                        const std::shared_ptr<std::function<std::string(size_t)>>& make) {
        if (i >= count || !conn->open) return;
        auto frame = std::make_shared<std::string>((*make)(i));
        conn->ws.text(true);
        conn->ws.async_write(asio::buffer(*frame),
                             [this, conn, i, count, make, frame](beast::error_code ec, size_t) {
                                 if (ec) return;
                                 writeGenerated(conn, i + 1, count, make);
                             });
    }

    template <class F>
    void onIo(F f) {
        asio::post(ioc, std::move(f));
    }
};

GamePeer::GamePeer() : m_impl(std::make_shared<Impl>()) {
    Impl& impl = *m_impl;
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    impl.acceptor.open(endpoint.protocol());
    impl.acceptor.set_option(asio::socket_base::reuse_address(true));
    impl.acceptor.bind(endpoint);
    impl.acceptor.listen();
    impl.port = impl.acceptor.local_endpoint().port();
    impl.accept();
    impl.thread = std::thread([&impl] { impl.ioc.run(); });
}

GamePeer::~GamePeer() {
    stop();
}

void GamePeer::stop() {
    if (!m_impl->thread.joinable()) return;
    Impl* impl = m_impl.get();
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
    impl->conns.clear();
}

std::string GamePeer::url(const std::string& target) const {
    return "ws://127.0.0.1:" + std::to_string(m_impl->port) + target;
}
int GamePeer::port() const {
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
    return m_impl->changed.wait_for(lock, timeout,
                                    [&] { return m_impl->connections > 0 && m_impl->openConnections == 0; });
}

void GamePeer::setScript(Script script) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->script = std::move(script);
}
void GamePeer::setStallHandshake(bool stall) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->stallHandshake = stall;
}
void GamePeer::setRejectStatus(int status) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->rejectStatus = status;
}

void GamePeer::send(const std::string& text) {
    awaitHandshakes();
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
            c->ws.async_close(websocket::close_reason(code), [](beast::error_code) {});
        }
    });
}

void GamePeer::drop() {
    awaitHandshakes();
    auto impl = m_impl;
    impl->onIo([impl] {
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
            asio::async_write(c->ws.next_layer().socket(), asio::buffer(bytes, sizeof bytes),
                              [c](beast::error_code, size_t) {});
        }
    });
}

}  // namespace test
