// The development and test transport: one loopback port that serves the UI's files over HTTP and
// carries the bridge's JSON-RPC messages over a WebSocket at /bridge, so a plain browser can run
// the real UI against the real core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/asio.h"
#include "bridge/file_source.h"
#include "bridge/method_registry.h"
#include "bridge/update_hub.h"

namespace corvexa::bridge {

struct DevServerOptions {
    std::uint16_t port = 0;  // 0: a free port chosen by the system
    FileSource files;        // empty: every file request answers 404
    // Bridge connections must carry it (launch_secret.h); empty: none is accepted.
    std::string launch_secret;
    std::size_t max_message_bytes = std::size_t{16} * 1024 * 1024;
};

namespace detail {
struct DevServerState;
}  // namespace detail

// A running server; stops when destroyed. Used on the loop only.
class DevServer {
  public:
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;
    DevServer(DevServer&& other) noexcept = default;
    DevServer& operator=(DevServer&& other) noexcept;
    ~DevServer();

    [[nodiscard]] std::uint16_t port() const;

    // Stops accepting and closes every connection; their calls are cancelled quietly.
    void stop();

  private:
    friend DevServer start_dev_server(asio::io_context::executor_type, const MethodRegistry&,
                                      UpdateHub&, DevServerOptions);
    explicit DevServer(std::shared_ptr<detail::DevServerState> state);

    std::shared_ptr<detail::DevServerState> state_;
};

// Binds 127.0.0.1:<options.port> and serves on the loop of `executor`:
//  - GET <path>: the file `options.files` answers for the path;
//  - GET /bridge?secret=<options.launch_secret> with a WebSocket upgrade from an allowed origin
//    (origin_policy.h): a bridge connection with its own Dispatcher, subscribed to `updates`;
//    a missing or wrong secret, or another origin (or none), gets 403.
// Text messages longer than `options.max_message_bytes` close the connection.
// `registry` and `updates` must outlive the server. Throws boost::system::system_error when the
// port cannot be bound.
[[nodiscard]] DevServer start_dev_server(asio::io_context::executor_type executor,
                                         const MethodRegistry& registry, UpdateHub& updates,
                                         DevServerOptions options);

}  // namespace corvexa::bridge
