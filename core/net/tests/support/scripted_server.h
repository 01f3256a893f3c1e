// A small HTTP(S) server on 127.0.0.1 (ephemeral port) whose answers each test scripts. It runs
// on its own thread; the script runs there, one request at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvexa::net::testing {

struct ScriptedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The target without its query.
    [[nodiscard]] std::string path() const;
    // The first header called `name` (any case), or "".
    [[nodiscard]] std::string header(std::string_view name) const;
    // The token of "Authorization: Bearer <token>", or "".
    [[nodiscard]] std::string bearer() const;
};

struct ScriptedResponse {
    int status = 200;
    std::string body = "{}";
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // Waited before answering (the request counts as in flight meanwhile).
    std::chrono::milliseconds delay{0};
    // Never answered: the request stays in flight until the server stops.
    bool never_answer = false;
    // The connection is closed after the answer, without a "Connection: close" header.
    bool close_after = false;
};

using Script = std::function<ScriptedResponse(const ScriptedRequest&)>;

struct TlsIdentity {
    std::string certificate_pem;
    std::string private_key_pem;
};

class ScriptedServer {
  public:
    explicit ScriptedServer(Script script, std::optional<TlsIdentity> tls = std::nullopt);
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;
    ScriptedServer(ScriptedServer&&) = delete;
    ScriptedServer& operator=(ScriptedServer&&) = delete;
    ~ScriptedServer();

    [[nodiscard]] std::uint16_t port() const;
    // "http://<host>:<port>" ("https" for a TLS server).
    [[nodiscard]] std::string address(std::string_view host = "127.0.0.1") const;

    [[nodiscard]] std::vector<ScriptedRequest> requests() const;
    // Requests whose path is `path`.
    [[nodiscard]] std::size_t count(std::string_view path) const;
    [[nodiscard]] std::size_t connections_accepted() const;
    // The most requests for `path` that were in flight (received, not yet answered) at once.
    [[nodiscard]] std::size_t max_in_flight(std::string_view path) const;

    struct State;  // the server's own; public only for its implementation file

  private:
    std::unique_ptr<State> state_;
};

}  // namespace corvexa::net::testing
