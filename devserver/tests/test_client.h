// A small synchronous HTTP and WebSocket client for the devserver's tests (Beast stays in
// test_client.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace corvexa::devserver::testing {

struct Reply {
    int status = 0;
    std::string body;
    std::string allow;  // the Allow header
    std::string content_type;
    std::string content_range;
    std::string content_length;

    // The body as JSON (discarded when it is not JSON).
    [[nodiscard]] nlohmann::json json() const;
};

struct HttpCall {
    std::string_view method = "GET";
    std::string_view target;
    std::string_view body;          // sent as application/json when not empty
    std::string_view token;         // sent as "Authorization: Bearer <token>" when not empty
    std::string_view content_type;  // instead of application/json
    std::string_view range;         // the Range header, when not empty
    std::string_view host = "127.0.0.1";
};

[[nodiscard]] Reply http_call(std::uint16_t port, const HttpCall& call);
// Sends the headers with "Expect: 100-continue" and the body only once the server answered
// "100 Continue"; nothing when it answered anything else first.
[[nodiscard]] std::optional<Reply> http_call_asking_first(std::uint16_t port, const HttpCall& call);

class TestWebSocket {
  public:
    // Connects and upgrades; throws when the server answers the upgrade with anything else.
    TestWebSocket(std::uint16_t port, std::string_view target);
    TestWebSocket(const TestWebSocket&) = delete;
    TestWebSocket& operator=(const TestWebSocket&) = delete;
    TestWebSocket(TestWebSocket&&) = delete;
    TestWebSocket& operator=(TestWebSocket&&) = delete;
    ~TestWebSocket();

    void send(std::string_view text);
    // The next text frame; nothing once the server has closed the connection.
    [[nodiscard]] std::optional<std::string> receive();
    // The code of the server's close frame (0 until it closed).
    [[nodiscard]] int close_code() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvexa::devserver::testing
