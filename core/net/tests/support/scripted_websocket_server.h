// A WebSocket server on 127.0.0.1 (ephemeral port) for the channel tests. It runs on its own
// thread, accepts upgrades on any path, records the text frames each connection receives, sends
// frames and drops connections when a test asks; plain GETs (health checks) are answered 200.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvexa::net::testing {

class ScriptedWebSocketServer {
  public:
    ScriptedWebSocketServer();
    ScriptedWebSocketServer(const ScriptedWebSocketServer&) = delete;
    ScriptedWebSocketServer& operator=(const ScriptedWebSocketServer&) = delete;
    ScriptedWebSocketServer(ScriptedWebSocketServer&&) = delete;
    ScriptedWebSocketServer& operator=(ScriptedWebSocketServer&&) = delete;
    ~ScriptedWebSocketServer();

    [[nodiscard]] std::uint16_t port() const;
    // "http://<host>:<port>": the API server whose channels this server serves.
    [[nodiscard]] std::string api_server(std::string_view host = "127.0.0.1") const;

    // Upgrades are answered with this HTTP status instead of being accepted (0: accepted).
    void refuse_upgrades(int status);
    // Upgrade requests are read and never answered.
    void hold_upgrades(bool held);

    // Accepted upgrades so far, their request targets, and the ones still open.
    [[nodiscard]] std::size_t connections() const;
    [[nodiscard]] std::vector<std::string> targets() const;
    [[nodiscard]] std::size_t open_connections() const;
    // Connections whose upgrade was held or refused.
    [[nodiscard]] std::size_t unanswered_upgrades() const;
    // Plain GETs served (health checks).
    [[nodiscard]] std::size_t plain_requests() const;
    // The text frames connection `index` (from 0, in acceptance order) received.
    [[nodiscard]] std::vector<std::string> frames(std::size_t index) const;

    // Sends `text` on every open connection.
    void send(std::string text);
    // Closes every open connection's TCP socket, without a close frame.
    void drop();
    // Sends a close frame on every open connection.
    void close(std::uint16_t code);

    struct State;  // the server's own; public only for its implementation file

  private:
    std::shared_ptr<State> state_;
};

// Polls `condition` until it holds or `limit` passes; whether it held.
[[nodiscard]] bool eventually(const std::function<bool()>& condition,
                              std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace corvexa::net::testing
