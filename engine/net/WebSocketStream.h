#pragma once

// The network-thread session of a WebSocket over Boost.Beast, as a template over the stream. Only the
// files that compile one kind of stream include it: WebSocketPlain*.cpp and WebSocketTls*.cpp. Each
// kind specialises `makeStream` and `afterConnect` (WebSocketPlainStream.h, WebSocketTlsStream.h), and
// its operations are split over five files (connect, handshake, read, write, close): built in one file,
// they held up a clean build of the whole game for over a minute.

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>

#include "engine/core/Scheduler.h"
#include "engine/net/WebSocketSession.h"

namespace engine {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The network thread shared by every socket; it runs until the process ends.
asio::io_context& webSocketIoContext();

template <class Stream>
class Session : public SessionBase {
  public:
    // `context` is what the stream is made with and must outlive (the TLS context), or null.
    Session(asio::io_context& ioc, std::shared_ptr<void> context, SessionParams params)
        : m_context(std::move(context)),
          m_resolver(asio::make_strand(ioc)),
          m_ws(makeStream(ioc)),
          m_url(std::move(params.url)),
          m_protocols(std::move(params.protocols)),
          m_channel(std::move(params.channel)),
          m_scheduler(params.scheduler),
          m_connectTimeout(params.connectTimeout),
          m_maxMessage(params.maxMessageSize) {}

    void start() override {
        asio::post(m_ws.get_executor(), [self = self()] { self->resolve(); });
    }

    void send(std::shared_ptr<const std::string> message, bool binary) override {
        asio::post(m_ws.get_executor(), [self = self(), message, binary] {
            if (!self->m_open || self->m_closing || self->m_finished) return;
            self->m_queue.emplace_back(std::move(message), binary);
            if (self->m_queue.size() == 1) self->writeNext();
        });
    }

    void close() override {
        asio::post(m_ws.get_executor(), [self = self()] { self->doClose(); });
    }

    void abort() override {
        asio::post(m_ws.get_executor(), [self = self()] {
            self->m_finished = true;
            self->shutdownSocket();
        });
    }

  private:
    using Self = Session<Stream>;

    // Specialised per stream.
    Stream makeStream(asio::io_context& ioc);
    // After the TCP connection: the TLS handshake where there is one, then upgrade().
    void afterConnect();

    std::shared_ptr<Self> self() { return std::static_pointer_cast<Self>(shared_from_this()); }

    // Defined in WebSocket{Connect,Handshake,Read,Write,Close}Ops.h, each instantiated in a file of its own
    // per stream, so that no file builds more than one of the Beast operations.
    void resolve();
    void connect(const tcp::resolver::results_type& results);
    void upgrade();
    void readNext();
    void onRead(beast::error_code ec);
    void writeNext();
    void doClose();

    void opened() {
        if (m_finished) return;
        m_open = true;
        auto ch = m_channel;
        m_scheduler->performFunctionInMainThread([ch] { deliverOpen(ch); });
        if (m_closing) {
            doClose();
            return;
        }
        readNext();
    }

    void fail(beast::error_code ec, const std::string& what, WebSocket::ErrorCode kind) {
        if (m_finished) return;
        if (ec == beast::error::timeout || ec == asio::error::timed_out)
            kind = WebSocket::ErrorCode::TIME_OUT;
        if (m_closing && ec == asio::error::operation_aborted) return finish(false, kind, "");
        finish(true, kind, what + ": " + ec.message());
        shutdownSocket();
    }

    void finish(bool failed, WebSocket::ErrorCode kind, const std::string& error) {
        if (m_finished) return;
        m_finished = true;
        auto ch = m_channel;
        m_scheduler->performFunctionInMainThread(
            [ch, failed, kind, error] { deliverEnd(ch, failed, kind, error); });
    }

    void shutdownSocket() {
        beast::error_code ignored;
        m_resolver.cancel();
        auto& sock = beast::get_lowest_layer(m_ws).socket();
        if (sock.is_open()) {
            sock.shutdown(tcp::socket::shutdown_both, ignored);
            sock.close(ignored);
        }
    }

    std::shared_ptr<void> m_context;  // outlives the stream that uses it
    tcp::resolver m_resolver;
    Stream m_ws;
    ParsedUrl m_url;
    std::vector<std::string> m_protocols;
    std::shared_ptr<Channel> m_channel;
    Scheduler* m_scheduler;
    int m_connectTimeout;
    size_t m_maxMessage;
    beast::flat_buffer m_buffer;
    std::deque<std::pair<std::shared_ptr<const std::string>, bool>> m_queue;
    bool m_open = false;
    bool m_closing = false;
    bool m_closeSent = false;
    bool m_finished = false;
};

}  // namespace engine
