// A reconnecting WebSocket: what a channel runs on. It connects at once and keeps a connection
// until its owner closes it:
//  - attempt n after a failure or a drop waits reconnect_delay(min, n) (channel_backoff.h), min
//    drawn once per socket; an attempt not open within 4000 ms is a time-out; a connection open
//    for 5000 ms resets the count; retries never stop;
//  - frames sent while there is no open connection are queued, in order and without limit, and
//    go out as soon as the next connection opens, before the open handler runs;
//  - handlers: open (every connection), message (every text frame), error (a failed attempt, a
//    time-out or a broken connection; then close follows), close (every connection or attempt
//    that ended, except after the owner's close);
//  - close(), or cancelling the owner's scope, stops everything: no handler runs afterwards.
// Waits and the min draw are injectable for tests. Used on the event loop only.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/cancellation.h"
#include "base/sleep.h"
#include "base/task.h"
#include "net/channel_backoff.h"
#include "net/channel_transport.h"

namespace corvexa::net {

class ChannelSocket;

struct ChannelHandlers {
    // Gets the socket, e.g. to send a first frame.
    std::function<void(const ChannelSocket& socket)> on_open;
    std::function<void(const std::string& text)> on_message;
    std::function<void(const std::string& error)> on_error;
    std::function<void()> on_close;
};

// The socket's three waits, told apart so tests can drive each.
enum class SocketWait { BeforeAttempt, OpenTimeout, Stable };

using SocketSleeper = std::function<Task<SleepOutcome>(
    SocketWait wait, std::chrono::milliseconds duration, const CancellationScope& scope)>;

struct SocketTiming {
    SocketSleeper sleep;
    MinDelayDraw draw_min_delay;
};

// Real time, and min drawn uniformly from 1000 to 5000 ms.
[[nodiscard]] SocketTiming real_socket_timing();

enum class SocketState { Connecting, Open, Waiting, Closed };

namespace detail {
struct ChannelSocketState;
}  // namespace detail

// A handle: copies refer to the same socket.
class ChannelSocket {
  public:
    // Starts connecting to `address` ("ws://..." or "wss://...") on `executor`. The socket is
    // closed when `owner` is cancelled. `connector` must outlive the socket's work on the loop.
    ChannelSocket(asio::any_io_executor executor, WebSocketConnector& connector,
                  std::string address, ChannelHandlers handlers, SocketTiming timing,
                  const CancellationScope& owner);
    // Another handle to a running socket.
    explicit ChannelSocket(std::shared_ptr<detail::ChannelSocketState> state);

    // Sends now when a connection is open, else queues.
    void send(std::string text) const;
    void close() const;

    [[nodiscard]] SocketState state() const;
    [[nodiscard]] const std::string& address() const;
    [[nodiscard]] std::chrono::milliseconds min_delay() const;
    // Frames waiting for a connection.
    [[nodiscard]] std::size_t queued() const;

  private:
    std::shared_ptr<detail::ChannelSocketState> state_;
};

}  // namespace corvexa::net
