#pragma once

// The inside of GamePeer, shared by its files: GamePeer.cpp (the test's calls), GamePeerAccept.cpp (the
// opening handshake) and GamePeerFrames.cpp (reading and writing frames). Each file builds only the
// Beast operations it runs: in one file they took longer to build than any other file of the tests.

#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "support/GamePeer.h"

namespace test {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct PeerConnection : std::enable_shared_from_this<PeerConnection> {
    explicit PeerConnection(tcp::socket socket) : ws(std::move(socket)) {}
    // Permessage-deflate is never negotiated (the game's client does not offer it).
    websocket::stream<beast::tcp_stream, false> ws;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    std::deque<std::pair<std::string, bool>> queue;
    bool open = false;
    bool ended = false;
};

struct GamePeer::Impl : std::enable_shared_from_this<GamePeer::Impl> {
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::thread thread;
    int port = 0;

    // io-thread state
    std::vector<std::shared_ptr<PeerConnection>> conns;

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

    void accept();

    void readUpgrade(const std::shared_ptr<PeerConnection>& conn);

    void read(const std::shared_ptr<PeerConnection>& conn);

    void ended(const std::shared_ptr<PeerConnection>& conn, uint16_t code);

    void enqueue(const std::shared_ptr<PeerConnection>& conn, std::string data, bool binary);

    void writeNext(const std::shared_ptr<PeerConnection>& conn);

    // Writes generated frames one after another, each built right before its write.
    void writeGenerated(const std::shared_ptr<PeerConnection>& conn, size_t i, size_t count,
                        const std::shared_ptr<std::function<std::string(size_t)>>& make);

    template <class F>
    void onIo(F f) {
        asio::post(ioc, std::move(f));
    }
};

}  // namespace test
