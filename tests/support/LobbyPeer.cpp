/*
 * Serves HTTP or HTTPS on loopback for tests, with replies chosen by exact method and path. Each
 * handled request is parsed into a record and stored before its route is looked up; one without a
 * route gets a 404. Requests are handled on the server library's threads, so routes, records and
 * the stopping flag share one mutex, and a condition variable wakes waiting tests and delayed
 * replies. The free functions decode form data, supply ports that refuse or never answer, and
 * create a certificate for the HTTPS variant.
 */
#include "support/LobbyPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace test {

// Turns "a%20b+c" into "a b c". A percent sign without two hex digits after it is kept as it is,
// so "100%" comes back unchanged.
std::string formDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            // The digits were checked above, so stoi cannot throw here.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits before decoding, so an encoded separator stays inside its value: "a=1%262&b" gives a as
// "1&2" and b as an empty string. For a repeated name the last value wins.
std::map<std::string, std::string> parseForm(const std::string& text) {
    std::map<std::string, std::string> out;
    size_t pos = 0;
    while (pos <= text.size() && !text.empty()) {
        size_t amp = text.find('&', pos);
        if (amp == std::string::npos) amp = text.size();
        std::string pair = text.substr(pos, amp - pos);
        // Skips the empty pieces left by "&&" or a trailing "&".
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            if (eq == std::string::npos)
                out[formDecode(pair)] = "";
            else
                out[formDecode(pair.substr(0, eq))] = formDecode(pair.substr(eq + 1));
        }
        pos = amp + 1;
    }
    return out;
}

int unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port, which getsockname then reports.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);  // closed without listening: connecting to it is refused
    return ntohs(addr.sin_port);
}

// Listens but never accepts: the system completes the TCP connection from the backlog, so a client
// connects and then gets no answer. The socket is made once per process and stays open, and later
// calls return the same port. The result is 0 if the socket cannot be set up.
int silentPort() {
    static const int port = [] {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4096) != 0)
            return 0;
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        return int(ntohs(addr.sin_port));
    }();
    return port;
}

struct LobbyPeer::Impl {
    std::unique_ptr<httplib::Server> owned;
    httplib::Server& server;
    bool tls = false;
    // Takes ownership of the server. The reference names the same object, so the remaining code is
    // shared by the plain and TLS kinds.
    explicit Impl(httplib::Server* s, bool secure) : owned(s), server(*s), tls(secure) {}
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<std::pair<std::string, std::string>, Handler> routes;
    std::vector<RecordedRequest> requests;
    bool stopping = false;

    // May run on several threads at once; the record is built in a local variable, and the mutex
    // is held just for the shared members.
    void handle(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r;
        r.method = req.method;
        r.path = req.path;
        // The recorded path excludes the query, which is cut from the raw target: "/a?x=1" gives
        // "x=1", still encoded.
        size_t q = req.target.find('?');
        if (q != std::string::npos) r.query = req.target.substr(q + 1);
        r.queryParams = parseForm(r.query);
        r.body = req.body;
        r.contentType = req.get_header_value("Content-Type");
        if (r.contentType.find("application/x-www-form-urlencoded") != std::string::npos)
            r.form = parseForm(req.body);
        for (const auto& h : req.headers)
            r.headers[h.first] = h.second;
        std::string cookie = req.get_header_value("Cookie");
        size_t pos = 0;
        // Walks a header such as "a=1; b=2": the first item ends at the semicolon, and the space
        // before "b" is trimmed. Items without an equals sign are skipped.
        while (pos < cookie.size()) {
            size_t semi = cookie.find(';', pos);
            if (semi == std::string::npos) semi = cookie.size();
            std::string item = cookie.substr(pos, semi - pos);
            size_t b = item.find_first_not_of(' ');
            if (b != std::string::npos) item = item.substr(b);
            size_t eq = item.find('=');
            // Splits at the first equals sign, so a value may itself contain more, as in "t=x==".
            if (eq != std::string::npos) r.cookies[item.substr(0, eq)] = item.substr(eq + 1);
            pos = semi + 1;
        }
        // The handler is copied under the lock and called after its release, so it can call
        // route() or requests() without deadlock.
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(r);
            auto it = routes.find({r.method, r.path});
            if (it != routes.end()) handler = it->second;
        }
        // Signalled before the reply is built, so waitForRequests() may return while the client is
        // still waiting for its answer.
        changed.notify_all();
        Reply reply;
        if (handler) {
            reply = handler(r);
        } else {
            reply.status = 404;
            reply.contentType = "text/plain";
        }
        if (reply.delayMs > 0) {
            std::unique_lock<std::mutex> lock(mutex);
            // Sleeps on the condition variable so that stop() can cut the delay short. New
            // requests also signal it, but the predicate then resumes the wait.
            changed.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return stopping; });
        }
        res.status = reply.status;
        for (const auto& h : reply.headers)
            res.headers.emplace(h.first, h.second);
        res.set_content(reply.body, reply.contentType.c_str());
    }
};

LobbyPeer::LobbyPeer() : m_impl(new Impl(new httplib::Server(), false)) {
    start();
}

LobbyPeer::LobbyPeer(const std::string& certFile, const std::string& keyFile)
    : m_impl(new Impl(new httplib::SSLServer(certFile.c_str(), keyFile.c_str()), true)) {
    start();
}

// Writes key.pem and cert.pem into dir, which must exist and contain no single quote because the
// command quotes it that way. The address is also given as a subject alternative name, where
// clients look when verifying an IP host. The key is left without a passphrase so the server can
// load it unattended.
bool makeSelfSignedCertificate(const std::string& dir) {
    std::string cmd =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        dir + "/key.pem' -out '" + dir + "/cert.pem' >/dev/null 2>&1";
    return system(cmd.c_str()) == 0;
}

void LobbyPeer::start() {
    Impl* impl = m_impl.get();
    // One request per connection: stop() then never waits for an idle keep-alive connection.
    impl->server.set_keep_alive_max_count(1);
    auto h = [impl](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); };
    // The pattern matches any path, leaving the choice of route to handle(), so unrouted requests
    // are recorded too.
    impl->server.Get(".*", h);
    impl->server.Post(".*", h);
    impl->server.Put(".*", h);
    impl->server.Delete(".*", h);
    impl->server.Patch(".*", h);
    // Binding before the thread starts fixes the port first, which lets url() and port() read it
    // without the lock.
    impl->port = impl->server.bind_to_any_port("127.0.0.1");
    impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
    // Waits, for roughly five seconds at most, until the listen loop runs, so that a request or
    // stop() right after construction finds it active.
    for (int i = 0; i < 5000 && !impl->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LobbyPeer::~LobbyPeer() {
    stop();
}

// The flag is set under the mutex so a delayed reply cannot miss the signal between its check and
// its sleep. Those replies must wake before the join, which would otherwise last as long as their
// delays. A repeated call finds the thread already joined.
void LobbyPeer::stop() {
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->stopping = true;
    }
    m_impl->changed.notify_all();
    m_impl->server.stop();
    if (m_impl->thread.joinable()) m_impl->thread.join();
}

void LobbyPeer::route(const std::string& method, const std::string& path, Reply reply) {
    // The explicit Handler selects the other overload; the captured reply is returned for each
    // matching request.
    route(method, path, Handler([reply](const RecordedRequest&) { return reply; }));
}

void LobbyPeer::route(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Replaces an earlier route for the same method and path; a request already being handled
    // keeps its copy of the old one. The path must be given without a query.
    m_impl->routes[{method, path}] = std::move(handler);
}

std::string LobbyPeer::url() const {
    return std::string(m_impl->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_impl->port);
}
int LobbyPeer::port() const {
    return m_impl->port;
}

std::vector<RecordedRequest> LobbyPeer::requests() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->requests;
}

std::vector<RecordedRequest> LobbyPeer::requests(const std::string& path) const {
    std::vector<RecordedRequest> out;
    // Filters a copy from the other overload, which takes the mutex itself; locking here as well
    // would deadlock.
    for (auto& r : requests())
        if (r.path == path) out.push_back(r);
    return out;
}

size_t LobbyPeer::requestCount() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->requests.size();
}

void LobbyPeer::clearRequests() {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Also restarts the count that waitForRequests() compares with.
    m_impl->requests.clear();
}

bool LobbyPeer::waitForRequests(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    // Counts requests since the last clear, including earlier ones, and returns false if the
    // timeout passes first.
    return m_impl->changed.wait_for(lock, timeout, [&] { return m_impl->requests.size() >= count; });
}

}  // namespace test
