#pragma once
// kelserver: the lobby REST API and the game server's tables on one HTTP/WebSocket port.
#include <memory>
#include <string>

#include "ServerConfig.h"

namespace devserver {

class Server {
  public:
    explicit Server(ServerConfig config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the database and binds the port; false (with `error()`) when either fails.
    bool start();
    const std::string& error() const;
    int port() const;
    // Runs the server on the calling thread until `stop()`; with signals, SIGINT and SIGTERM stop it.
    void run(bool handleSignals = false);
    // Runs the server on a thread of its own (tests).
    void runInBackground();
    // Thread-safe; closes every connection, stops the tables and ends `run`.
    void stop();

    struct Impl;  // opaque; public so that the connection classes can name it

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
