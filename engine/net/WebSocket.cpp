/*
 * Runs a WebSocket client on Boost.Beast, with the public object and its delegate on the main
 * thread and the network work on one shared background thread. init() parses the URL and builds a
 * Session, whose handlers start one another: resolve, connect, TLS handshake for wss, upgrade,
 * then a read loop. Calls from the main thread are posted to the session's executor. Events travel
 * back through the scheduler to the deliver functions, which check the Channel before they call
 * the delegate. The Channel outlives the WebSocket while events are queued, so clearing its owner
 * is enough to silence them. The session's flags belong to the network thread, the Channel's
 * fields to the main thread.
 */
#include "engine/net/WebSocket.h"

#include <openssl/ssl.h>

#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <thread>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

namespace engine {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// The network thread shared by every socket; it runs until the process ends.
class IoThread {
  public:
    // The work guard keeps run() from returning while no socket has anything pending; without it
    // the thread would end before the first session is posted.
    IoThread() : m_guard(asio::make_work_guard(m_ioc)), m_thread([this] { m_ioc.run(); }) {}
    ~IoThread() {
        // stop() makes run() return even with operations still pending, so join() does not wait
        // for open sockets to finish.
        m_guard.reset();
        m_ioc.stop();
        m_thread.join();
    }
    asio::io_context& context() { return m_ioc; }

  private:
    // Declaration order matters: the thread starts running m_ioc as soon as it is constructed, so
    // the context and its guard must exist before it.
    asio::io_context m_ioc;
    asio::executor_work_guard<asio::io_context::executor_type> m_guard;
    std::thread m_thread;
};

// The thread starts on the first call, so a program that never opens a socket has none.
IoThread& ioThread() {
    static IoThread io;
    return io;
}

struct ParsedUrl {
    bool secure = false;
    std::string host;
    std::string port;
    std::string target;  // path, path parameters and query, exactly as written
    std::string hostHeader;
};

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
    size_t slash = rest.find_first_of("/?");
    std::string authority = rest.substr(0, slash);
    out.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (out.target[0] == '?') out.target = "/" + out.target;
    // User information such as "user@host" is refused rather than passed on in the Host header.
    if (authority.empty() || authority.find('@') != std::string::npos) return false;
    out.hostHeader = authority;
    // An IPv6 address contains colons itself, so its port is looked for only after the closing
    // bracket.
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
    if (out.port.empty()) out.port = out.secure ? "443" : "80";
    for (char c : out.port)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// Main-thread side of one socket: what the queued events need to reach it. Shared with the network
// thread only as an opaque token (never read there).
struct Channel {
    WebSocket* owner = nullptr;
    WebSocket::Delegate* delegate = nullptr;
    WebSocket::State state = WebSocket::State::CLOSED;
    // Set just before onClose, so that the delegate gets it at most once and no later event
    // follows.
    bool closeDelivered = false;
    // Text of the last failure; it stays readable after the socket has closed.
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

struct WebSocket::Impl {
    std::shared_ptr<Channel> channel = std::make_shared<Channel>();
    std::shared_ptr<SessionBase> session;
    std::string url;
    int connectTimeout = 20;
    size_t maxMessageSize = kDefaultMaxMessageSize;
};

namespace {

// Does nothing once close() has moved the state to CLOSING, so a delegate that gave up during the
// connection attempt gets no late onOpen.
void deliverOpen(const std::shared_ptr<Channel>& ch) {
    if (!ch->owner || ch->closeDelivered || ch->state != WebSocket::State::CONNECTING) return;
    ch->state = WebSocket::State::OPEN;
    ch->delegate->onOpen(ch->owner);
}

// Messages still queued when close() is called are dropped, because the state is no longer OPEN.
// The Data points into `bytes`, which the queued event owns, so a delegate that needs the content
// after onMessage must copy it.
void deliverMessage(const std::shared_ptr<Channel>& ch, const std::string& bytes, bool binary) {
    if (!ch->owner || ch->state != WebSocket::State::OPEN) return;
    WebSocket::Data data;
    data.bytes = bytes.data();
    data.len = bytes.size();
    data.isBinary = binary;
    ch->delegate->onMessage(ch->owner, data);
}

// Ends the socket for the delegate: a failure gives onError and then onClose, a normal end gives
// onClose alone.
void deliverEnd(const std::shared_ptr<Channel>& ch, bool failed, WebSocket::ErrorCode kind,
                const std::string& error) {
    if (!ch->owner || ch->closeDelivered) return;
    if (failed) {
        ch->lastError = error;
        log("websocket error: %s (%s)", error.c_str(), ch->owner->getUrl().c_str());
        ch->delegate->onError(ch->owner, kind);
        if (!ch->owner || ch->closeDelivered) return;  // deleted or closed inside onError
    }
    // The state is settled before the call because the delegate may delete the socket inside
    // onClose; nothing may touch the owner after it.
    ch->closeDelivered = true;
    ch->state = WebSocket::State::CLOSED;
    ch->delegate->onClose(ch->owner);
}

// One connection, over plain TCP or TLS depending on Stream. Every asynchronous handler captures
// self(), which keeps the session alive until its last pending operation has completed, even after
// the WebSocket is gone. The flags need no lock because a single thread runs all handlers,
// including those of the resolver, which has a strand of its own.
template <class Stream>
class Session : public SessionBase {
  public:
    Session(asio::io_context& ioc, std::shared_ptr<ssl::context> tls, ParsedUrl url,
            std::vector<std::string> protocols, std::shared_ptr<Channel> channel, int connectTimeout,
            size_t maxMessage)
        : m_tls(std::move(tls)),
          m_resolver(asio::make_strand(ioc)),
          m_ws(makeStream(ioc)),
          m_url(std::move(url)),
          m_protocols(std::move(protocols)),
          m_channel(std::move(channel)),
          m_scheduler(Director::getInstance()->getScheduler()),
          m_connectTimeout(connectTimeout),
          m_maxMessage(maxMessage) {}

    void start() override {
        asio::post(m_ws.get_executor(), [self = self()] { self->resolve(); });
    }

    void send(std::shared_ptr<const std::string> message, bool binary) override {
        asio::post(m_ws.get_executor(), [self = self(), message, binary] {
            // Checked again here because the session may have closed or failed between the main
            // thread's state check and this handler.
            if (!self->m_open || self->m_closing || self->m_finished) return;
            self->m_queue.emplace_back(std::move(message), binary);
            // The front element is the one being written, so a size of 1 means that no write was
            // running. With a larger queue, the handler of the current write starts the next, as
            // Beast allows only one async_write at a time.
            if (self->m_queue.size() == 1) self->writeNext();
        });
    }

    void close() override {
        asio::post(m_ws.get_executor(), [self = self()] { self->doClose(); });
    }

    // Ends the session without reporting anything: m_finished silences the handlers still pending,
    // and closing the socket makes them complete so that they release the session.
    void abort() override {
        asio::post(m_ws.get_executor(), [self = self()] {
            self->m_finished = true;
            self->shutdownSocket();
        });
    }

  private:
    using Self = Session<Stream>;
    static constexpr bool kSecure = !std::is_same<Stream, websocket::stream<beast::tcp_stream>>::value;

    // Runs while the members are still being initialised and may use only m_tls, which is declared
    // before m_ws.
    Stream makeStream(asio::io_context& ioc) {
        if constexpr (kSecure) {
            return Stream(asio::make_strand(ioc), *m_tls);
        } else {
            return Stream(asio::make_strand(ioc));
        }
    }

    std::shared_ptr<Self> self() { return std::static_pointer_cast<Self>(shared_from_this()); }

    // The m_finished check, repeated in each later step, stops the chain when the socket was
    // closed or deleted while a step was pending.
    void resolve() {
        if (m_finished) return;
        m_resolver.async_resolve(m_url.host, m_url.port,
                                 [self = self()](beast::error_code ec, tcp::resolver::results_type results) {
                                     if (ec)
                                         return self->fail(ec, "resolve",
                                                           WebSocket::ErrorCode::CONNECTION_FAILURE);
                                     self->connect(results);
                                 });
    }

    void connect(const tcp::resolver::results_type& results) {
        if (m_finished) return;
        auto& layer = beast::get_lowest_layer(m_ws);
        // The clock starts after the name lookup, and one deadline covers all resolved addresses
        // together. The TLS and WebSocket handshakes each get the full time again: with 20
        // seconds, a wss connection may take up to 60 after the lookup.
        layer.expires_after(std::chrono::seconds(m_connectTimeout));
        layer.async_connect(results, [self = self()](beast::error_code ec, const tcp::endpoint&) {
            if (ec) return self->fail(ec, "connect", WebSocket::ErrorCode::CONNECTION_FAILURE);
            self->afterConnect();
        });
    }

    void afterConnect() {
        if (m_finished) return;
        if constexpr (kSecure) {
            auto& tls = m_ws.next_layer();
            // Server name for virtual hosting, and the certificate must name the host.
            if (!SSL_set_tlsext_host_name(tls.native_handle(), m_url.host.c_str())) {
                return fail(
                    beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()),
                    "tls", WebSocket::ErrorCode::CONNECTION_FAILURE);
            }
            tls.set_verify_mode(ssl::verify_peer);
            tls.set_verify_callback(ssl::host_name_verification(m_url.host));
            beast::get_lowest_layer(m_ws).expires_after(std::chrono::seconds(m_connectTimeout));
            tls.async_handshake(ssl::stream_base::client, [self = self()](beast::error_code ec) {
                if (ec) return self->fail(ec, "tls handshake", WebSocket::ErrorCode::CONNECTION_FAILURE);
                self->upgrade();
            });
        } else {
            upgrade();
        }
    }

    void upgrade() {
        if (m_finished) return;
        // The WebSocket stream keeps its own timers from here on; the deadline left over from
        // connecting would otherwise cut off the open connection.
        beast::get_lowest_layer(m_ws).expires_never();
        websocket::stream_base::timeout timeouts =
            websocket::stream_base::timeout::suggested(beast::role_type::client);
        // Also limits the closing handshake, so a server that never answers a close cannot hold
        // the session open. The suggested client settings have no idle limit, so a quiet server is
        // not disconnected.
        timeouts.handshake_timeout = std::chrono::seconds(m_connectTimeout);
        m_ws.set_option(timeouts);
        m_ws.read_message_max(m_maxMessage);
        // Protocols are offered in the caller's order in one header: "chat" and "v2" become "chat,
        // v2". With none, the header is left out.
        std::string offered;
        for (const auto& p : m_protocols)
            offered += (offered.empty() ? "" : ", ") + p;
        m_ws.set_option(websocket::stream_base::decorator([offered](websocket::request_type& req) {
            req.set(beast::http::field::user_agent, "kel-engine");
            if (!offered.empty()) req.set(beast::http::field::sec_websocket_protocol, offered);
        }));
        m_ws.async_handshake(m_url.hostHeader, m_url.target, [self = self()](beast::error_code ec) {
            if (ec) return self->fail(ec, "handshake", WebSocket::ErrorCode::CONNECTION_FAILURE);
            self->opened();
        });
    }

    void opened() {
        if (m_finished) return;
        m_open = true;
        // The event captures the channel, not the session, so a queued event does not keep the
        // connection alive. deliverOpen must run before the first message event, since
        // deliverMessage drops whatever comes before the OPEN state.
        auto ch = m_channel;
        m_scheduler->performFunctionInMainThread([ch] { deliverOpen(ch); });
        if (m_closing) {
            doClose();
            return;
        }
        readNext();
    }

    // A read stays pending for as long as the socket is open, which also lets Beast answer pings
    // and notice the server's close. Each completion delivers one whole message.
    void readNext() {
        m_ws.async_read(m_buffer, [self = self()](beast::error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (m_finished) return;
        if (ec) {
            // A close handshake (either side) ends the read with "closed": a normal end.
            if (ec == websocket::error::closed || (m_closing && ec == asio::error::operation_aborted))
                return finish(false, WebSocket::ErrorCode::UNKNOWN, "");
            if (ec == websocket::error::message_too_big)
                return fail(ec, "message over " + std::to_string(m_maxMessage) + " bytes",
                            WebSocket::ErrorCode::UNKNOWN);
            return fail(
                ec, "read",
                ec == beast::error::timeout ? WebSocket::ErrorCode::TIME_OUT : WebSocket::ErrorCode::UNKNOWN);
        }
        // Copied out before the buffer is emptied for the next message; got_binary() must likewise
        // be asked before the next read starts.
        auto text = std::make_shared<std::string>(beast::buffers_to_string(m_buffer.data()));
        m_buffer.consume(m_buffer.size());
        const bool binary = m_ws.got_binary();
        auto ch = m_channel;
        m_scheduler->performFunctionInMainThread([ch, text, binary] { deliverMessage(ch, *text, binary); });
        readNext();
    }

    // Writes the front message and leaves it in the queue until the write completes, because
    // async_write does not copy the bytes it is given.
    void writeNext() {
        auto& front = m_queue.front();
        m_ws.binary(front.second);
        m_ws.async_write(asio::buffer(*front.first), [self = self()](beast::error_code ec, size_t) {
            if (self->m_finished) return;
            if (ec) {
                // The close handler reports the end in this case, so a write cut short by closing
                // is not an error.
                if (self->m_closing) return;
                return self->fail(ec, "write", WebSocket::ErrorCode::UNKNOWN);
            }
            self->m_queue.pop_front();
            // Once closing has begun, messages still waiting in the queue are not sent.
            if (!self->m_queue.empty() && !self->m_closing) self->writeNext();
        });
    }

    // Before the connection is open this reports a normal end at once, so the delegate gets
    // onClose without onError. Afterwards it starts the closing handshake, and either its handler
    // or the pending read reports the end, whichever completes first.
    void doClose() {
        if (m_finished || m_closeSent) return;
        m_closing = true;
        if (!m_open) {
            // Still connecting: give up the attempt; the pending step ends with operation_aborted.
            finish(false, WebSocket::ErrorCode::UNKNOWN, "");
            shutdownSocket();
            return;
        }
        m_closeSent = true;
        m_ws.async_close(websocket::close_code::normal, [self = self()](beast::error_code) {
            self->finish(false, WebSocket::ErrorCode::UNKNOWN, "");
            self->shutdownSocket();
        });
    }

    // Reports a failure and closes the socket. The error text is the step followed by the system's
    // message, as in "connect: " plus the reason. A time-out in any step becomes TIME_OUT,
    // whatever kind the caller passed.
    void fail(beast::error_code ec, const std::string& what, WebSocket::ErrorCode kind) {
        if (m_finished) return;
        if (ec == beast::error::timeout || ec == asio::error::timed_out)
            kind = WebSocket::ErrorCode::TIME_OUT;
        if (m_closing && ec == asio::error::operation_aborted) return finish(false, kind, "");
        finish(true, kind, what + ": " + ec.message());
        shutdownSocket();
    }

    // Only the first call has an effect, so competing ends, such as a failed read and a completed
    // close, give a single deliverEnd.
    void finish(bool failed, WebSocket::ErrorCode kind, const std::string& error) {
        if (m_finished) return;
        m_finished = true;
        auto ch = m_channel;
        m_scheduler->performFunctionInMainThread(
            [ch, failed, kind, error] { deliverEnd(ch, failed, kind, error); });
    }

    // Cancels the lookup and closes the socket, so that pending operations complete with an error.
    // Its own errors are ignored because the peer may already have disconnected.
    void shutdownSocket() {
        beast::error_code ignored;
        m_resolver.cancel();
        auto& sock = beast::get_lowest_layer(m_ws).socket();
        if (sock.is_open()) {
            sock.shutdown(tcp::socket::shutdown_both, ignored);
            sock.close(ignored);
        }
    }

    std::shared_ptr<ssl::context> m_tls;  // outlives the stream that uses it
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

using PlainSession = Session<websocket::stream<beast::tcp_stream>>;
using SecureSession = Session<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>;

}  // namespace

WebSocket::WebSocket() : m_impl(new Impl()) {}

// Deleting the socket gives no onClose. Events already queued find no owner and do nothing; the
// session winds down on the network thread.
WebSocket::~WebSocket() {
    m_impl->channel->owner = nullptr;
    if (m_impl->session) m_impl->session->abort();
}

// Returns false without calling the delegate when the URL or caFile is unusable, and init() may
// then be tried again. Once a session exists, further calls are refused, even after it has closed.
// On true, the outcome arrives later through the delegate, which must outlive the socket's events.
bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols,
                     const std::string& caFile) {
    if (m_impl->session) {
        log("websocket init: already initialised (%s)", m_impl->url.c_str());
        return false;
    }
    m_impl->url = url;
    ParsedUrl parsed;
    if (!parseUrl(url, parsed)) {
        log("websocket init: unsupported URL %s", url.c_str());
        return false;
    }
    std::shared_ptr<ssl::context> tls;
    if (parsed.secure) {
        tls = std::make_shared<ssl::context>(ssl::context::tls_client);
        beast::error_code ec;
        tls->set_default_verify_paths(ec);
        if (!caFile.empty()) {
            // A fresh context drops the system's authorities loaded above, so with a caFile only
            // the authorities in that file are accepted.
            tls = std::make_shared<ssl::context>(ssl::context::tls_client);
            tls->load_verify_file(caFile, ec);
            if (ec) {
                log("websocket init: cannot read certificate authorities %s: %s", caFile.c_str(),
                    ec.message().c_str());
                return false;
            }
        }
        tls->set_verify_mode(ssl::verify_peer);
    }
    Channel& ch = *m_impl->channel;
    ch.owner = this;
    ch.delegate = &delegate;
    // Set before the session starts, because deliverOpen accepts only a socket that is CONNECTING.
    ch.state = State::CONNECTING;
    std::vector<std::string> offered;
    if (protocols) offered = *protocols;
    asio::io_context& ioc = ioThread().context();
    if (parsed.secure) {
        m_impl->session = std::make_shared<SecureSession>(ioc, tls, parsed, offered, m_impl->channel,
                                                          m_impl->connectTimeout, m_impl->maxMessageSize);
    } else {
        m_impl->session = std::make_shared<PlainSession>(ioc, nullptr, parsed, offered, m_impl->channel,
                                                         m_impl->connectTimeout, m_impl->maxMessageSize);
    }
    m_impl->session->start();
    return true;
}

// Sends a text message. The content is copied, so the caller may change its string at once. An
// OPEN state implies that the session exists.
void WebSocket::send(const std::string& message) {
    if (m_impl->channel->state != State::OPEN) {
        log("websocket send ignored: socket not open (%s)", m_impl->url.c_str());
        return;
    }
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

// Returns at once; onClose follows through the scheduler. In the CLOSED or CLOSING state it does
// nothing, so repeated calls are harmless.
void WebSocket::close() {
    Channel& ch = *m_impl->channel;
    if (ch.state != State::CONNECTING && ch.state != State::OPEN) return;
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
// Takes effect only when called before init(), which copies the value into the session; the same
// holds for setMaxMessageSize().
void WebSocket::setConnectTimeout(int seconds) {
    m_impl->connectTimeout = seconds;
}
// A longer incoming message ends the connection with onError and onClose instead of being cut to
// size.
void WebSocket::setMaxMessageSize(size_t bytes) {
    m_impl->maxMessageSize = bytes;
}

}  // namespace engine
