#include "TestClients.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>

#include "Log.h"

namespace devtest {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

rapidjson::Document HttpResult::json() const {
    return parse(body);
}

// Bad input doesn't throw: a failed parse leaves a null document, so check the type before reading
// members.
rapidjson::Document parse(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    return d;
}

// Gives -1 for anything but a JSON object with an integer under key "7", so any text can be passed
// in.
int typeOf(const std::string& frame) {
    auto d = parse(frame);
    if (!d.IsObject() || !d.HasMember("7") || !d["7"].IsInt()) return -1;
    return d["7"].GetInt();
}

std::string encode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned bytes keep the hex index within 0 to 15 for non-ASCII text: é in UTF-8 is C3 A9 and
    // becomes %C3%A9. A space becomes %20, not a plus.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Pairs come out in key order because the map is sorted: b=2 and a=1 give a=1&b=2.
static std::string formOf(const std::map<std::string, std::string>& params) {
    std::string out;
    for (auto& [k, v] : params) {
        if (!out.empty()) out += "&";
        out += encode(k) + "=" + encode(v);
    }
    return out;
}

HttpResult HttpClient::get(const std::string& path, const std::map<std::string, std::string>& params) {
    std::string target = path;
    // A path that already has a query is extended: /x?a=1 with b=2 becomes /x?a=1&b=2.
    if (!params.empty()) target += (path.find('?') == std::string::npos ? "?" : "&") + formOf(params);
    return request(false, target, "");
}

HttpResult HttpClient::post(const std::string& path, const std::map<std::string, std::string>& params) {
    return request(true, path, formOf(params));
}

// Status stays 0 when connecting, writing or reading fails, since the result is filled only after
// the whole response is in.
HttpResult HttpClient::request(bool post, const std::string& target, const std::string& body) {
    HttpResult result;
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    beast::error_code ec;
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)), ec);
    if (ec) return result;
    http::request<http::string_body> req{post ? http::verb::post : http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!session_.empty()) req.set(http::field::cookie, "JSESSIONID=" + session_);
    if (post) {
        req.set(http::field::content_type, "application/x-www-form-urlencoded");
        req.body() = body;
    }
    // Sets the length header from the body, so it has to come after the body is assigned and
    // before the write.
    req.prepare_payload();
    http::write(stream, req, ec);
    if (ec) return result;
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res, ec);
    if (ec) return result;
    result.status = static_cast<int>(res.result_int());
    result.body = res.body();
    // Beast keeps fields of the same name next to each other, so walking on from the first
    // Set-Cookie until the name changes gathers them all.
    for (auto it = res.find(http::field::set_cookie);
         it != res.end() && it->name() == http::field::set_cookie; ++it) {
        std::string c(it->value());
        result.setCookies.push_back(c);
        // The prefix is 11 characters long: in "JSESSIONID=abc; Path=/" the semicolon is at 14, so
        // 3 characters are kept. Without a semicolon the count is huge and substr stops at the end
        // of the string.
        if (c.rfind("JSESSIONID=", 0) == 0) session_ = c.substr(11, c.find(';') - 11);
    }
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    return result;
}

int upgradeStatus(int port, const std::string& target) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    beast::error_code ec;
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
    if (ec) return 0;
    http::request<http::empty_body> req{http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::connection, "Upgrade");
    req.set(http::field::upgrade, "websocket");
    req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
    req.set(http::field::sec_websocket_version, "13");
    http::write(stream, req, ec);
    if (ec) return 0;
    beast::flat_buffer buffer;
    http::response_parser<http::empty_body> res;
    // Tells the parser to expect no body: only the header is read here, and a refusal may carry a
    // body.
    res.skip(true);
    http::read_header(stream, buffer, res, ec);
    if (ec) return 0;
    return static_cast<int>(res.get().result_int());
}

std::string freshDbPath(const char* name) {
    std::string path = std::string(KEL_TEST_BINARY_DIR) + "/" + name;
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((path + suffix).c_str());
    return path;
}

// Returned by value, so a test can change its own copy before handing it to startServer.
devserver::ServerConfig quickConfig() {
    devserver::ServerConfig c;
    c.host = "127.0.0.1";
    c.port = 0;
    c.dbPath = ":memory:";
    c.seed = 42;
    c.seeded = true;
    c.bots = 0;
    c.turnSeconds = 30;
    c.botDelay = 0;
    c.handPause = 0;
    c.holePause = 0;
    c.dealPause = 0;
    c.resultPause = 0;
    c.smsCode = "246810";
    c.limits.enabled = false;  // the throttle tests turn them on
    c.storeKey = "test-store-key";
    c.devPassword = "test-dev-pass";
    return c;
}

// Returns null when start fails, so check the result before using it. The quiet log setting is
// left on afterwards.
std::unique_ptr<devserver::Server> startServer(devserver::ServerConfig config) {
    devserver::Log::setQuiet(true);
    auto s = std::make_unique<devserver::Server>(config);
    if (!s->start()) return nullptr;
    s->runInBackground();
    return s;
}

}  // namespace devtest
