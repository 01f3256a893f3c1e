// One WebSocket connection of a channel behind plain calls: open an address, read text frames,
// write text frames, close. Every Beast and TLS template of the channels lives in
// channel_transport.cpp.
//
// - ws:// goes over TCP, wss:// over TLS verified exactly like the HTTP client's https://: the
//   system's roots (plus an extra CA for tests), the host name, SNI, TLS 1.2 or newer; the TLS
//   context is the shared, lazily made one of tls_context.h.
// - "localhost" and "*.localhost" reach 127.0.0.1 without DNS.
// - Used on the event loop only.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/cancellation.h"
#include "base/task.h"
#include "net/tls_context.h"

namespace corvexa::net {

namespace detail {
struct WebSocketConnectorState;
struct WebSocketConnectionState;
}  // namespace detail

struct WebSocketOptions {
    // Tests only: a PEM certificate trusted in addition to the system's roots.
    std::string extra_trusted_ca_pem;
};

// The connection could not be opened, or broke.
struct WebSocketFailure {
    std::string message;
};

// The opening was cancelled through its scope.
struct WebSocketCancelled {};

// The peer closed the connection with a close frame.
struct WebSocketClosed {
    int code = 0;
    std::string reason;
};

using WebSocketRead = std::variant<std::string, WebSocketClosed, WebSocketFailure>;

class WebSocketConnection {
  public:
    explicit WebSocketConnection(std::shared_ptr<detail::WebSocketConnectionState> state);

    // The next text frame (binary frames are skipped), or how the connection ended. One read
    // at a time.
    Task<WebSocketRead> read();
    // One write at a time, alongside a read. Nothing when the frame went out.
    Task<std::optional<WebSocketFailure>> write(std::string text);
    // Sends a close frame; the pending read ends when the peer answers, or after `grace`.
    void close(std::chrono::milliseconds grace);
    // Drops the connection at once: pending calls end with a failure.
    void abort();

  private:
    std::shared_ptr<detail::WebSocketConnectionState> state_;
};

using WebSocketOpening = std::variant<WebSocketConnection, WebSocketFailure, WebSocketCancelled>;

class WebSocketConnector {
  public:
    // With a TLS context of its own, made on first use.
    explicit WebSocketConnector(WebSocketOptions options = {});
    // With the core's shared TLS context (the HTTP client's); none: one of its own.
    explicit WebSocketConnector(std::shared_ptr<TlsContextSource> tls);

    // Resolves, connects, verifies TLS and upgrades `address` ("ws://host[:port]/path" or
    // "wss://..."). No time limit of its own: cancelling `scope` ends the attempt.
    Task<WebSocketOpening> connect(std::string address, CancellationScope scope);

  private:
    std::shared_ptr<detail::WebSocketConnectorState> state_;
};

}  // namespace corvexa::net
