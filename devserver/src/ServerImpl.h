#pragma once
// The server's state, owned by its I/O thread: the tables, the table connections and the timers. Private
// to kelserver's files: Server.cpp (the tables, accepting, starting and stopping), ServerHttp.cpp (HTTP
// connections) and ServerWs*.cpp (table connections). Only those two kinds of connection include
// Boost.Beast: built in one file with the rest, its operations took a minute to compile.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Catalog.h"
#include "Database.h"
#include "Lobby.h"
#include "Log.h"
#include "Server.h"
#include "StaticFiles.h"
#include "Table.h"
#include "TableBank.h"
#include "TableSetup.h"

#ifndef KELSERVER_STATIC_DIR
#define KELSERVER_STATIC_DIR "static"
#endif

namespace devserver {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

inline int64_t steadySeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
}

struct TableKey {
    int zoneId;
    int roomId;
    bool operator<(const TableKey& o) const {
        return zoneId != o.zoneId ? zoneId < o.zoneId : roomId < o.roomId;
    }
};

inline std::string tableKeyText(TableKey k) {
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

// A player's WebSocket connection to one table (ServerWs.cpp), as the rest of the server sees it.
class TableConnection {
  public:
    virtual ~TableConnection() = default;
    virtual int userId() const = 0;
    virtual TableKey key() const = 0;
    virtual void send(const std::string& frame) = 0;
    // Closes the connection; with `detached` the table has already been left.
    virtual void close(bool detached) = 0;
};

// An HTTP connection (ServerHttp.cpp): lobby requests, static files, or the upgrade to a table connection.
class HttpConnection {
  public:
    virtual ~HttpConnection() = default;
    virtual void start() = 0;
    virtual void close() = 0;
};

std::shared_ptr<HttpConnection> makeHttpConnection(Server::Impl& impl, tcp::socket socket,
                                                   std::unique_ptr<AddressSlot> slot);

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
        timer->async_wait([this, id, fn = std::move(fn)](const boost::system::error_code& ec) {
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
    static TableKey sessionKey(const TableConnection& s);

    void doAccept();
    void attach(const std::shared_ptr<TableConnection>& s);
    void detach(TableConnection* s);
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
    std::unordered_map<int, std::shared_ptr<TableConnection>> sessions;  // by user id
    std::vector<std::weak_ptr<HttpConnection>> https;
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


}  // namespace devserver
