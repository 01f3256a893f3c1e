/*
 * Runs a reconnecting websocket behind a small handle. Each ChannelSocket shares one
 * ChannelSocketState with run_socket and with the writer, timer and stable coroutines, so the
 * state lives as long as any of them holds it. run_socket loops through connect, serve and a
 * reconnect_delay wait until its scope is cancelled by close() or by the owner. serve_connection
 * gives each connection a new serial, flushes the outbox, runs on_open and passes text frames to
 * on_message until the connection ends. All coroutines are spawned on the state's one executor.
 */
#include "net/channel_socket.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include "base/asio.h"
#include "base/log.h"

namespace corvexa::net {

namespace {

constexpr std::string_view kLogLabel = "channel socket";
// How long the closing handshake may take once the owner closed the socket.
constexpr std::chrono::milliseconds kCloseGrace{1000};

}  // namespace

namespace detail {

struct ChannelSocketState {
    asio::any_io_executor executor;
    std::string address;
    ChannelHandlers handlers;
    SocketTiming timing;
    std::chrono::milliseconds min_delay{0};
    // Kept so the owner's cancellation always reaches the socket.
    CancellationScope owner;
    // Cancelled by close() and with the owner.
    CancellationScope scope;
    SocketState state = SocketState::Connecting;
    // Attempts since the start or the last stable connection.
    int attempt = 0;
    std::deque<std::string> outbox;
    // The open connection, and its serial number (0: none).
    std::optional<WebSocketConnection> connection;
    std::uint64_t connection_serial = 0;
    // The last serial handed out, growing by one per connection, so a writer can tell its own
    // connection from a later one.
    std::uint64_t last_serial = 0;
    // Set while a write_queued runs; start_writing checks it, so at most one writer drains the
    // outbox.
    bool writing = false;
};

}  // namespace detail

namespace {

using State = detail::ChannelSocketState;
using StatePtr = std::shared_ptr<State>;

// Calls a handler only when it is set, and logs a std::exception it throws instead of letting it
// escape into the socket's coroutines.
template <class Handler, class... Args>
void run_handler(std::string_view name, const Handler& handler, const Args&... args) {
    if (!handler) {
        return;
    }
    try {
        handler(args...);
    } catch (const std::exception& failure) {
        log_error("channel handler failed", std::string(name) + ": " + failure.what());
    }
}

Task<> write_queued(StatePtr state, WebSocketConnection connection, std::uint64_t serial);

// Starts the writer when a connection is open and frames wait.
void start_writing(const StatePtr& state) {
    if (state->writing || !state->connection || state->outbox.empty()) {
        return;
    }
    state->writing = true;
    asio::co_spawn(state->executor,
                   write_queued(state, *state->connection, state->connection_serial),
                   asio::detached);
}

// Writes one frame at a time while its connection is the open one. A frame whose write fails
// is lost with its connection, as a browser's would be.
Task<> write_queued(StatePtr state, WebSocketConnection connection, std::uint64_t serial) {
    // The serial is checked before each frame, so after the connection ends this writer stops and
    // the remaining frames wait for the next connection.
    while (!state->outbox.empty() && state->connection_serial == serial) {
        std::string text = std::move(state->outbox.front());
        state->outbox.pop_front();
        const std::optional<WebSocketFailure> failed = co_await connection.write(std::move(text));
        if (failed) {
            break;
        }
    }
    // Cleared before the check below, so start_writing is not blocked by this finishing writer.
    state->writing = false;
    // A newer connection may have opened while this writer finished with the old one.
    if (state->connection_serial != serial) {
        start_writing(state);
    }
}

// Cancels `attempt` unless `timer` is cancelled first.
Task<> expire_attempt(SocketSleeper sleep, CancellationScope timer, CancellationScope attempt,
                      std::shared_ptr<bool> timed_out) {
    const SleepOutcome waited = co_await sleep(SocketWait::OpenTimeout, kOpenTimeout, timer);
    if (waited == SleepOutcome::Elapsed) {
        *timed_out = true;
        attempt.cancel();
    }
}

Task<WebSocketOpening> open_in_time(StatePtr state, WebSocketConnector& connector) {
    // Both scopes are children of the socket's scope, so close() ends the attempt and its timer.
    // The timer is cancelled as soon as connect returns, so it cannot cancel a connection that
    // opened in time.
    const CancellationScope attempt_scope = state->scope.child();
    CancellationScope timer_scope = state->scope.child();
    auto timed_out = std::make_shared<bool>(false);
    asio::co_spawn(state->executor,
                   expire_attempt(state->timing.sleep, timer_scope, attempt_scope, timed_out),
                   asio::detached);
    std::string address = state->address;
    WebSocketOpening opening = co_await connector.connect(std::move(address), attempt_scope);
    timer_scope.cancel();
    // A cancelled opening becomes "TIMEOUT" only when the timer fired and the socket itself was
    // not cancelled; a close() during the attempt stays a cancellation.
    if (*timed_out && std::holds_alternative<WebSocketCancelled>(opening) &&
        !state->scope.cancelled()) {
        opening = WebSocketFailure{.message = "TIMEOUT"};
    }
    co_return opening;
}

// A connection that stays open this long resets the attempt count.
Task<> mark_stable(StatePtr state, CancellationScope connection_scope) {
    const SleepOutcome waited =
        co_await state->timing.sleep(SocketWait::Stable, kStableConnection, connection_scope);
    // connection_scope is cancelled when the connection ends, so a connection shorter than 5000 ms
    // leaves the count unchanged.
    if (waited == SleepOutcome::Elapsed && !connection_scope.cancelled()) {
        state->attempt = 0;
    }
}

// Reports on_error and then on_close, so the caller sees a close after every failed attempt and
// every failed connection.
void report_failure(const State& state, const std::string& message) {
    debug_log("error on " + state.address + ": " + message, kLogLabel);
    run_handler("error", state.handlers.on_error, message);
    run_handler("close", state.handlers.on_close);
}

// From the open to the end of one connection.
Task<> serve_connection(StatePtr state, WebSocketConnection connection) {
    state->connection = connection;
    // The serial is set before start_writing, so the writer it spawns is bound to this connection.
    state->connection_serial = ++state->last_serial;
    state->state = SocketState::Open;
    debug_log("open " + state->address, kLogLabel);
    CancellationScope connection_scope = state->scope.child();
    // On close() or the owner's cancellation the connection gets a closing handshake of up to
    // kCloseGrace.
    const CancelRegistration closing =
        state->scope.on_cancel([connection]() mutable { connection.close(kCloseGrace); });

    // Frames queued while disconnected go first, then whatever the open handler sends.
    start_writing(state);
    run_handler("open", state->handlers.on_open, ChannelSocket(state));
    asio::co_spawn(state->executor, mark_stable(state, connection_scope), asio::detached);

    WebSocketRead ended;
    for (;;) {
        WebSocketRead frame = co_await connection.read();
        if (auto* text = std::get_if<std::string>(&frame)) {
            // Frames arriving after close() are still read but are not delivered.
            if (!state->scope.cancelled()) {
                run_handler("message", state->handlers.on_message, *text);
            }
            continue;
        }
        ended = std::move(frame);
        break;
    }
    connection_scope.cancel();
    connection.abort();
    // Cleared before any handler runs, so a send() from on_close queues for the next connection
    // and the running writer stops at its serial check.
    state->connection.reset();
    state->connection_serial = 0;
    // A cancelled socket ends silently, with no error or close handler.
    if (state->scope.cancelled()) {
        co_return;
    }
    if (const auto* failure = std::get_if<WebSocketFailure>(&ended)) {
        report_failure(*state, failure->message);
        co_return;
    }
    const auto& closed = std::get<WebSocketClosed>(ended);
    debug_log("closed " + state->address + " (" + std::to_string(closed.code) + ")", kLogLabel);
    run_handler("close", state->handlers.on_close);
}

// The first connect is immediate; each later one bumps attempt and waits reconnect_delay first.
// Example with min 1500 ms: a 2 s connection followed by two failed attempts waits 1500, 1950 and
// 2535 ms.
Task<> run_socket(StatePtr state, WebSocketConnector& connector) {
    bool first = true;
    while (!state->scope.cancelled()) {
        if (!first) {
            ++state->attempt;
            const auto delay = reconnect_delay(state->min_delay, state->attempt);
            state->state = SocketState::Waiting;
            debug_log("next attempt in " + std::to_string(delay.count()) + " ms", kLogLabel);
            const SleepOutcome waited =
                co_await state->timing.sleep(SocketWait::BeforeAttempt, delay, state->scope);
            if (waited == SleepOutcome::Cancelled) {
                break;
            }
        }
        first = false;
        state->state = SocketState::Connecting;
        debug_log("connect " + state->address, kLogLabel);
        WebSocketOpening opening = co_await open_in_time(state, connector);
        // Checked before the result, so a close() during connect ends the loop even if the opening
        // reports a failure.
        if (state->scope.cancelled()) {
            break;
        }
        if (const auto* failure = std::get_if<WebSocketFailure>(&opening)) {
            report_failure(*state, failure->message);
            continue;
        }
        co_await serve_connection(state, std::get<WebSocketConnection>(std::move(opening)));
    }
    state->state = SocketState::Closed;
}

}  // namespace

SocketTiming real_socket_timing() {
    return SocketTiming{
        .sleep = [](SocketWait, std::chrono::milliseconds duration,
                    const CancellationScope& scope) { return sleep_for(duration, scope); },
        .draw_min_delay = random_min_delay(),
    };
}

ChannelSocket::ChannelSocket(asio::any_io_executor executor, WebSocketConnector& connector,
                             std::string address, ChannelHandlers handlers, SocketTiming timing,
                             const CancellationScope& owner)
    : state_(std::make_shared<detail::ChannelSocketState>()) {
    state_->executor = executor;
    state_->address = std::move(address);
    state_->handlers = std::move(handlers);
    // Drawn before timing is moved into the state. With no draw function the lowest min delay,
    // 1000 ms, is used.
    state_->min_delay = timing.draw_min_delay ? timing.draw_min_delay() : kLowestMinReconnectDelay;
    state_->timing = std::move(timing);
    state_->owner = owner;
    // A child of the owner, so the owner's cancellation reaches the loop, while close() cancels
    // only this socket.
    state_->scope = owner.child();
    asio::co_spawn(executor, run_socket(state_, connector), asio::detached);
}

ChannelSocket::ChannelSocket(std::shared_ptr<detail::ChannelSocketState> state)
    : state_(std::move(state)) {}

void ChannelSocket::send(std::string text) const {
    if (state_->scope.cancelled()) {
        return;
    }
    state_->outbox.push_back(std::move(text));
    start_writing(state_);
}

void ChannelSocket::close() const {
    state_->scope.cancel();
    // Drops frames still waiting; a frame the writer has already taken is not recalled.
    state_->outbox.clear();
}

SocketState ChannelSocket::state() const {
    // A cancelled scope reads as Closed at once, before run_socket has unwound and stored Closed.
    return state_->scope.cancelled() ? SocketState::Closed : state_->state;
}

const std::string& ChannelSocket::address() const {
    return state_->address;
}

std::chrono::milliseconds ChannelSocket::min_delay() const {
    return state_->min_delay;
}

std::size_t ChannelSocket::queued() const {
    // Counts waiting frames only while disconnected, and reports 0 with a connection open even
    // while the writer is still draining.
    return state_->connection ? 0 : state_->outbox.size();
}

}  // namespace corvexa::net
