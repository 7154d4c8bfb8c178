// ws:// sessions: making them and connecting; and the network thread every socket shares.
#include <thread>

#include "engine/net/WebSocketConnectOps.h"
#include "engine/net/WebSocketPlainStream.h"

namespace engine {

namespace {

// Member order matters: the thread comes last, so it starts once the context and the work guard
// exist. Without the guard, run() would return as soon as there was no work.
class IoThread {
  public:
    IoThread() : m_guard(asio::make_work_guard(m_ioc)), m_thread([this] { m_ioc.run(); }) {}
    ~IoThread() {
        m_guard.reset();
        // Makes run() return even with operations pending, so that join() can finish before the
        // context is destroyed.
        m_ioc.stop();
        m_thread.join();
    }
    asio::io_context& context() { return m_ioc; }

  private:
    asio::io_context m_ioc;
    asio::executor_work_guard<asio::io_context::executor_type> m_guard;
    std::thread m_thread;
};

}  // namespace

asio::io_context& webSocketIoContext() {
    static IoThread io;
    return io.context();
}

template <>
PlainStream Session<PlainStream>::makeStream(asio::io_context& ioc) {
    // The strand keeps this stream's handlers from running concurrently.
    return PlainStream(asio::make_strand(ioc));
}

template <>
void Session<PlainStream>::afterConnect() {
    // No TLS layer to negotiate, so the WebSocket handshake follows directly.
    upgrade();
}

template void Session<PlainStream>::resolve();
template void Session<PlainStream>::connect(const tcp::resolver::results_type&);

std::shared_ptr<SessionBase> makePlainSession(SessionParams params) {
    return std::make_shared<Session<PlainStream>>(webSocketIoContext(), nullptr, std::move(params));
}

}  // namespace engine
