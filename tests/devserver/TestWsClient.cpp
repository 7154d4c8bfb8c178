// The test's WebSocket client of a table (TestClients.h), in a file of its own: Boost.Beast's WebSocket
// operations take longer to build than the rest of the test clients together.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>

#include "TestClients.h"

namespace devtest {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Holds one WebSocket connection to a loopback port and hands its frames to a test one at a time.
// After connect a read is kept pending until one fails, but its handler runs only while pop drives
// ioc, so frames reach the queue during a wait, on the caller's thread. next and nextOfType filter
// through nextMatching, which draws on pop. Those calls use up frames, while all keeps the
// history.
struct WsClient::Impl {
    net::io_context ioc;
    websocket::stream<beast::tcp_stream> ws{ioc};
    beast::flat_buffer buffer;
    std::deque<std::string> frames;
    std::vector<std::string> all;
    bool closed = false;
    bool open = false;

    void startRead() {
        ws.async_read(buffer, [this](beast::error_code ec, size_t) {
            if (ec) {
                closed = true;
                return;
            }
            std::string text = beast::buffers_to_string(buffer.data());
            // The stream appends to buffer, so without this the next text would begin with the
            // frames before it.
            buffer.consume(buffer.size());
            frames.push_back(text);
            all.push_back(text);
            startRead();
        });
    }

    std::optional<std::string> pop(double seconds) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(int64_t(seconds * 1e6));
        // A queued frame is returned without running ioc, even after the connection closed;
        // nullopt means that the time ran out or the reads ended.
        while (frames.empty() && !closed) {
            auto now = std::chrono::steady_clock::now();
            if (now >= deadline) break;
            // run_one_for returns at once on a stopped context, so it is restarted before waiting.
            if (ioc.stopped()) ioc.restart();
            ioc.run_one_for(deadline - now);
        }
        if (frames.empty()) return std::nullopt;
        std::string f = frames.front();
        frames.pop_front();
        return f;
    }
};

WsClient::WsClient() : impl_(std::make_unique<Impl>()) {}

WsClient::~WsClient() {
    if (impl_->open && !impl_->closed) {
        beast::error_code ec;
        beast::get_lowest_layer(impl_->ws).socket().close(ec);
    }
}

bool WsClient::connect(int port, const std::string& target) {
    beast::error_code ec;
    beast::get_lowest_layer(impl_->ws).connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
    if (ec) return false;
    websocket::response_type res;
    impl_->ws.handshake(res, "127.0.0.1:" + std::to_string(port), target, ec);
    if (ec) return false;
    impl_->open = true;
    impl_->ws.text(true);
    impl_->startRead();
    return true;
}

void WsClient::send(const std::string& text) {
    beast::error_code ec;
    impl_->ws.write(net::buffer(text), ec);
}

std::optional<std::string> WsClient::nextMatching(double seconds, const std::function<bool(const std::string&)>& wanted) {
    // One deadline covers all skipped frames: with 2 seconds given and a frame skipped after 0.5,
    // the next pop gets 1.5. Skipped frames leave the queue but stay in received().
    auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(int64_t(seconds * 1e6));
    while (true) {
        double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return std::nullopt;
        auto f = impl_->pop(left);
        if (!f || wanted(*f)) return f;
    }
}

std::optional<std::string> WsClient::next(double seconds, bool skipPings) {
    return nextMatching(seconds, [skipPings](const std::string& f) { return !skipPings || typeOf(f) != 21; });
}

std::optional<std::string> WsClient::nextOfType(int type, double seconds) {
    return nextMatching(seconds, [type](const std::string& f) { return typeOf(f) == type; });
}

bool WsClient::closedByPeer(double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(int64_t(seconds * 1e6));
    // The short pops keep the pending read running, since closed is set in its handler. Frames
    // popped here are dropped, so a later next() cannot return them.
    while (!impl_->closed && std::chrono::steady_clock::now() < deadline)
        impl_->pop(0.05);
    return impl_->closed;
}

const std::vector<std::string>& WsClient::received() const {
    return impl_->all;
}

}  // namespace devtest
