// Clients of the development server for tests and benchmarks: a WebSocket bridge client and a
// plain HTTP GET. Every wait has a time limit, so a broken server fails a test instead of hanging.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvexa::bridge::test_support {

using namespace std::chrono_literals;

struct HttpReply {
    int status = 0;
    std::string content_type;
    std::string body;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// GET `target` (sent as written, "/../x" included) from 127.0.0.1:port.
HttpReply http_get(std::uint16_t port, std::string_view target, const Headers& headers = {});

// The launch secret the tests' servers are started with, and the bridge address carrying it.
inline constexpr std::string_view test_launch_secret = "test-launch-secret";
inline constexpr std::string_view test_bridge_target = "/bridge?secret=test-launch-secret";

class WebSocketClient {
  public:
    // Opens ws://127.0.0.1:<port><target>, sending `origin` as the Origin header when given.
    // Throws std::runtime_error when the connection or the upgrade fails.
    WebSocketClient(std::uint16_t port, std::optional<std::string> origin,
                    std::string_view target = test_bridge_target);
    // As the UI's page does: its own origin, and the bridge address with the test secret.
    explicit WebSocketClient(std::uint16_t port);
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;
    WebSocketClient(WebSocketClient&&) noexcept;
    WebSocketClient& operator=(WebSocketClient&&) noexcept;
    ~WebSocketClient();

    void send(std::string_view text);
    void send_json(const nlohmann::json& message) { send(message.dump()); }

    // The next text message; nullopt when the connection closed or nothing came in time.
    std::optional<std::string> receive(std::chrono::milliseconds timeout = 10s);
    // The next message as JSON; throws std::runtime_error when there is none.
    nlohmann::json receive_json(std::chrono::milliseconds timeout = 10s);

    // Closes with the WebSocket closing handshake.
    void close();
    // Drops the TCP connection without a closing handshake.
    void drop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvexa::bridge::test_support
