/*
 * Implements ScriptedWebSocketServer. One thread runs an io_context, and accept_loop spawns
 * `serve` for each socket. `serve` answers plain HTTP requests with 200 and "{}". It handles
 * upgrade requests according to the refuse and hold settings, or else accepts the WebSocket and
 * passes it to serve_websocket, which reads frames until an error. Test-thread calls that touch
 * connections (send, drop, close and the destructor) go through on_server, which posts the work to
 * the server thread and waits for it. Settings and counters are shared with the test thread under
 * the mutex.
 */
#include "base/asio.h"
// clang-format off
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
// clang-format on

#include "scripted_websocket_server.h"

#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace corvexa::net::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// outbox and writing let queue_text keep a single write in progress per WebSocket stream. Further
// texts wait in the outbox, in order.
struct Connection {
    explicit Connection(beast::tcp_stream&& stream) : socket(std::move(stream)) {}

    websocket::stream<beast::tcp_stream> socket;
    std::deque<std::string> outbox;
    bool writing = false;
};

using ConnectionPtr = std::shared_ptr<Connection>;

}  // namespace

// The io_context is declared first, so it goes last: the connections it still holds go while
// nothing else they use is left. Everything but the counters is touched on the server thread.
struct ScriptedWebSocketServer::State {
    asio::io_context context;
    tcp::acceptor acceptor{context};
    std::uint16_t port = 0;
    // open and held are touched only on the server thread, so they need no lock.
    std::vector<ConnectionPtr> open;
    std::vector<std::shared_ptr<beast::tcp_stream>> held;

    mutable std::mutex mutex;
    // 0 means upgrades are accepted; any other value is sent back as the HTTP status of a refusal.
    int refuse_status = 0;
    bool hold = false;
    std::vector<std::string> targets;
    std::vector<std::vector<std::string>> frames;
    std::size_t open_count = 0;
    std::size_t unanswered = 0;
    std::size_t plain = 0;

    std::thread thread;
};

namespace {

using State = ScriptedWebSocketServer::State;

Task<> write_queued(ConnectionPtr connection) {
    // Texts queued during a write are picked up by this same loop. On a write error the outbox is
    // emptied so the loop ends. Resetting `writing` at the end lets the next queue_text start a
    // new writer.
    while (!connection->outbox.empty()) {
        const std::string text = std::move(connection->outbox.front());
        connection->outbox.pop_front();
        connection->socket.text(true);
        error_code error;
        co_await connection->socket.async_write(asio::buffer(text),
                                                asio::redirect_error(asio::use_awaitable, error));
        if (error) {
            connection->outbox.clear();
        }
    }
    connection->writing = false;
}

void queue_text(const ConnectionPtr& connection, std::string text) {
    connection->outbox.push_back(std::move(text));
    // std::exchange returns the old flag, so a writer is spawned only when none is running.
    if (!std::exchange(connection->writing, true)) {
        asio::co_spawn(connection->socket.get_executor(), write_queued(connection), asio::detached);
    }
}

// Sends a close frame with the given code; the result of the close is ignored.
Task<> send_close(ConnectionPtr connection, std::uint16_t code) {
    error_code ignored;
    co_await connection->socket.async_close(static_cast<websocket::close_code>(code),
                                            asio::redirect_error(asio::use_awaitable, ignored));
}

Task<> answer_plain(beast::tcp_stream& stream, unsigned version, http::status status) {
    http::response<http::string_body> response(status, version);
    response.set(http::field::content_type, "application/json");
    response.body() = "{}";
    // Keeps the connection alive, so `serve` can go on reading further requests on the same
    // stream.
    response.keep_alive(true);
    response.prepare_payload();
    error_code ignored;
    co_await http::async_write(stream, response,
                               asio::redirect_error(asio::use_awaitable, ignored));
}

Task<> serve_websocket(State* state, ConnectionPtr connection, std::size_t index) {
    // Listed in `open` so that send, drop and close reach it; removed once a read fails.
    state->open.push_back(connection);
    beast::flat_buffer buffer;
    for (;;) {
        error_code error;
        co_await connection->socket.async_read(buffer,
                                               asio::redirect_error(asio::use_awaitable, error));
        if (error) {
            break;
        }
        // Only text frames are recorded, under the index the connection got at accept. Other
        // frames are read and thrown away.
        if (connection->socket.got_text()) {
            const std::scoped_lock lock(state->mutex);
            state->frames[index].push_back(beast::buffers_to_string(buffer.data()));
        }
        // The buffer is emptied, so the next frame does not get appended to this one.
        buffer.consume(buffer.size());
    }
    std::erase(state->open, connection);
    const std::scoped_lock lock(state->mutex);
    --state->open_count;
}

Task<> serve(State* state, beast::tcp_stream stream) {
    beast::flat_buffer buffer;
    for (;;) {
        http::request<http::string_body> request;
        error_code error;
        co_await http::async_read(stream, buffer, request,
                                  asio::redirect_error(asio::use_awaitable, error));
        if (error) {
            co_return;
        }
        // A plain request is counted and answered, and then the loop reads the next request on the
        // same stream.
        if (!websocket::is_upgrade(request)) {
            {
                const std::scoped_lock lock(state->mutex);
                ++state->plain;
            }
            co_await answer_plain(stream, request.version(), http::status::ok);
            continue;
        }
        int refuse = 0;
        bool hold = false;
        {
            const std::scoped_lock lock(state->mutex);
            refuse = state->refuse_status;
            hold = state->hold;
            // Counts upgrades that were held or refused. For example, two upgrades while
            // refuse_status is 403 add 2.
            state->unanswered += (refuse != 0 || hold) ? 1 : 0;
        }
        if (hold) {
            // A held stream moves into `held` and stays open with no reply until the destructor
            // closes it; this coroutine ends here.
            state->held.push_back(std::make_shared<beast::tcp_stream>(std::move(stream)));
            co_return;
        }
        if (refuse != 0) {
            // A refusal answers with the status and keeps the connection for further requests.
            co_await answer_plain(stream, request.version(), static_cast<http::status>(refuse));
            continue;
        }
        auto connection = std::make_shared<Connection>(std::move(stream));
        co_await connection->socket.async_accept(request,
                                                 asio::redirect_error(asio::use_awaitable, error));
        if (error) {
            co_return;
        }
        std::size_t index = 0;
        {
            const std::scoped_lock lock(state->mutex);
            // The index is the number of earlier targets, so targets[i] and frames[i] belong to
            // the same connection.
            index = state->targets.size();
            state->targets.emplace_back(request.target());
            state->frames.emplace_back();
            ++state->open_count;
        }
        co_await serve_websocket(state, std::move(connection), index);
        co_return;
    }
}

Task<> accept_loop(State* state) {
    for (;;) {
        error_code error;
        tcp::socket socket =
            co_await state->acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
        // The destructor closes the acceptor, which ends the loop. Other accept errors just move
        // on to the next accept.
        if (!state->acceptor.is_open()) {
            co_return;
        }
        if (error) {
            continue;
        }
        // A failure to set no_delay is ignored.
        socket.set_option(tcp::no_delay(true), error);
        asio::co_spawn(state->context, serve(state, beast::tcp_stream(std::move(socket))),
                       asio::detached);
    }
}

// Runs `work` on the server thread and waits for it.
template <class Work>
void on_server(State& state, Work work) {
    // `done` lives until wait() returns, which happens only after set_value. Calling this on the
    // server thread would wait forever, because the posted work could never run.
    std::promise<void> done;
    asio::post(state.context, [&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

}  // namespace

ScriptedWebSocketServer::ScriptedWebSocketServer() : state_(std::make_shared<State>()) {
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
    state_->acceptor.open(endpoint.protocol());
    state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    state_->acceptor.bind(endpoint);
    state_->acceptor.listen();
    state_->port = state_->acceptor.local_endpoint().port();
    asio::co_spawn(state_->context, accept_loop(state_.get()), asio::detached);
    state_->thread = std::thread([state = state_.get()] { state->context.run(); });
}

ScriptedWebSocketServer::~ScriptedWebSocketServer() {
    // The acceptor and sockets are closed on the server thread, so pending reads and accepts fail
    // there. Then the context is stopped and the thread joined.
    on_server(*state_, [state = state_.get()] {
        error_code ignored;
        state->acceptor.close(ignored);
        for (const auto& connection : state->open) {
            connection->socket.next_layer().close();
        }
        for (const auto& stream : state->held) {
            stream->close();
        }
    });
    state_->context.stop();
    state_->thread.join();
}

std::uint16_t ScriptedWebSocketServer::port() const {
    return state_->port;
}

std::string ScriptedWebSocketServer::api_server(std::string_view host) const {
    return "http://" + std::string(host) + ":" + std::to_string(state_->port);
}

void ScriptedWebSocketServer::refuse_upgrades(int status) {
    const std::scoped_lock lock(state_->mutex);
    state_->refuse_status = status;
}

void ScriptedWebSocketServer::hold_upgrades(bool held) {
    const std::scoped_lock lock(state_->mutex);
    state_->hold = held;
}

// Counts every upgrade ever accepted, closed ones included; open_connections() gives only the live
// ones.
std::size_t ScriptedWebSocketServer::connections() const {
    const std::scoped_lock lock(state_->mutex);
    return state_->targets.size();
}

std::vector<std::string> ScriptedWebSocketServer::targets() const {
    const std::scoped_lock lock(state_->mutex);
    return state_->targets;
}

std::size_t ScriptedWebSocketServer::open_connections() const {
    const std::scoped_lock lock(state_->mutex);
    return state_->open_count;
}

std::size_t ScriptedWebSocketServer::unanswered_upgrades() const {
    const std::scoped_lock lock(state_->mutex);
    return state_->unanswered;
}

std::size_t ScriptedWebSocketServer::plain_requests() const {
    const std::scoped_lock lock(state_->mutex);
    return state_->plain;
}

std::vector<std::string> ScriptedWebSocketServer::frames(std::size_t index) const {
    const std::scoped_lock lock(state_->mutex);
    // An index past the accepted connections gives an empty list.
    return index < state_->frames.size() ? state_->frames[index] : std::vector<std::string>{};
}

void ScriptedWebSocketServer::send(std::string text) {
    on_server(*state_, [&] {
        for (const auto& connection : state_->open) {
            // Every open connection gets its own copy of the text; with no connection open,
            // nothing is sent.
            queue_text(connection, text);
        }
    });
}

void ScriptedWebSocketServer::drop() {
    on_server(*state_, [&] {
        for (const auto& connection : state_->open) {
            // Closes TCP with no close frame. The read in serve_websocket then fails, and the
            // connection leaves `open`.
            connection->socket.next_layer().close();
        }
    });
}

void ScriptedWebSocketServer::close(std::uint16_t code) {
    on_server(*state_, [&] {
        for (const auto& connection : state_->open) {
            // Each close frame is sent by its own coroutine; the connection leaves `open` once its
            // read loop ends.
            asio::co_spawn(state_->context, send_close(connection, code), asio::detached);
        }
    });
}

// Polls every 5 ms and checks the condition before the deadline. So a condition that already holds
// gives true even with a zero limit, and a 100 ms limit allows about 20 checks.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace corvexa::net::testing
