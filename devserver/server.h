// The HTTP/WebSocket transport: accepts connections on 127.0.0.1, reads requests, hands them to
// the dispatcher and writes the answers; upgrades /ws/ requests to WebSocket channel sessions.
// The only place that sees Beast.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "devserver/options.h"

namespace corvexa::devserver {

class Dispatcher;

class Server {
  public:
    // Binds 127.0.0.1:port and listens; throws when the port or the TLS files cannot be used.
    Server(Dispatcher& dispatcher, std::uint16_t port, const std::optional<TlsFiles>& tls);
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    Server(Server&&) = delete;
    Server& operator=(Server&&) = delete;
    ~Server();

    [[nodiscard]] std::uint16_t port() const;

    // Serves on the calling thread until stop() (or SIGINT/SIGTERM when stop_on_signals).
    void run(bool stop_on_signals);
    // Thread-safe; a later run() returns at once.
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvexa::devserver
