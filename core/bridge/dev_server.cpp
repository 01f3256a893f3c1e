// Every Beast instantiation of the bridge's server lives in this file.
#include "base/asio.h"
// clang-format off
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
// clang-format on

#include "bridge/dev_server.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/cancellation.h"
#include "base/event_loop.h"
#include "base/log.h"
#include "base/sleep.h"
#include "bridge/dispatcher.h"
#include "bridge/launch_secret.h"
#include "bridge/origin_policy.h"

namespace corvexa::bridge {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

using namespace std::chrono_literals;

// Only this path may be upgraded to a bridge WebSocket; an upgrade to any other path gets 404.
constexpr std::string_view bridge_path = "/bridge";
// A body above 64 KiB fails the HTTP read, which ends the connection.
constexpr std::size_t max_request_body_bytes = 64 * 1024;
// Rearmed for each request; on expiry the pending read or write fails and the connection ends.
constexpr auto request_timeout = 30s;
// Pause before retrying a failed accept, so a lasting accept error does not spin the loop.
constexpr auto accept_retry_delay = 100ms;
// A UI that stops reading while this much waits to be sent is dropped.
constexpr std::size_t max_queued_messages_of_max_size = 4;

std::string_view to_std(beast::string_view text) {
    return {text.data(), text.size()};
}

// Cuts the query and fragment off: "/bridge?secret=x" gives "/bridge"; with neither '?' nor '#',
// find returns npos and the whole target is kept.
std::string_view path_of_target(std::string_view target) {
    return target.substr(0, target.find_first_of("?#"));
}

}  // namespace

namespace detail {

// Shared by the DevServer handle and every server coroutine, so it lives until the last connection
// coroutine ends, even after stop.
struct DevServerState {
    DevServerState(asio::io_context::executor_type executor_, const MethodRegistry& registry_,
                   UpdateHub& updates_, DevServerOptions options_)
        : executor(executor_),
          acceptor(executor_),
          registry(registry_),
          updates(updates_),
          options(std::move(options_)) {}

    asio::io_context::executor_type executor;
    tcp::acceptor acceptor;
    const MethodRegistry& registry;
    UpdateHub& updates;
    DevServerOptions options;
    // The port actually bound, set once after listen; upgrade origin checks compare against it.
    std::uint16_t port = 0;
    // Cancelled by DevServer::stop; every open HTTP stream and bridge connection registers here to
    // be closed.
    CancellationScope scope;
};

}  // namespace detail

namespace {

using ServerState = std::shared_ptr<detail::DevServerState>;

// One WebSocket carrying bridge messages. Beast allows one write at a time, so messages wait in
// `outbox` and one writer coroutine drains it.
struct BridgeConnection {
    BridgeConnection(beast::tcp_stream stream, asio::io_context::executor_type executor_,
                     std::size_t max_queued_bytes_)
        : socket(std::move(stream)), executor(executor_), max_queued_bytes(max_queued_bytes_) {}

    websocket::stream<beast::tcp_stream> socket;
    asio::io_context::executor_type executor;
    std::size_t max_queued_bytes;
    std::deque<std::string> outbox;
    // Sum of the sizes in outbox, the message being written included; it drops only after a write
    // completes.
    std::size_t queued_bytes = 0;
    // True while a write_outbox coroutine runs, which keeps a second writer from starting.
    bool writing = false;
    bool closed = false;
    std::optional<Dispatcher> dispatcher;
    UpdateHub::Subscription updates;
    CancelRegistration stop;
};

// Closes a connection once, whichever path comes first: server cancel, failed write, full outbox
// or the end of the read loop. Closing the raw socket makes pending reads and writes fail, ending
// both coroutines.
void close(BridgeConnection& connection) {
    if (connection.closed) {
        return;
    }
    connection.closed = true;
    connection.updates.reset();
    connection.stop = CancelRegistration();
    if (connection.dispatcher) {
        connection.dispatcher->close();
    }
    beast::get_lowest_layer(connection.socket).close();
}

// Writes queued messages in order, one at a time; its shared_ptr keeps the connection alive until
// the last write ends, and messages enqueued meanwhile are picked up by the same loop.
Task<> write_outbox(std::shared_ptr<BridgeConnection> connection) {
    while (!connection->closed && !connection->outbox.empty()) {
        error_code error;
        co_await connection->socket.async_write(asio::buffer(connection->outbox.front()),
                                                asio::redirect_error(asio::use_awaitable, error));
        if (error) {
            close(*connection);
            break;
        }
        connection->queued_bytes -= connection->outbox.front().size();
        connection->outbox.pop_front();
    }
    // Cleared whether the outbox emptied or the connection closed, so a later enqueue starts a new
    // writer.
    connection->writing = false;
}

// Queues a message and starts a writer if none runs. Going over the limit closes the connection
// instead: with a 1000-byte message limit the cap is 4000, so 3600 bytes waiting plus a 500-byte
// message drops the UI.
void enqueue(const std::shared_ptr<BridgeConnection>& connection, std::string text) {
    if (connection->closed) {
        return;
    }
    connection->queued_bytes += text.size();
    if (connection->queued_bytes > connection->max_queued_bytes) {
        log_error("bridge connection dropped: the UI stopped reading its messages");
        close(*connection);
        return;
    }
    connection->outbox.push_back(std::move(text));
    if (!connection->writing) {
        connection->writing = true;
        spawn_detached(connection->executor, write_outbox(connection));
    }
}

Task<> run_bridge_connection(ServerState server, beast::tcp_stream stream,
                             http::request<http::string_body> upgrade) {
    const std::size_t max_message = server->options.max_message_bytes;
    auto connection = std::make_shared<BridgeConnection>(
        std::move(stream), server->executor, max_message * max_queued_messages_of_max_size);
    // Callbacks hold only a weak_ptr, so the scope, dispatcher and hub never keep a finished
    // connection alive.
    const std::weak_ptr<BridgeConnection> weak = connection;
    connection->stop = server->scope.on_cancel([weak] {
        if (const auto alive = weak.lock()) {
            close(*alive);
        }
    });
    auto& socket = connection->socket;
    // Beast's suggested server timeouts bound the handshake and drop idle peers.
    socket.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    // A larger incoming message fails the read and ends the connection.
    socket.read_message_max(max_message);
    socket.text(true);
    // One frame per message: fewer writes than the default 4 KiB fragments.
    socket.auto_fragment(false);

    error_code error;
    co_await socket.async_accept(upgrade, asio::redirect_error(asio::use_awaitable, error));
    // The server may have been stopped during the handshake; then no reading starts.
    if (error || connection->closed) {
        close(*connection);
        co_return;
    }
    // Created only after the handshake; its responses go through enqueue.
    connection->dispatcher.emplace(
        server->executor, server->registry,
        [weak](std::string text) {
            if (const auto alive = weak.lock()) {
                enqueue(alive, std::move(text));
            }
        },
        server->scope);
    connection->updates = server->updates.subscribe([weak](const std::string& text) {
        if (const auto alive = weak.lock()) {
            enqueue(alive, text);
        }
    });

    beast::flat_buffer buffer;
    while (!connection->closed) {
        co_await socket.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
        if (error) {
            break;
        }
        const auto data = buffer.cdata();
        // The view is valid only until consume below empties the buffer for the next message.
        connection->dispatcher->receive(
            std::string_view(static_cast<const char*>(data.data()), data.size()));
        buffer.consume(buffer.size());
    }
    close(*connection);
}

http::response<http::string_body> text_response(http::status status, unsigned version,
                                                std::string_view text) {
    http::response<http::string_body> response(status, version);
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.body() = std::string(text);
    return response;
}

// Without a FileSource every path is 404; a file status other than 200 becomes the HTTP status,
// with "not found" for 404 and "cannot read the file" otherwise.
http::response<http::string_body> file_response(const FileSource& files, std::string_view path,
                                                unsigned version) {
    if (!files) {
        return text_response(http::status::not_found, version, "not found");
    }
    FileResponse file = files(path);
    if (file.status != 200) {
        return text_response(static_cast<http::status>(file.status), version,
                             file.status == 404 ? "not found" : "cannot read the file");
    }
    http::response<http::string_body> response(http::status::ok, version);
    response.set(http::field::content_type, file.content_type);
    response.body() = std::move(file.body);
    return response;
}

// Whether `request` may become a bridge connection, or the response refusing it.
std::optional<http::response<http::string_body>> refusal_of_upgrade(
    const http::request<http::string_body>& request, std::string_view path, std::uint16_t port,
    std::string_view launch_secret) {
    // Checked in order: path, launch secret in the target, then Origin; the first failure decides
    // the response.
    if (path != bridge_path) {
        return text_response(http::status::not_found, request.version(), "not found");
    }
    if (!carries_launch_secret(to_std(request.target()), launch_secret)) {
        return text_response(http::status::forbidden, request.version(),
                             "launch secret missing or wrong");
    }
    // A missing Origin header is passed as nullopt for is_allowed_bridge_origin to judge.
    const auto origin = request.find(http::field::origin);
    if (!is_allowed_bridge_origin(
            origin == request.end() ? std::nullopt : std::optional(to_std(origin->value())),
            port)) {
        return text_response(http::status::forbidden, request.version(), "origin not allowed");
    }
    return std::nullopt;
}

// Serves HTTP requests on one connection until an error, a response without keep-alive, or an
// accepted upgrade, which hands the stream to run_bridge_connection.
Task<> serve_connection(ServerState server, tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    // Declared after the stream, this registration is destroyed first, so its by-reference capture
    // never outlives the stream.
    CancelRegistration stop = server->scope.on_cancel([&stream] { stream.close(); });
    beast::flat_buffer buffer;
    for (;;) {
        // A parser reads one message, so each request gets a new one; the buffer persists and
        // keeps bytes already read past the last request.
        http::request_parser<http::string_body> parser;
        parser.body_limit(max_request_body_bytes);
        stream.expires_after(request_timeout);
        error_code error;
        co_await http::async_read(stream, buffer, parser,
                                  asio::redirect_error(asio::use_awaitable, error));
        if (error) {
            co_return;
        }
        http::request<http::string_body> request = parser.release();
        const std::string_view path = path_of_target(to_std(request.target()));
        std::optional<http::response<http::string_body>> response;
        if (websocket::is_upgrade(request)) {
            response =
                refusal_of_upgrade(request, path, server->port, server->options.launch_secret);
            if (!response) {
                // Released before the stream is moved away, since its action refers to this
                // coroutine's stream; the bridge connection registers its own.
                stop = CancelRegistration();
                // Otherwise the HTTP deadline would close the WebSocket after 30 s.
                stream.expires_never();
                co_await run_bridge_connection(server, std::move(stream), std::move(request));
                co_return;
            }
            response->keep_alive(false);
        } else if (request.method() != http::verb::get) {
            response = text_response(http::status::method_not_allowed, request.version(),
                                     "only GET is served");
            response->set(http::field::allow, "GET");
            response->keep_alive(request.keep_alive());
        } else if (path.empty() || path.front() != '/') {
            // Targets such as "*" or an absolute URL do not start with '/' and get 400.
            response = text_response(http::status::bad_request, request.version(), "bad path");
            response->keep_alive(request.keep_alive());
        } else {
            response = file_response(server->options.files, path, request.version());
            response->keep_alive(request.keep_alive());
        }
        // Developers rebuild the UI while the server runs: never serve a stale copy.
        response->set(http::field::cache_control, "no-cache");
        response->set("X-Content-Type-Options", "nosniff");
        response->prepare_payload();
        co_await http::async_write(stream, *response,
                                   asio::redirect_error(asio::use_awaitable, error));
        if (error || !response->keep_alive()) {
            // Half-closes the sending side; the socket itself closes when the stream is destroyed
            // on return.
            stream.socket().shutdown(tcp::socket::shutdown_send, error);
            co_return;
        }
    }
}

Task<> accept_connections(ServerState server) {
    while (server->acceptor.is_open()) {
        error_code error;
        tcp::socket socket = co_await server->acceptor.async_accept(
            asio::redirect_error(asio::use_awaitable, error));
        if (error) {
            // After stop closed the acceptor or cancelled the scope, an error ends the loop
            // quietly; any other error is logged and retried.
            if (!server->acceptor.is_open() || server->scope.cancelled()) {
                co_return;
            }
            log_error("dev server cannot accept a connection:", error.message());
            // The sleep ends at once on cancel, so stop is not held up by it.
            co_await sleep_for(accept_retry_delay, server->scope);
            continue;
        }
        // The port is bound to 127.0.0.1; checking the peer as well costs nothing.
        const auto peer = socket.remote_endpoint(error);
        // An unreadable or non-loopback peer is dropped; its socket closes on leaving scope.
        if (error || !peer.address().is_loopback()) {
            continue;
        }
        socket.set_option(tcp::no_delay(true), error);
        spawn_detached(server->executor, serve_connection(server, std::move(socket)));
    }
}

}  // namespace

DevServer::DevServer(std::shared_ptr<detail::DevServerState> state) : state_(std::move(state)) {}

// Stops this handle's server before taking the other's state; the moved-from shared_ptr is null,
// so the other's destructor stops nothing.
DevServer& DevServer::operator=(DevServer&& other) noexcept {
    if (this != &other) {
        stop();
        state_ = std::move(other.state_);
    }
    return *this;
}

DevServer::~DevServer() {
    stop();
}

std::uint16_t DevServer::port() const {
    return state_ ? state_->port : 0;
}

// Closing the acceptor fails its pending accept and ends the accept loop; cancelling the scope
// closes every HTTP stream and bridge connection.
void DevServer::stop() {
    if (!state_) {
        return;
    }
    error_code ignored;
    state_->acceptor.close(ignored);
    state_->scope.cancel();
}

DevServer start_dev_server(asio::io_context::executor_type executor, const MethodRegistry& registry,
                           UpdateHub& updates, DevServerOptions options) {
    auto state =
        std::make_shared<detail::DevServerState>(executor, registry, updates, std::move(options));
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), state->options.port);
    state->acceptor.open(endpoint.protocol());
    state->acceptor.set_option(asio::socket_base::reuse_address(true));
    // open, bind and listen throw on failure, so start_dev_server throws rather than returning a
    // server that cannot accept.
    state->acceptor.bind(endpoint);
    state->acceptor.listen(asio::socket_base::max_listen_connections);
    state->port = state->acceptor.local_endpoint().port();
    spawn_detached(executor, accept_connections(state));
    return DevServer(std::move(state));
}

}  // namespace corvexa::bridge
