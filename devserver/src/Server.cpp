#include "Server.h"

#include <fcntl.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>

#include "Catalog.h"
#include "Crypto.h"
#include "Database.h"
#include "HttpForm.h"
#include "Lobby.h"
#include "Log.h"
#include "StaticFiles.h"
#include "Table.h"
#include "TableBank.h"
#include "TableSetup.h"

#ifndef KELSERVER_STATIC_DIR
#define KELSERVER_STATIC_DIR "static"
#endif

namespace devserver {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

int64_t steadySeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

class WsSession;
class HttpSession;

struct TableKey {
    int zoneId;
    int roomId;
    bool operator<(const TableKey& o) const {
        return zoneId != o.zoneId ? zoneId < o.zoneId : roomId < o.roomId;
    }
};

std::string tableKeyText(TableKey k) {
    return std::to_string(k.zoneId) + "/" + std::to_string(k.roomId);
}

// One open connection counted against its client address while it lives.
struct AddressSlot {
    std::map<std::string, int>* counts;
    std::string address;
    ~AddressSlot() {
        auto it = counts->find(address);
        if (it != counts->end() && --it->second <= 0) counts->erase(it);
    }
};

struct Server::Impl {
    explicit Impl(ServerConfig c)
        : config(std::move(c)),
          lobby(config, db),
          statics(config.staticDir.empty() ? std::string(KELSERVER_STATIC_DIR) : config.staticDir),
          acceptor(ioc),
          acceptPause(ioc) {}

    // The table's view of the server: messages to connections, the table's money, timers.
    struct Host : TableHost {
        Impl& impl;
        TableKey key;
        TableBank bank;
        Host(Impl& i, TableKey k, const std::string& zoneName)
            : impl(i), key(k), bank(i.db, tableKeyText(k), zoneName) {}
        void sendTo(int playerId, const std::string& frame) override;
        int64_t accountChips(int playerId) override { return bank.accountChips(playerId); }
        bool claimSeat(int playerId) override { return impl.seatedUsers.insert(playerId).second; }
        void releaseSeat(int playerId) override { impl.seatedUsers.erase(playerId); }
        bool buyIn(int playerId, int seat, int64_t amount) override { return bank.buyIn(playerId, seat, amount); }
        void cashOut(int playerId, int seat, int64_t amount, bool release) override {
            bank.cashOut(playerId, seat, amount, release);
        }
        void tip(int playerId, int seat, int64_t amount) override {
            if (bank.tip(playerId, seat, amount)) impl.db.noteScore(playerId, -amount, "打赏荷官");
        }
        void settleHand(const std::vector<SeatResult>& results, int64_t fromHouse) override {
            bank.settleHand(results, fromHouse);
        }
        void handFinished() override { impl.noteActivity(key); }
        uint64_t schedule(double seconds, std::function<void()> fn) override {
            return impl.schedule(seconds, fn);
        }
        void cancel(uint64_t id) override { impl.cancelTimer(id); }
        void log(const std::string& line) override { Log::line(line); }
        void ranAway(int playerId) override { impl.db.addRunAway(playerId); }
        PlayerFigures figures(int playerId) override {
            PlayerFigures f;
            if (auto u = impl.db.user(playerId)) {
                f.level = Catalog::levelFor(u->count3);
                f.won = u->count1;
                f.ranAway = u->count2;
                f.played = u->count3;
            }
            f.levelName = Catalog::levelName(f.level);
            return f;
        }
    };
    struct TableSlot {
        std::unique_ptr<Host> host;
        std::unique_ptr<Table> table;
        int64_t lastActive = 0;
    };

    uint64_t schedule(double seconds, std::function<void()> fn) {
        uint64_t id = ++nextTimer;
        auto timer = std::make_shared<net::steady_timer>(ioc);
        timer->expires_after(std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6)));
        timers[id] = timer;
        timer->async_wait([this, id, fn = std::move(fn)](const beast::error_code& ec) {
            auto it = timers.find(id);
            if (it == timers.end()) return;  // cancelled
            timers.erase(it);
            if (!ec && !stopping) fn();
        });
        return id;
    }
    void cancelTimer(uint64_t id) {
        auto it = timers.find(id);
        if (it == timers.end()) return;
        it->second->cancel();
        timers.erase(it);
    }

    Table* table(TableKey key) {
        auto it = tables.find(key);
        if (it != tables.end()) return it->second.table.get();
        const ZoneInfo* z = Catalog::zone(key.zoneId);
        if (!z) return nullptr;
        TableSettings s = TableSetup::settings(config, *z, key.roomId);
        s.maxSpectators = config.maxSpectators;
        TableSlot slot;
        slot.host = std::make_unique<Host>(*this, key, z->name);
        slot.table = std::make_unique<Table>(s, *slot.host);
        Table* t = slot.table.get();
        tables.emplace(key, std::move(slot));
        int bots = std::clamp(config.bots, 0, Table::kSeats - 1);
        for (int i = 0; i < bots; ++i) {
            PlayerProfile p = TableSetup::bot(++nextBotId, lobby.webBase());
            t->addBot(p, static_cast<BotStyle>(i % 3));
        }
        Log::line("table " + std::to_string(key.zoneId) + "/" + std::to_string(key.roomId) + " opened with " +
                  std::to_string(bots) + " bots");
        return t;
    }

    int maxTables(const ZoneInfo& z) const {
        return config.maxTablesPerZone > 0 ? config.maxTablesPerZone : std::max(1, z.maxTables);
    }
    // A table of a zone of mode 0 for the player: one with a free seat, else a new one; not the one he
    // just left (a table change) when another will do. 0 when the zone is full.
    int findTable(int zoneId, int userId) {
        const ZoneInfo* z = Catalog::zone(zoneId);
        if (!z) return 0;
        int avoid = 0;
        auto left = lastLeft.find(userId);
        if (left != lastLeft.end() && left->second.zoneId == zoneId && steadySeconds() - left->second.at < 60)
            avoid = left->second.roomId;
        auto current = sessions.find(userId);
        if (current != sessions.end() && current->second && sessionKey(*current->second).zoneId == zoneId)
            avoid = sessionKey(*current->second).roomId;
        int fresh = 0, fallback = 0;
        for (int n = 1; n <= maxTables(*z); ++n) {
            auto it = tables.find(TableKey{zoneId, n});
            if (it == tables.end()) {
                if (fresh == 0) fresh = n;
                continue;
            }
            if (!it->second.table->hasFreeSeat()) continue;
            if (n != avoid) return n;
            fallback = n;
        }
        return fresh ? fresh : fallback;
    }
    // Closes a table of a zone of mode 0 beyond its first once nobody is left in it but bots; a friend
    // room's table once nobody has been in it for `roomIdleSeconds`.
    void closeIfDeserted(TableKey key) {
        const ZoneInfo* z = Catalog::zone(key.zoneId);
        if (!z) return;
        bool room = z->mode == 1;
        if (!room && key.roomId <= 1) return;
        auto check = [this, key]() {
            auto it = tables.find(key);
            if (stopping || it == tables.end() || it->second.table->humansInRoom() > 0) return;
            for (auto& [id, s] : sessions) {
                if (sessionKey(*s).zoneId == key.zoneId && sessionKey(*s).roomId == key.roomId) return;
            }
            if (steadySeconds() - it->second.lastActive < idleSeconds(key) - 1) return;
            Log::line("table " + tableKeyText(key) + " closed");
            tables.erase(it);
        };
        noteActivity(key);
        if (room) {
            schedule(std::max(0.0, config.roomIdleSeconds), check);
        } else {
            net::post(ioc, check);
        }
    }
    double idleSeconds(TableKey key) const {
        const ZoneInfo* z = Catalog::zone(key.zoneId);
        return z && z->mode == 1 ? config.roomIdleSeconds : 0;
    }
    void noteActivity(TableKey key) {
        auto it = tables.find(key);
        if (it != tables.end()) it->second.lastActive = steadySeconds();
    }
    // Runs a function on the I/O thread, which owns the tables and connections, and waits for its result;
    // the lobby's thread asks this way. `fallback` when the server is stopping.
    template <class T>
    T onIoThread(std::function<T()> fn, T fallback) {
        if (stopping) return fallback;
        auto done = std::make_shared<std::promise<T>>();
        auto result = done->get_future();
        net::post(ioc, [fn = std::move(fn), done]() { done->set_value(fn()); });
        while (result.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
            if (stopping || ioc.stopped()) return fallback;
        }
        return result.get();
    }
    // Counts a new connection against its address; null when the address has its share already.
    std::unique_ptr<AddressSlot> admit(const std::string& address) {
        int& n = connectionsByAddress[address];
        if (config.maxConnectionsPerAddress > 0 && n >= config.maxConnectionsPerAddress) {
            if (n == config.maxConnectionsPerAddress) {
                Log::line("accept: " + address + " holds " + std::to_string(n) +
                          " connections, further ones closed");
            }
            return nullptr;
        }
        ++n;
        return std::unique_ptr<AddressSlot>(new AddressSlot{&connectionsByAddress, address});
    }
    // Ends the player's table connection, if any: he leaves the table.
    void dropSession(int userId);
    static TableKey sessionKey(const WsSession& s);

    void doAccept();
    void attach(const std::shared_ptr<WsSession>& s);
    void detach(WsSession* s);
    void shutdown();

    ServerConfig config;
    Database db;
    Lobby lobby;
    StaticFiles statics;
    // Declared before the I/O context: connections still held by its handlers count down here when it goes.
    std::map<std::string, int> connectionsByAddress;
    net::io_context ioc{1};
    tcp::acceptor acceptor;
    // Lobby requests run on a thread of their own: a slow one (a password hash) holds up no table.
    net::io_context lobbyIoc{1};
    std::unique_ptr<net::executor_work_guard<net::io_context::executor_type>> lobbyWork;
    std::thread lobbyThread;
    // A descriptor kept in reserve: when the process has no more, it is given up to accept and close the
    // waiting connection, so that the client hears at once instead of waiting in the queue.
    int reserveFd = -1;
    net::steady_timer acceptPause;
    std::string error;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;
    std::map<TableKey, TableSlot> tables;
    std::unordered_map<int, std::shared_ptr<WsSession>> sessions;  // by user id
    std::vector<std::weak_ptr<HttpSession>> https;
    std::set<int> seatedUsers;
    struct LeftTable {
        int zoneId = 0;
        int roomId = 0;
        int64_t at = 0;
    };
    std::unordered_map<int, LeftTable> lastLeft;  // by user id, for table changes
    std::map<uint64_t, std::shared_ptr<net::steady_timer>> timers;
    uint64_t nextTimer = 0;
    int nextBotId = 1000000;
};

// ---- WebSocket connection of one player to one table ----

class WsSession : public std::enable_shared_from_this<WsSession> {
  public:
    WsSession(Server::Impl& impl, tcp::socket socket, int userId, TableKey key, std::unique_ptr<AddressSlot> slot)
        : impl_(impl), ws_(std::move(socket)), timer_(impl.ioc), userId_(userId), key_(key), slot_(std::move(slot)) {}

    int userId() const { return userId_; }
    TableKey key() const { return key_; }

    void start(http::request<http::string_body> req) {
        ws_.set_option(
            websocket::stream_base::timeout{std::chrono::seconds(10), websocket::stream_base::none(), false});
        ws_.read_message_max(64 * 1024);
        ws_.text(true);
        ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) { self->onAccept(ec); });
    }

    void send(const std::string& frame) {
        if (closed_ || frame.size() < 2 || frame[0] != '{') return;
        // Every message carries its sequence number as key "1".
        std::string text =
            "{\"1\":" + std::to_string(++seq_) + (frame.size() > 2 ? "," : "") + frame.substr(1);
        // A client that does not read as fast as its table writes is let go before its frames pile up.
        if (static_cast<int>(queue_.size()) >= impl_.config.sendQueueFrames ||
            queuedBytes_ + static_cast<int64_t>(text.size()) > impl_.config.sendQueueBytes) {
            Log::line("ws: user " + std::to_string(userId_) + " disconnected: " + std::to_string(queue_.size()) +
                      " frames (" + std::to_string(queuedBytes_) + " bytes) wait to go out, over the limit");
            closed_ = true;
            timer_.cancel();
            // The pending write or read ends with an error and leaves the table from its own handler, not
            // from inside the table's broadcast that got here.
            beast::error_code ec;
            beast::get_lowest_layer(ws_).socket().close(ec);
            return;
        }
        queuedBytes_ += static_cast<int64_t>(text.size());
        queue_.push_back(std::move(text));
        lastSend_ = Clock::now();
        if (queue_.size() == 1 && accepted_) doWrite();
    }

    // Closes the connection; with `detached` the table has already been left.
    void close(bool detached) {
        if (detached) detached_ = true;
        if (closed_) return;
        closed_ = true;
        timer_.cancel();
        if (accepted_) {
            ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {});
        } else {
            beast::error_code ec;
            beast::get_lowest_layer(ws_).socket().close(ec);
        }
        finish();
    }

  private:
    void onAccept(beast::error_code ec) {
        if (ec || impl_.stopping) {
            Log::line("ws: handshake of user " + std::to_string(userId_) + " failed: " + ec.message());
            closed_ = true;
            return;
        }
        accepted_ = true;
        lastRecv_ = lastSend_ = Clock::now();
        impl_.attach(shared_from_this());
        doRead();
        tick();
    }

    void doRead() {
        ws_.async_read(buffer_,
                       [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (ec) {
            if (!closed_) {
                Log::line("ws: user " + std::to_string(userId_) + " disconnected (" + ec.message() + ")");
            }
            closed_ = true;
            finish();
            return;
        }
        lastRecv_ = Clock::now();
        std::string text = beast::buffers_to_string(buffer_.data());
        buffer_.consume(buffer_.size());
        rapidjson::Document doc;
        // Iterative: a frame of nested brackets must not exhaust the stack of an I/O thread.
        doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
        if (doc.HasParseError() || !doc.IsObject() || !ws_.got_text()) {
            Log::line("ws: malformed frame from user " + std::to_string(userId_) + " ignored (" +
                      std::to_string(text.size()) + " bytes)");
        } else {
            auto t = doc.FindMember("7");
            int type = (t != doc.MemberEnd() && t->value.IsInt()) ? t->value.GetInt() : -1;
            if (type == 21) {
                send("{\"7\":21}");
            } else if (type != 22 && !detached_) {
                if (Table* table = impl_.table(key_)) table->onMessage(userId_, doc);
            }
        }
        if (!closed_) {
            doRead();
        } else if (queue_.empty()) {
            finish();
        }
    }

    void doWrite() {
        ws_.async_write(net::buffer(queue_.front()),
                        [self = shared_from_this()](beast::error_code ec, size_t) {
                            self->queuedBytes_ -= static_cast<int64_t>(self->queue_.front().size());
                            self->queue_.pop_front();
                            if (ec) {
                                self->closed_ = true;
                                self->finish();
                                return;
                            }
                            if (!self->queue_.empty() && !self->closed_) self->doWrite();
                        });
    }

    // Keep-alive: pings while the table is quiet, and drops a client that stays silent.
    void tick() {
        timer_.expires_after(std::chrono::seconds(1));
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->closed_) return;
            auto now = Clock::now();
            if (now - self->lastRecv_ > std::chrono::seconds(self->impl_.config.recvTimeout)) {
                Log::line("ws: user " + std::to_string(self->userId_) + " silent for more than " +
                          std::to_string(self->impl_.config.recvTimeout) + " s, dropped");
                self->close(false);
                return;
            }
            int interval = std::max(1, self->impl_.config.sendTimeout / 2);
            if (now - self->lastSend_ >= std::chrono::seconds(interval)) self->send("{\"7\":21}");
            self->tick();
        });
    }

    void finish() {
        if (finished_) return;
        finished_ = true;
        timer_.cancel();
        impl_.detach(this);
    }

    Server::Impl& impl_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    net::steady_timer timer_;
    std::deque<std::string> queue_;
    int64_t queuedBytes_ = 0;
    int userId_;
    TableKey key_;
    std::unique_ptr<AddressSlot> slot_;
    int64_t seq_ = 0;
    bool accepted_ = false;
    bool closed_ = false;
    bool finished_ = false;
    bool detached_ = false;
    Clock::time_point lastRecv_, lastSend_;
};

void Server::Impl::Host::sendTo(int playerId, const std::string& frame) {
    auto it = impl.sessions.find(playerId);
    if (it == impl.sessions.end()) return;
    TableKey k = it->second->key();
    if (k.zoneId == key.zoneId && k.roomId == key.roomId) it->second->send(frame);
}

TableKey Server::Impl::sessionKey(const WsSession& s) {
    return s.key();
}

void Server::Impl::dropSession(int userId) {
    auto old = sessions.find(userId);
    if (old == sessions.end()) return;
    std::shared_ptr<WsSession> previous = old->second;
    sessions.erase(old);
    TableKey k = previous->key();
    if (Table* t = table(k)) t->leave(userId);
    lastLeft[userId] = LeftTable{k.zoneId, k.roomId, steadySeconds()};
    previous->close(true);
    closeIfDeserted(k);
}

void Server::Impl::attach(const std::shared_ptr<WsSession>& s) {
    // One connection per player: the newer one wins.
    dropSession(s->userId());
    sessions[s->userId()] = s;
    auto u = db.user(s->userId());
    Table* t = table(s->key());
    if (!u || !t) {
        s->close(true);
        return;
    }
    PlayerProfile p;
    p.id = u->id;
    p.name = u->name;
    p.nickname = u->realName;
    p.avatar = u->avatar;
    p.gender = u->gender;
    if (!t->join(p)) {
        sessions.erase(s->userId());
        s->close(true);
        closeIfDeserted(s->key());
        return;
    }
    Log::line("ws: user " + std::to_string(p.id) + " joined table " + std::to_string(s->key().zoneId) + "/" +
              std::to_string(s->key().roomId));
}

void Server::Impl::detach(WsSession* s) {
    auto it = sessions.find(s->userId());
    if (it == sessions.end() || it->second.get() != s) return;
    std::shared_ptr<WsSession> keep = it->second;
    sessions.erase(it);
    if (!stopping) {
        if (Table* t = table(s->key())) t->leave(s->userId());
        lastLeft[s->userId()] = LeftTable{s->key().zoneId, s->key().roomId, steadySeconds()};
        closeIfDeserted(s->key());
    }
}

// ---- HTTP connection: lobby requests, or the upgrade to a table connection ----

class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(Server::Impl& impl, tcp::socket socket, std::unique_ptr<AddressSlot> slot)
        : impl_(impl), stream_(std::move(socket)), slot_(std::move(slot)) {}

    void start() { doRead(); }
    void close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.socket().close(ec);
    }

  private:
    void doRead() {
        parser_.emplace();
        parser_->body_limit(64 * 1024);
        stream_.expires_after(std::chrono::seconds(30));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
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
        net::post(impl_.lobbyIoc, [self, lr = std::move(lr), started]() {
            auto reply = std::make_shared<LobbyReply>(self->impl_.lobby.handle(lr));
            net::post(self->impl_.ioc, [self, lr, reply, started]() { self->answer(lr, *reply, started); });
        });
    }

    void answer(const LobbyRequest& lr, const LobbyReply& reply, Clock::time_point started) {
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
        for (auto& c : reply.setCookies)
            res->insert(http::field::set_cookie, c);
        if (reply.retryAfter > 0) res->set(http::field::retry_after, std::to_string(reply.retryAfter));
        res->keep_alive(req.keep_alive());
        res->body() = reply.body;
        res->prepare_payload();
        http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code wec, size_t) {
            if (wec || !res->keep_alive()) return self->close();
            self->doRead();
        });
    }

    void serveStatic(http::request<http::string_body>& req, const std::string& path) {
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
        if (req.method() == http::verb::head) res->body().clear();
        http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code wec, size_t) {
            if (wec || !res->keep_alive()) return self->close();
            self->doRead();
        });
    }

    void refuse(http::request<http::string_body>& req, http::status st, const std::string& why) {
        Log::line("ws: connection to " + std::string(req.target().substr(0, req.target().find(';'))) +
                  " refused: " + why);
        auto res = std::make_shared<http::response<http::string_body>>(st, req.version());
        res->set(http::field::server, "kelserver");
        res->keep_alive(false);
        res->body() = why;
        res->prepare_payload();
        http::async_write(stream_, *res,
                          [self = shared_from_this(), res](beast::error_code, size_t) { self->close(); });
    }

    // Table address: "/TolvSocketBean/<zone>[@<room>];jsessionid=<token>".
    void upgrade(http::request<http::string_body> req) {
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
            roomId = impl_.findTable(zoneId, user);
            if (roomId == 0)
                return refuse(req, http::status::service_unavailable, "every table of the zone is full");
        } else if (roomId < 1 || roomId > impl_.maxTables(*z)) {
            return refuse(req, http::status::not_found, "no such table");
        }
        if (z->mode == 1) {
            auto open = impl_.tables.find(TableKey{zoneId, roomId});
            if (open != impl_.tables.end() && !open->second.table->canJoin(user))
                return refuse(req, http::status::service_unavailable, "the room is full");
        }
        stream_.expires_never();
        auto ws = std::make_shared<WsSession>(impl_, stream_.release_socket(), user, TableKey{zoneId, roomId},
                                              std::move(slot_));
        ws->start(std::move(req));
    }

    Server::Impl& impl_;
    beast::tcp_stream stream_;
    std::unique_ptr<AddressSlot> slot_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

void Server::Impl::doAccept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (stopping) return;
        if (ec == net::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system) {
            // Out of descriptors: the reserve one takes the waiting connection and closes it, and accepting
            // pauses instead of failing again at once.
            Log::line("accept: out of file descriptors (" + ec.message() + "), pausing");
            if (reserveFd >= 0) {
                ::close(reserveFd);
                reserveFd = -1;
                int fd = ::accept(acceptor.native_handle(), nullptr, nullptr);
                if (fd >= 0) ::close(fd);
                reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            }
            acceptPause.expires_after(std::chrono::milliseconds(100));
            acceptPause.async_wait([this](beast::error_code wec) {
                if (!wec && !stopping) doAccept();
            });
            return;
        }
        if (!ec) {
            beast::error_code pec;
            auto ep = socket.remote_endpoint(pec);
            auto slot = admit(pec ? std::string("?") : ep.address().to_string());
            if (!slot) {
                beast::error_code cec;
                socket.close(cec);
            } else {
                auto s = std::make_shared<HttpSession>(*this, std::move(socket), std::move(slot));
                https.erase(std::remove_if(https.begin(), https.end(), [](auto& w) { return w.expired(); }),
                            https.end());
                https.push_back(s);
                s->start();
            }
        }
        doAccept();
    });
}

void Server::Impl::shutdown() {
    if (stopping) return;
    stopping = true;
    Log::line("stopping");
    beast::error_code ec;
    acceptor.close(ec);
    acceptPause.cancel();
    for (auto& [key, slot] : tables)
        slot.table->shutdown();
    for (auto& [id, t] : timers)
        t->cancel();
    timers.clear();
    auto open = sessions;
    sessions.clear();
    for (auto& [id, s] : open)
        s->close(true);
    for (auto& w : https) {
        if (auto h = w.lock()) h->close();
    }
    https.clear();
    // Gives the closing handshakes a moment, then ends the loop.
    auto fallback = std::make_shared<net::steady_timer>(ioc, std::chrono::milliseconds(100));
    fallback->async_wait([this, fallback](beast::error_code) { ioc.stop(); });
}

Server::Server(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Server::~Server() {
    stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->lobbyWork.reset();
    impl_->lobbyIoc.stop();
    if (impl_->lobbyThread.joinable()) impl_->lobbyThread.join();
    impl_->tables.clear();
    if (impl_->reserveFd >= 0) ::close(impl_->reserveFd);
}

bool Server::start() {
    if (!Crypto::init()) {
        impl_->error = "libsodium cannot start";
        return false;
    }
    if (!impl_->db.open(impl_->config.dbPath)) {
        impl_->error = "database " + impl_->config.dbPath + ": " + impl_->db.lastError();
        return false;
    }
    beast::error_code ec;
    auto address = net::ip::make_address(impl_->config.host, ec);
    if (ec) {
        impl_->error = "bad listen address " + impl_->config.host;
        return false;
    }
    tcp::endpoint ep(address, static_cast<unsigned short>(impl_->config.port));
    impl_->acceptor.open(ep.protocol(), ec);
    if (!ec) impl_->acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) impl_->acceptor.bind(ep, ec);
    if (!ec) impl_->acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        impl_->error = "cannot listen on " + impl_->config.host + ":" + std::to_string(impl_->config.port) +
                       ": " + ec.message();
        return false;
    }
    impl_->port = impl_->acceptor.local_endpoint().port();
    std::string host = impl_->config.host == "0.0.0.0" ? "127.0.0.1" : impl_->config.host;
    impl_->lobby.setGameBase("ws://" + host + ":" + std::to_string(impl_->port));
    impl_->lobby.seedAccounts();
    // This process runs the tables now: one that ran them on this database before can move no more chips.
    impl_->db.takeTableLease();
    if (int n = impl_->db.recoverEscrows()) {
        Log::line("database: " + std::to_string(n) + " seats left from an earlier run, their chips back to the accounts");
    }
    Impl* impl = impl_.get();
    // The lobby's thread reads and changes the tables through the I/O thread, which owns them.
    impl_->lobby.setLiveCounts(
        [impl](int zoneId) {
            return impl->onIoThread<int>(
                [impl, zoneId]() {
                    int n = 0;
                    for (auto& [key, slot] : impl->tables) {
                        if (key.zoneId == zoneId) n += slot.table->playersInRoom();
                    }
                    return n;
                },
                0);
        },
        [impl](int roomId) {
            return impl->onIoThread<int>(
                [impl, roomId]() {
                    int n = 0;
                    for (auto& [key, slot] : impl->tables) {
                        const ZoneInfo* z = Catalog::zone(key.zoneId);
                        if (z && z->mode == 1 && key.roomId == roomId) n += slot.table->humansInRoom();
                    }
                    return n;
                },
                0);
        });
    impl_->lobby.setTableFinder([impl](int zoneId, int userId) {
        return impl->onIoThread<int>([impl, zoneId, userId]() { return impl->findTable(zoneId, userId); }, 0);
    });
    impl_->lobby.setLogoutHook([impl](int userId) {
        impl->onIoThread<bool>(
            [impl, userId]() {
                impl->dropSession(userId);
                return true;
            },
            false);
    });
    impl_->reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    impl_->lobbyWork = std::make_unique<net::executor_work_guard<net::io_context::executor_type>>(
        impl_->lobbyIoc.get_executor());
    impl_->lobbyThread = std::thread([impl]() { impl->lobbyIoc.run(); });
    impl_->doAccept();
    Log::line("listening on " + host + ":" + std::to_string(impl_->port) + ", database " +
              impl_->config.dbPath);
    return true;
}

const std::string& Server::error() const {
    return impl_->error;
}
int Server::port() const {
    return impl_->port;
}

void Server::run(bool handleSignals) {
    std::unique_ptr<net::signal_set> signals;
    if (handleSignals) {
        signals = std::make_unique<net::signal_set>(impl_->ioc, SIGINT, SIGTERM);
        signals->async_wait([this](beast::error_code ec, int sig) {
            if (!ec) Log::line("signal " + std::to_string(sig));
            impl_->shutdown();
        });
    }
    impl_->ioc.run();
    Log::line("stopped");
}

void Server::runInBackground() {
    impl_->thread = std::thread([this]() { impl_->ioc.run(); });
}

void Server::stop() {
    net::post(impl_->ioc, [impl = impl_.get()]() { impl->shutdown(); });
}

}  // namespace devserver
