// The main-thread side of WebSocket. The sessions that run on the network thread are compiled apart
// (WebSocketPlain.cpp, WebSocketTls.cpp): Boost.Beast is not included here.
#include "engine/net/WebSocket.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/net/WebSocketSession.h"

namespace engine {

namespace {

// Splits a URL by hand into the parts a session needs and returns false for what it cannot use.
// The scheme is matched in lower case only. On false, `out` may be half filled, so the caller has
// to discard it.
bool parseUrl(const std::string& url, ParsedUrl& out) {
    std::string rest;
    if (url.compare(0, 5, "ws://") == 0) {
        out.secure = false;
        rest = url.substr(5);
    } else if (url.compare(0, 6, "wss://") == 0) {
        out.secure = true;
        rest = url.substr(6);
    } else {
        return false;
    }
    // The authority ends at the first slash or question mark: "host:8080?x=1" gives authority
    // "host:8080" and target "?x=1", which then becomes "/?x=1" because a request target must
    // start with a slash.
    size_t slash = rest.find_first_of("/?");
    std::string authority = rest.substr(0, slash);
    out.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (out.target[0] == '?') out.target = "/" + out.target;
    if (authority.empty() || authority.find('@') != std::string::npos) return false;
    // Kept with its port and brackets, since the handshake sends it as the Host value; `host` and
    // `port` go to the resolver separately.
    out.hostHeader = authority;
    // An IPv6 literal holds colons itself, so its brackets delimit the host: "[::1]:90" gives host
    // "::1" and port "90".
    if (authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        out.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return false;
            out.port = authority.substr(close + 2);
        }
    } else {
        size_t colon = authority.rfind(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) out.port = authority.substr(colon + 1);
    }
    if (out.host.empty()) return false;
    // Covers both a missing port and a bare trailing colon.
    if (out.port.empty()) out.port = out.secure ? "443" : "80";
    for (char c : out.port)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// The channel exists from construction in state CLOSED, so send() and close() before init() return
// before they reach the null session. A non-null session marks the socket as initialised.
struct WebSocket::Impl {
    std::shared_ptr<Channel> channel = std::make_shared<Channel>();
    std::shared_ptr<SessionBase> session;
    std::string url;
    int connectTimeout = 20;
    size_t maxMessageSize = kDefaultMaxMessageSize;
};

// An open event queued before close() finds the state CLOSING and is dropped, so the delegate gets
// no onOpen after it has asked to close.
void deliverOpen(const std::shared_ptr<Channel>& ch) {
    if (!ch->owner || ch->closeDelivered || ch->state != WebSocket::State::CONNECTING) return;
    ch->state = WebSocket::State::OPEN;
    ch->delegate->onOpen(ch->owner);
}

void deliverMessage(const std::shared_ptr<Channel>& ch, const std::string& bytes, bool binary) {
    if (!ch->owner || ch->state != WebSocket::State::OPEN) return;
    // `data` points into `bytes` without copying, so the delegate must copy whatever it keeps
    // beyond onMessage.
    WebSocket::Data data;
    data.bytes = bytes.data();
    data.len = bytes.size();
    data.isBinary = binary;
    ch->delegate->onMessage(ch->owner, data);
}

// Ends the socket for the delegate, with onError first when it failed. The delegate may delete the
// socket in either callback; `ch` is shared and survives that, so the owner is tested again
// between the two.
void deliverEnd(const std::shared_ptr<Channel>& ch, bool failed, WebSocket::ErrorCode kind,
                const std::string& error) {
    if (!ch->owner || ch->closeDelivered) return;
    if (failed) {
        ch->lastError = error;
        log("websocket error: %s (%s)", error.c_str(), ch->owner->getUrl().c_str());
        ch->delegate->onError(ch->owner, kind);
        if (!ch->owner || ch->closeDelivered) return;  // deleted or closed inside onError
    }
    // Set before onClose, because the socket may be gone when that call returns.
    ch->closeDelivered = true;
    ch->state = WebSocket::State::CLOSED;
    ch->delegate->onClose(ch->owner);
}

WebSocket::WebSocket() : m_impl(new Impl()) {}

WebSocket::~WebSocket() {
    // Clearing the owner turns deliveries still in the queue into no-ops. The session stays alive
    // through its own pending handlers until the posted abort() has run.
    m_impl->channel->owner = nullptr;
    if (m_impl->session) m_impl->session->abort();
}

// On failure the session stays null and the state stays CLOSED, so init() can be tried again.
// After a success it is refused for good, even once the socket has closed.
bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols,
                     const std::string& caFile) {
    if (m_impl->session) {
        log("websocket init: already initialised (%s)", m_impl->url.c_str());
        return false;
    }
    m_impl->url = url;
    SessionParams params;
    if (!parseUrl(url, params.url)) {
        log("websocket init: unsupported URL %s", url.c_str());
        return false;
    }
    if (protocols) params.protocols = *protocols;
    params.channel = m_impl->channel;
    params.scheduler = Director::getInstance()->getScheduler();
    params.connectTimeout = m_impl->connectTimeout;
    params.maxMessageSize = m_impl->maxMessageSize;
    const bool secure = params.url.secure;
    std::shared_ptr<SessionBase> session =
        secure ? makeTlsSession(std::move(params), caFile) : makePlainSession(std::move(params));
    if (!session) return false;
    // The channel is filled in before start(), as the events that follow depend on its owner,
    // delegate and CONNECTING state.
    Channel& ch = *m_impl->channel;
    ch.owner = this;
    ch.delegate = &delegate;
    ch.state = State::CONNECTING;
    m_impl->session = std::move(session);
    m_impl->session->start();
    return true;
}

void WebSocket::send(const std::string& message) {
    if (m_impl->channel->state != State::OPEN) {
        log("websocket send ignored: socket not open (%s)", m_impl->url.c_str());
        return;
    }
    // The network thread writes later, so the bytes are copied into a shared string and the
    // caller's buffer is free on return.
    m_impl->session->send(std::make_shared<const std::string>(message), false);
}

void WebSocket::send(const unsigned char* data, size_t length) {
    if (m_impl->channel->state != State::OPEN) {
        log("websocket send ignored: socket not open (%s)", m_impl->url.c_str());
        return;
    }
    m_impl->session->send(std::make_shared<const std::string>(reinterpret_cast<const char*>(data), length),
                          true);
}

void WebSocket::close() {
    Channel& ch = *m_impl->channel;
    if (ch.state != State::CONNECTING && ch.state != State::OPEN) return;
    // Changed at once, not when the handshake ends: from here queued messages are dropped and
    // further close() calls return early. deliverEnd() later moves the state to CLOSED.
    ch.state = State::CLOSING;
    m_impl->session->close();
}

WebSocket::State WebSocket::getReadyState() const {
    return m_impl->channel->state;
}
const std::string& WebSocket::getUrl() const {
    return m_impl->url;
}
const std::string& WebSocket::getLastError() const {
    return m_impl->channel->lastError;
}
// Only stored here; init() copies it into the session's parameters, so a later change does not
// reach a running session.
void WebSocket::setConnectTimeout(int seconds) {
    m_impl->connectTimeout = seconds;
}
void WebSocket::setMaxMessageSize(size_t bytes) {
    m_impl->maxMessageSize = bytes;
}

}  // namespace engine
