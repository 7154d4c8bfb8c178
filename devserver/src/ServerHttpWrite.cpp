// HTTP connections: the replies (lobby answers, static files, refused upgrades) and the close.
#include <cstdio>

#include "ServerHttp.h"

namespace devserver {

// Errors are ignored, since the peer may be gone or the socket closed already. Closing cancels a
// pending read or write, whose handler may then call this a second time.
void HttpSession::close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
}

// Back on the I/O thread. No new read has begun since the request, so the parser still holds it
// for the version and the keep-alive wish. The logged time includes the wait in the lobby's queue.
void HttpSession::answer(const LobbyRequest& lr, const LobbyReply& reply, Clock::time_point started) {
    if (impl_.stopping) return close();
    auto& req = parser_->get();
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    char timing[32];
    std::snprintf(timing, sizeof timing, "%.1f ms", ms);
    Log::line("http: " + lr.method + " " + lr.path + " " + std::to_string(reply.status) + " user " +
              std::to_string(reply.userId) + " " + timing);
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(reply.status), req.version());
    res->set(http::field::server, "kelserver");
    res->set(http::field::content_type, "application/json; charset=utf-8");
    // `insert` adds a header line per cookie; `set` would replace the one before and leave just
    // the last.
    for (auto& c : reply.setCookies)
        res->insert(http::field::set_cookie, c);
    if (reply.retryAfter > 0) res->set(http::field::retry_after, std::to_string(reply.retryAfter));
    res->keep_alive(req.keep_alive());
    res->body() = reply.body;
    // Derives Content-Length from the body, so it has to come after the body is set.
    res->prepare_payload();
    // The write refers to `*res` until it completes, so the handler holds it. The next request is
    // read only after that, which keeps replies in order.
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code wec, size_t) {
        if (wec || !res->keep_alive()) return self->close();
        self->doRead();
    });
}

void HttpSession::serveStatic(http::request<http::string_body>& req, const std::string& path) {
    std::string body, type;
    StaticFiles::Result found = impl_.statics.read(path, body, type);
    http::status st = found == StaticFiles::kFound     ? http::status::ok
                      : found == StaticFiles::kRefused ? http::status::forbidden
                                                       : http::status::not_found;
    Log::line("http: " + std::string(req.method_string()) + " " + path + " " +
              std::to_string(static_cast<int>(st)));
    auto res = std::make_shared<http::response<http::string_body>>(st, req.version());
    res->set(http::field::server, "kelserver");
    res->set(http::field::content_type,
             found == StaticFiles::kFound ? type : "text/plain; charset=utf-8");
    res->keep_alive(req.keep_alive());
    res->body() = found == StaticFiles::kFound
                      ? std::move(body)
                      : std::string(found == StaticFiles::kRefused ? "refused" : "not found");
    res->prepare_payload();
    // Cleared after `prepare_payload`, so that a HEAD reply still states the length a GET would
    // have: for a file of 5000 bytes, Content-Length 5000 and no body.
    if (req.method() == http::verb::head) res->body().clear();
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code wec, size_t) {
        if (wec || !res->keep_alive()) return self->close();
        self->doRead();
    });
}

void HttpSession::refuse(http::request<http::string_body>& req, http::status st, const std::string& why) {
    // Logs the target only up to the ';', which keeps the session token out of the log.
    Log::line("ws: connection to " + std::string(req.target().substr(0, req.target().find(';'))) +
              " refused: " + why);
    auto res = std::make_shared<http::response<http::string_body>>(st, req.version());
    res->set(http::field::server, "kelserver");
    // The connection ends after a refusal, whether or not the write succeeds; `upgrade` has
    // already taken the request out of the parser.
    res->keep_alive(false);
    res->body() = why;
    res->prepare_payload();
    http::async_write(stream_, *res,
                      [self = shared_from_this(), res](beast::error_code, size_t) { self->close(); });
}

}  // namespace devserver
