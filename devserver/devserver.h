// The devserver as one object: its state, its routes and its listening socket. main() and tests
// (which run it in-process on a port of their own) use only this and options.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "devserver/options.h"

namespace corvexa::devserver {

class DevServer {
  public:
    // Opens the database (creating DIR/devserver.sqlite3 and DIR when missing) and listens on
    // 127.0.0.1; throws std::exception when either fails.
    explicit DevServer(const Options& options);
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;
    DevServer(DevServer&&) = delete;
    DevServer& operator=(DevServer&&) = delete;
    ~DevServer();

    [[nodiscard]] std::uint16_t port() const;
    // "http://127.0.0.1:<port>" (https with TLS).
    [[nodiscard]] std::string base_url() const;

    // Serves on the calling thread until stop().
    void run();
    // Serves until stop(), SIGINT or SIGTERM.
    void run_until_signalled();
    // Thread-safe; a later run() returns at once.
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvexa::devserver
