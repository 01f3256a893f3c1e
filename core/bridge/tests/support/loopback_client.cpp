// Every Beast instantiation of the test clients lives in this file.
#include "base/asio.h"
// clang-format off
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
// clang-format on

#include "loopback_client.h"

#include <stdexcept>

namespace corvexa::bridge::test_support {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Each connect, write, read and close gives up after this long.
constexpr auto operation_timeout = 10s;
// Large enough for the 8 MiB messages the tests exchange.
constexpr std::size_t max_received_message_bytes = std::size_t{64} * 1024 * 1024;

tcp::endpoint server_endpoint(std::uint16_t port) {
    return {asio::ip::address_v4::loopback(), port};
}

// Starts one asynchronous operation through `start(handler)` and runs `context` until it
// completes. When it takes longer than `timeout`, `abort()` makes it end with an error.
template <class Start, class Abort>
error_code run_operation(asio::io_context& context, std::chrono::milliseconds timeout, Start start,
                         Abort abort) {
    std::optional<error_code> outcome;
    // The handler keeps only the error code; any other argument, such as the byte count, is
    // ignored.
    start([&outcome](error_code error, auto&&...) { outcome = error; });
    // An earlier run may have left the context stopped.
    context.restart();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!outcome) {
        // run_one_until returns 0 when the deadline passes with nothing run. abort() then closes
        // the socket so the pending operation completes with an error, and the context is run
        // until that handler fires, so no handler still refers to `outcome` after return. If none
        // fires, timed_out is reported.
        if (context.run_one_until(deadline) == 0 && !outcome) {
            abort();
            context.restart();
            while (!outcome && context.run_one() != 0) {
            }
            return outcome.value_or(asio::error::timed_out);
        }
    }
    return *outcome;
}

void throw_on(error_code error, std::string_view what) {
    if (error) {
        throw std::runtime_error(std::string(what) + ": " + error.message());
    }
}

}  // namespace

// Makes one HTTP/1.1 GET on its own context. Connect, write and read are each bounded by the
// timeout, and any failure throws runtime_error.
HttpReply http_get(std::uint16_t port, std::string_view target, const Headers& headers) {
    asio::io_context context;
    beast::tcp_stream stream(context);
    const auto abort = [&stream] { stream.close(); };
    throw_on(
        run_operation(
            context, operation_timeout,
            [&](auto handler) { stream.async_connect(server_endpoint(port), handler); }, abort),
        "connect");
    http::request<http::empty_body> request(http::verb::get,
                                            beast::string_view(target.data(), target.size()), 11);
    // Set before the caller's headers, and set() replaces a field, so a caller may override Host.
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    for (const auto& [name, value] : headers) {
        request.set(name, value);
    }
    throw_on(run_operation(
                 context, operation_timeout,
                 [&](auto handler) { http::async_write(stream, request, handler); }, abort),
             "write request");
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    throw_on(run_operation(
                 context, operation_timeout,
                 [&](auto handler) { http::async_read(stream, buffer, response, handler); }, abort),
             "read response");
    // A reply with no Content-Type gives an empty string.
    const auto content_type = response[http::field::content_type];
    return HttpReply{.status = static_cast<int>(response.result_int()),
                     .content_type = std::string(content_type.data(), content_type.size()),
                     .body = std::move(response.body())};
}

// Each client owns its own context. The buffer is kept between reads and emptied after each
// message.
struct WebSocketClient::Impl {
    asio::io_context context;
    websocket::stream<beast::tcp_stream> socket{context};
    beast::flat_buffer buffer;

    template <class Start>
    error_code run(Start start, std::chrono::milliseconds timeout = operation_timeout) {
        // Closing the TCP socket is what forces a timed-out operation to finish.
        return run_operation(context, timeout, std::move(start),
                             [this] { beast::get_lowest_layer(socket).close(); });
    }
};

// Connects, turns off Nagle's delay for small messages and adds an Origin header only when one is
// given, so nullopt tests a request without one. Writes are text frames. A refused upgrade throws
// runtime_error, which the tests expect.
WebSocketClient::WebSocketClient(std::uint16_t port, std::optional<std::string> origin,
                                 std::string_view target)
    : impl_(std::make_unique<Impl>()) {
    auto& socket = impl_->socket;
    throw_on(impl_->run([&](auto handler) {
        beast::get_lowest_layer(socket).async_connect(server_endpoint(port), handler);
    }),
             "connect");
    beast::get_lowest_layer(socket).socket().set_option(tcp::no_delay(true));
    if (origin) {
        socket.set_option(
            websocket::stream_base::decorator([origin = *origin](websocket::request_type& request) {
                request.set(http::field::origin, origin);
            }));
    }
    socket.read_message_max(max_received_message_bytes);
    socket.text(true);
    const std::string host = "127.0.0.1:" + std::to_string(port);
    throw_on(impl_->run([&](auto handler) {
        socket.async_handshake(host, beast::string_view(target.data(), target.size()), handler);
    }),
             "WebSocket upgrade");
}

WebSocketClient::WebSocketClient(std::uint16_t port)
    : WebSocketClient(port, "http://127.0.0.1:" + std::to_string(port), test_bridge_target) {}

WebSocketClient::WebSocketClient(WebSocketClient&&) noexcept = default;
WebSocketClient& WebSocketClient::operator=(WebSocketClient&&) noexcept = default;
WebSocketClient::~WebSocketClient() = default;

void WebSocketClient::send(std::string_view text) {
    throw_on(impl_->run([&](auto handler) {
        impl_->socket.async_write(asio::buffer(text.data(), text.size()), handler);
    }),
             "send");
}

// Any error, a closed connection or a timeout among them, gives nullopt; the tests use this to
// detect a closed connection.
std::optional<std::string> WebSocketClient::receive(std::chrono::milliseconds timeout) {
    auto& buffer = impl_->buffer;
    const error_code error =
        impl_->run([&](auto handler) { impl_->socket.async_read(buffer, handler); }, timeout);
    if (error) {
        return std::nullopt;
    }
    std::string text = beast::buffers_to_string(buffer.cdata());
    buffer.consume(buffer.size());
    return text;
}

// Throws when nothing arrives, so a test reading a reply fails instead of parsing nothing.
nlohmann::json WebSocketClient::receive_json(std::chrono::milliseconds timeout) {
    const auto text = receive(timeout);
    if (!text) {
        throw std::runtime_error("no message from the server");
    }
    return nlohmann::json::parse(*text);
}

void WebSocketClient::close() {
    // The outcome of the close handshake is ignored.
    impl_->run(
        [&](auto handler) { impl_->socket.async_close(websocket::close_code::normal, handler); });
}

// Closes the TCP socket without a WebSocket close frame.
void WebSocketClient::drop() {
    beast::get_lowest_layer(impl_->socket).close();
}

}  // namespace corvexa::bridge::test_support
