// HTTP connections: reading requests, handing them to the lobby, and the upgrade to a table connection.
#include <boost/beast/websocket/rfc6455.hpp>

#include "HttpForm.h"
#include "ServerHttp.h"

namespace devserver {

namespace websocket = beast::websocket;

// A parser serves one message, so each request gets a new one, while `buffer_` stays: it may
// already hold the start of the next request. A body over 64 KiB makes the read fail. The 30
// seconds also cover the idle wait between two requests.
void HttpSession::doRead() {
    parser_.emplace();
    parser_->body_limit(64 * 1024);
    stream_.expires_after(std::chrono::seconds(30));
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
}

// A failed read closes the connection; a client hanging up, a timeout and a cancelled read are
// ordinary ends and are not logged. Lobby requests leave `req` inside the parser, because `answer`
// reads it again, whereas an upgrade moves it out.
void HttpSession::onRead(beast::error_code ec) {
    if (ec) {
        if (ec != http::error::end_of_stream && ec != beast::error::timeout &&
            ec != net::error::operation_aborted) {
            Log::line("http: bad request ignored (" + ec.message() + ")");
        }
        close();
        return;
    }
    if (impl_.stopping) return close();
    auto& req = parser_->get();
    if (websocket::is_upgrade(req)) return upgrade(parser_->release());
    auto started = Clock::now();
    {
        std::string path(req.target().substr(0, req.target().find('?')));
        if (StaticFiles::handles(path) &&
            (req.method() == http::verb::get || req.method() == http::verb::head)) {
            return serveStatic(req, path);
        }
    }
    LobbyRequest lr;
    lr.method = std::string(req.method_string());
    std::string target(req.target());
    size_t q = target.find('?');
    lr.path = target.substr(0, q);
    // Query and form body fill the same `params`. For "/a?b=1", `q` is 2, the path "/a" and the
    // parsed text "b=1".
    if (q != std::string::npos) HttpForm::parse(target.substr(q + 1), lr.params);
    if (req.method() == http::verb::post) HttpForm::parse(req.body(), lr.params);
    lr.sessionId = HttpForm::cookie(std::string(req[http::field::cookie]), Lobby::kCookieName);
    {
        beast::error_code pec;
        auto ep = stream_.socket().remote_endpoint(pec);
        lr.peer = pec ? std::string("?") : ep.address().to_string();
    }
    // The lobby works on its own thread; the reply comes back to this connection's.
    stream_.expires_never();
    auto self = shared_from_this();
    // `self` keeps the connection alive across both threads. The lobby's thread touches only the
    // copied request and the reply; the socket is used again after the post back to `ioc`.
    net::post(impl_.lobbyIoc, [self, lr = std::move(lr), started]() {
        auto reply = std::make_shared<LobbyReply>(self->impl_.lobby.handle(lr));
        net::post(self->impl_.ioc, [self, lr, reply, started]() { self->answer(lr, *reply, started); });
    });
}

// Takes the address apart from the right: "/TolvSocketBean/12@3;jsessionid=abc" gives the token
// "abc", then `where` "12@3", then zone 12 and room 3. Every check comes before the socket is
// handed over, so a refusal can still be sent as a plain HTTP reply.
void HttpSession::upgrade(http::request<http::string_body> req) {
    std::string target(req.target());
    const std::string marker = ";jsessionid=";
    size_t m = target.find(marker);
    if (m == std::string::npos) return refuse(req, http::status::forbidden, "no token");
    std::string token = target.substr(m + marker.size());
    std::string path = target.substr(0, m);
    const std::string base = "/TolvSocketBean/";
    if (path.rfind(base, 0) != 0) return refuse(req, http::status::not_found, "unknown path");
    std::string where = path.substr(base.size());
    int zoneId = 0, roomId = 0;
    size_t at = where.find('@');
    try {
        size_t used = 0;
        zoneId = std::stoi(where.substr(0, at), &used);
        // `stoi` stops at the first character that does not fit: "12x" yields 12 with `used` 2
        // against a length of 3, and is rejected. Empty or too large numbers make it throw by
        // itself, with the same reply.
        if (used != where.substr(0, at).size()) throw std::invalid_argument("zone");
        if (at != std::string::npos) {
            std::string room = where.substr(at + 1);
            roomId = std::stoi(room, &used);
            if (used != room.size() || roomId < 0) throw std::invalid_argument("room");
        }
    } catch (const std::exception&) {
        return refuse(req, http::status::not_found, "bad table address");
    }
    const ZoneInfo* z = Catalog::zone(zoneId);
    if (!z || !z->hasTable) return refuse(req, http::status::not_found, "no table zone");
    int user = impl_.lobby.userForToken(token);
    if (user == 0) return refuse(req, http::status::forbidden, "unknown or expired token");
    if (z->mode == 1) {
        // Friend zones: the room is a friend room of the zone (0: the zone's open table).
        if (roomId > 0) {
            auto r = impl_.db.room(roomId);
            if (!r || r->zoneId != zoneId) return refuse(req, http::status::not_found, "no such room");
        }
    } else if (at == std::string::npos) {
        // Without "@" the server picks the table; 0 means that none has a free seat and no further
        // one may open.
        roomId = impl_.findTable(zoneId, user);
        if (roomId == 0)
            return refuse(req, http::status::service_unavailable, "every table of the zone is full");
    } else if (roomId < 1 || roomId > impl_.maxTables(*z)) {
        return refuse(req, http::status::not_found, "no such table");
    }
    if (z->mode == 1) {
        // Looks the table up with `find`, as `table()` would open it just for this check. A room
        // without an open table passes.
        auto open = impl_.tables.find(TableKey{zoneId, roomId});
        if (open != impl_.tables.end() && !open->second.table->canJoin(user))
            return refuse(req, http::status::service_unavailable, "the room is full");
    }
    stream_.expires_never();
    // The address slot moves along with the socket, so the connection stays counted against its
    // client for as long as the table connection holds it.
    startTableConnection(impl_, stream_.release_socket(), user, TableKey{zoneId, roomId}, std::move(slot_),
                         std::move(req));
}

std::shared_ptr<HttpConnection> makeHttpConnection(Server::Impl& impl, tcp::socket socket,
                                                   std::unique_ptr<AddressSlot> slot) {
    return std::make_shared<HttpSession>(impl, std::move(socket), std::move(slot));
}

}  // namespace devserver
