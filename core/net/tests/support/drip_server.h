// A TCP server on 127.0.0.1 (ephemeral port) that answers every connection slowly: it sends
// `answer` one byte per `interval`, starting when the first bytes of a request arrive, and
// then keeps the connection open without a word. An empty answer: it never says anything.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace corvexa::net::testing {

class DripServer {
  public:
    DripServer(std::string answer, std::chrono::milliseconds interval);
    DripServer(const DripServer&) = delete;
    DripServer& operator=(const DripServer&) = delete;
    DripServer(DripServer&&) = delete;
    DripServer& operator=(DripServer&&) = delete;
    ~DripServer();

    [[nodiscard]] std::uint16_t port() const;
    // "http://127.0.0.1:<port>".
    [[nodiscard]] std::string address() const;
    [[nodiscard]] std::size_t connections_accepted() const;

    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace corvexa::net::testing
