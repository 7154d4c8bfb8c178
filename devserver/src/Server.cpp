/*
 * Starts and stops the server, accepts its connections and keeps the map of player sessions in
 * step with the tables. The thread that runs `ioc` owns the tables, sessions and timers; lobby
 * requests run on a second loop, and the hooks set in `start` cross over through `onIoThread` and
 * wait for the result. `start` has to succeed before `run` or `runInBackground` enters the loop.
 * An accepted socket begins as an HTTP connection; once it is a table connection, `attach` seats
 * it in `sessions` and at its table, and `detach` or `dropSession` takes it out again. `stop`
 * merely posts `shutdown`, and the destructor then joins the threads.
 */
#include "Server.h"

#include <fcntl.h>
#include <unistd.h>

#include <boost/asio/signal_set.hpp>

#include "Crypto.h"
#include "ServerImpl.h"

namespace devserver {

// Sessions are found by player, not by table, so the keys are compared: a player who has moved on
// must not get frames of the table he left. Without a session the frame is dropped.
void Server::Impl::Host::sendTo(int playerId, const std::string& frame) {
    auto it = impl.sessions.find(playerId);
    if (it == impl.sessions.end()) return;
    TableKey k = it->second->key();
    if (k.zoneId == key.zoneId && k.roomId == key.roomId) it->second->send(frame);
}

TableKey Server::Impl::sessionKey(const TableConnection& s) {
    return s.key();
}

// The session leaves the map before the connection is closed, so a later `detach` from that same
// connection finds no match and the table is not left twice. `previous` keeps the connection alive
// after the erase.
void Server::Impl::dropSession(int userId) {
    auto old = sessions.find(userId);
    if (old == sessions.end()) return;
    std::shared_ptr<TableConnection> previous = old->second;
    sessions.erase(old);
    TableKey k = previous->key();
    if (Table* t = table(k)) t->leave(userId);
    // `findTable` reads this for the next 60 seconds, to prefer another table of the zone over the
    // one just left.
    lastLeft[userId] = LeftTable{k.zoneId, k.roomId, steadySeconds()};
    previous->close(true);
    closeIfDeserted(k);
}

void Server::Impl::attach(const std::shared_ptr<TableConnection>& s) {
    // One connection per player: the newer one wins.
    dropSession(s->userId());
    // Registered before `join`, because `sendTo` looks in this map: frames sent to the player
    // while he joins would otherwise be dropped.
    sessions[s->userId()] = s;
    auto u = db.user(s->userId());
    // Opens the table, bots included, when it does not exist yet; null means that the zone is
    // unknown.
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

// Acts only when the map still holds this very connection. After a reconnect the entry belongs to
// the newer one, and the late end of the old one must not take the player off his table.
void Server::Impl::detach(TableConnection* s) {
    auto it = sessions.find(s->userId());
    if (it == sessions.end() || it->second.get() != s) return;
    // The map may hold the last reference, and `s` is still used after the erase.
    std::shared_ptr<TableConnection> keep = it->second;
    sessions.erase(it);
    if (!stopping) {
        if (Table* t = table(s->key())) t->leave(s->userId());
        lastLeft[s->userId()] = LeftTable{s->key().zoneId, s->key().roomId, steadySeconds()};
        closeIfDeserted(s->key());
    }
}

// Keeps one accept pending: the handler starts the next one itself, or through the pause timer.
// Returning without either ends the accepting, as `stopping` does.
void Server::Impl::doAccept() {
    acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
        if (stopping) return;
        if (ec == net::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system) {
            // Out of descriptors: the reserve one takes the waiting connection and closes it, and accepting
            // pauses instead of failing again at once.
            Log::line("accept: out of file descriptors (" + ec.message() + "), pausing");
            if (reserveFd >= 0) {
                ::close(reserveFd);
                // Stays -1 if the reopening below fails; later rounds then just pause.
                reserveFd = -1;
                int fd = ::accept(acceptor.native_handle(), nullptr, nullptr);
                if (fd >= 0) ::close(fd);
                reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            }
            acceptPause.expires_after(std::chrono::milliseconds(100));
            acceptPause.async_wait([this](boost::system::error_code wec) {
                if (!wec && !stopping) doAccept();
            });
            return;
        }
        if (!ec) {
            boost::system::error_code pec;
            auto ep = socket.remote_endpoint(pec);
            // Peers whose address cannot be read share the one count under "?".
            auto slot = admit(pec ? std::string("?") : ep.address().to_string());
            if (!slot) {
                boost::system::error_code cec;
                socket.close(cec);
            } else {
                auto s = makeHttpConnection(*this, std::move(socket), std::move(slot));
                // The list holds weak pointers, so finished connections are swept out here, at
                // each new one; otherwise it would grow with every connection made.
                https.erase(std::remove_if(https.begin(), https.end(), [](auto& w) { return w.expired(); }),
                            https.end());
                https.push_back(s);
                s->start();
            }
        }
        doAccept();
    });
}

// Runs on the I/O thread. A signal and `stop` may both lead here, so a second call returns at
// once. `stopping` is set first: the handlers triggered by the cancels and closes below check it
// and start nothing new.
void Server::Impl::shutdown() {
    if (stopping) return;
    stopping = true;
    Log::line("stopping");
    boost::system::error_code ec;
    acceptor.close(ec);
    acceptPause.cancel();
    // The tables stop while `sessions` is still filled, so that `sendTo` can still reach the
    // players.
    for (auto& [key, slot] : tables)
        slot.table->shutdown();
    for (auto& [id, t] : timers)
        t->cancel();
    timers.clear();
    // Closes from a copy, since a connection's `detach` changes `sessions` and would upset a loop
    // over it.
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
    // The handler holds the timer. Without that capture it would be destroyed on return, which
    // cancels the wait and stops the loop at once instead of after 100 ms.
    fallback->async_wait([this, fallback](boost::system::error_code) { ioc.stop(); });
}

Server::Server(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

// The I/O thread is joined first. A lobby request waiting in `onIoThread` meanwhile sees
// `stopping` or the stopped loop and gives up with its fallback, so the lobby's thread can be
// joined too.
Server::~Server() {
    stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->lobbyWork.reset();
    // Drops requests still queued; giving up the work guard alone would let them all run first.
    impl_->lobbyIoc.stop();
    if (impl_->lobbyThread.joinable()) impl_->lobbyThread.join();
    // Done by hand while `timers` and `seatedUsers` still exist: they are declared after `tables`,
    // so they would be destroyed before it, and the hosts refer to them.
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
    boost::system::error_code ec;
    auto address = net::ip::make_address(impl_->config.host, ec);
    if (ec) {
        impl_->error = "bad listen address " + impl_->config.host;
        return false;
    }
    tcp::endpoint ep(address, static_cast<unsigned short>(impl_->config.port));
    impl_->acceptor.open(ep.protocol(), ec);
    // Each step runs only if the ones before it worked, so `ec` keeps the first failure for the
    // message.
    if (!ec) impl_->acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) impl_->acceptor.bind(ep, ec);
    if (!ec) impl_->acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        impl_->error = "cannot listen on " + impl_->config.host + ":" + std::to_string(impl_->config.port) +
                       ": " + ec.message();
        return false;
    }
    // With port 0 in the settings the system picks one, so the real number is read back from the
    // socket.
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
                        // Room numbers of other zones are table numbers and may coincide: table 3
                        // of a mode 0 zone must not count towards friend room 3.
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
        // The result means nothing; it makes the lobby wait until the session is gone, or until
        // the server is stopping.
        impl->onIoThread<bool>(
            [impl, userId]() {
                impl->dropSession(userId);
                return true;
            },
            false);
    });
    impl_->reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Keeps `lobbyIoc.run()` from returning whenever no request is queued.
    impl_->lobbyWork = std::make_unique<net::executor_work_guard<net::io_context::executor_type>>(
        impl_->lobbyIoc.get_executor());
    impl_->lobbyThread = std::thread([impl]() { impl->lobbyIoc.run(); });
    // Only queues the first accept; connections are handled once `run` or `runInBackground` drives
    // the loop.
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
        signals->async_wait([this](boost::system::error_code ec, int sig) {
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

// Returns before anything has stopped; the work happens when the loop reaches the posted call.
void Server::stop() {
    net::post(impl_->ioc, [impl = impl_.get()]() { impl->shutdown(); });
}

}  // namespace devserver
