#pragma once

// The parts of WebSocket shared by its front (WebSocket.cpp, no Boost) and the network-thread sessions
// (WebSocketPlain.cpp, WebSocketTls.cpp, over WebSocketStream.h). Boost.Beast stays out of this header:
// the sessions' templates are heavy, and each kind of stream is compiled in a file of its own.

#include <memory>
#include <string>
#include <vector>

#include "engine/net/WebSocket.h"

namespace engine {

class Scheduler;

struct ParsedUrl {
    bool secure = false;
    std::string host;
    std::string port;
    std::string target;  // path, path parameters and query, exactly as written
    std::string hostHeader;
};

// Main-thread side of one socket: what the queued events need to reach it. Shared with the network
// thread only as an opaque token (never read there).
struct Channel {
    WebSocket* owner = nullptr;
    WebSocket::Delegate* delegate = nullptr;
    WebSocket::State state = WebSocket::State::CLOSED;
    bool closeDelivered = false;
    std::string lastError;
};

// Network-thread side of one socket.
class SessionBase : public std::enable_shared_from_this<SessionBase> {
  public:
    virtual ~SessionBase() = default;
    virtual void start() = 0;
    virtual void send(std::shared_ptr<const std::string> message, bool binary) = 0;
    virtual void close() = 0;
    virtual void abort() = 0;
};

struct SessionParams {
    ParsedUrl url;
    std::vector<std::string> protocols;
    std::shared_ptr<Channel> channel;
    Scheduler* scheduler = nullptr;
    int connectTimeout = 20;
    size_t maxMessageSize = WebSocket::kDefaultMaxMessageSize;
};

// ws:// sessions.
std::shared_ptr<SessionBase> makePlainSession(SessionParams params);
// wss:// sessions; `caFile` as WebSocket::init takes it. Null (logged) when the authorities cannot be read.
std::shared_ptr<SessionBase> makeTlsSession(SessionParams params, const std::string& caFile);

// Main-thread deliveries the sessions post; each checks that the socket still wants the event.
void deliverOpen(const std::shared_ptr<Channel>& ch);
void deliverMessage(const std::shared_ptr<Channel>& ch, const std::string& bytes, bool binary);
void deliverEnd(const std::shared_ptr<Channel>& ch, bool failed, WebSocket::ErrorCode kind,
                const std::string& error);

}  // namespace engine
