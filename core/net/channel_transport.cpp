// Every Beast WebSocket and TLS stream template of the channels lives in this file.
#include "base/asio.h"
// clang-format off
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
// clang-format on

#include "net/channel_transport.h"

#include <openssl/ssl.h>

#include <exception>
#include <utility>
#include <vector>

#include "base/build_settings.h"
#include "net/plain_or_tls_stream.h"
#include "net/url.h"

namespace corvexa::net {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Cap on one incoming message, handed to read_message_max below: 16 × 1024 × 1024 = 16,777,216
// bytes; a larger message makes the read end with a "read" failure.
constexpr std::size_t kMaxFrameBytes = 16ULL * 1024 * 1024;

using ChannelStream = PlainOrTlsStream;

// "ws://" and "wss://" read as "http://" and "https://".
std::optional<Url> parse_channel_url(std::string_view address) {
    if (address.starts_with("wss://")) {
        return parse_url("https://" + std::string(address.substr(6)));
    }
    if (address.starts_with("ws://")) {
        return parse_url("http://" + std::string(address.substr(5)));
    }
    return std::nullopt;
}

// True when the host parses as an IPv4 or IPv6 address; connect_on uses it to skip SNI, which
// carries only names.
bool is_ip_literal(const std::string& host) {
    error_code error;
    asio::ip::make_address(host, error);
    return !error;
}

// Messages read as the step, a colon and the error's text, e.g. "resolve: " followed by what the
// system reports.
WebSocketFailure failure(std::string_view step, const error_code& error) {
    return WebSocketFailure{.message = std::string(step) + ": " + error.message()};
}

}  // namespace

namespace detail {

// Shared by the connector and each attempt: connect_on holds its own pointer, so an attempt in
// flight keeps the TLS source alive even if the connector goes first.
struct WebSocketConnectorState {
    std::shared_ptr<TlsContextSource> tls;
};

struct WebSocketConnectionState {
    // Members are made in declaration order, so tls_context is set before socket reads
    // tls_context.get(); with socket declared first it would read the pointer before the move.
    WebSocketConnectionState(const ChannelStream::executor_type& executor,
                             TlsContextPtr tls_context_)
        : tls_context(std::move(tls_context_)), socket(executor, tls_context.get()) {}

    TlsContextPtr tls_context;  // outlives the stream; none for ws://
    websocket::stream<ChannelStream> socket;
    // Holds one message at a time; read_on empties it before each read.
    beast::flat_buffer buffer;
};

}  // namespace detail

namespace {

using ConnectionState = detail::WebSocketConnectionState;
using ConnectorState = detail::WebSocketConnectorState;

// Names below "localhost" never reach DNS.
Task<std::variant<std::vector<tcp::endpoint>, WebSocketFailure>> resolve(
    const Url& url, const CancellationScope& scope) {
    // Only the IPv4 loopback address with the URL's port, so no lookup is made and this branch
    // cannot fail or wait.
    if (is_loopback_name(url.host)) {
        co_return std::vector<tcp::endpoint>{
            tcp::endpoint(asio::ip::address_v4::loopback(), url.port)};
    }
    tcp::resolver resolver(co_await asio::this_coro::executor);
    // Cancelling the scope cancels the pending lookup, which then returns with an error;
    // connect_on checks the scope before that error, so the attempt reads as cancelled.
    const CancelRegistration registration = scope.on_cancel([&resolver] { resolver.cancel(); });
    error_code error;
    const auto results = co_await resolver.async_resolve(
        url.host, std::to_string(url.port), asio::redirect_error(asio::use_awaitable, error));
    if (error) {
        co_return failure("resolve", error);
    }
    // Copied out of the results in the resolver's order, which async_connect then tries in turn.
    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : results) {
        endpoints.push_back(entry.endpoint());
    }
    co_return endpoints;
}

Task<WebSocketOpening> connect_on(std::shared_ptr<ConnectorState> connector, std::string address,
                                  CancellationScope scope) {
    // Checked first so a scope already cancelled starts no lookup, connection or TLS setup.
    if (scope.cancelled()) {
        co_return WebSocketCancelled{};
    }
    const auto url = parse_channel_url(address);
    if (!url) {
        co_return WebSocketFailure{.message = "invalid address"};
    }
    auto resolved = co_await resolve(*url, scope);
    if (scope.cancelled()) {
        co_return WebSocketCancelled{};
    }
    if (auto* error = std::get_if<WebSocketFailure>(&resolved)) {
        co_return std::move(*error);
    }
    const auto& endpoints = std::get<std::vector<tcp::endpoint>>(resolved);

    TlsContextPtr tls_context;
    if (url->tls) {
        try {
            tls_context = co_await connector->tls->get();
        } catch (const std::exception& error) {
            co_return WebSocketFailure{.message = std::string("TLS setup: ") + error.what()};
        }
        if (scope.cancelled()) {
            co_return WebSocketCancelled{};
        }
    }
    const auto executor = co_await asio::this_coro::executor;
    // The stream lives behind a shared pointer so the connection, its pending reads or writes and
    // a detached close all keep it alive.
    auto state = std::make_shared<ConnectionState>(executor, std::move(tls_context));
    beast::tcp_stream& lowest = state->socket.next_layer().lowest();
    // Closing the lowest TCP layer breaks whichever of connect, TLS handshake or upgrade is
    // pending, so one registration covers all three; each await below checks the scope before its
    // error so such a break reads as cancelled.
    const CancelRegistration registration = scope.on_cancel([&lowest] { lowest.close(); });

    error_code error;
    // Tries the endpoints in order until one connects; error holds a failure only when none does.
    co_await lowest.async_connect(endpoints, asio::redirect_error(asio::use_awaitable, error));
    if (scope.cancelled()) {
        co_return WebSocketCancelled{};
    }
    if (error) {
        co_return failure("connect", error);
    }
    // Turns off Nagle's algorithm so small frames go out at once; a failure here does not stop the
    // attempt, since error is next written by a later await.
    lowest.socket().set_option(tcp::no_delay(true), error);

    if (url->tls) {
        auto& tls = state->socket.next_layer().tls();
        // SNI is sent only for host names; an IP literal skips it, yet the certificate is still
        // checked against url->host below.
        if (!is_ip_literal(url->host) &&
            SSL_set_tlsext_host_name(tls.native_handle(), url->host.c_str()) != 1) {
            co_return WebSocketFailure{.message = "TLS: cannot set the server name"};
        }
        // The peer's chain must verify against the context's roots and its certificate must match
        // the host, or the handshake fails.
        tls.set_verify_mode(ssl::verify_peer);
        tls.set_verify_callback(ssl::host_name_verification(url->host));
        co_await tls.async_handshake(ssl::stream_base::client,
                                     asio::redirect_error(asio::use_awaitable, error));
        if (scope.cancelled()) {
            co_return WebSocketCancelled{};
        }
        if (error) {
            co_return failure("TLS handshake", error);
        }
    }

    auto& socket = state->socket;
    // Beast's suggested timeout settings for the client role, set before the upgrade so they apply
    // to it.
    socket.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    // Every upgrade request carries a User-Agent made of the client name, a slash and
    // settings::kClientVersion.
    socket.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
        request.set(http::field::user_agent,
                    std::string("CorvexaDesktop/").append(settings::kClientVersion));
    }));
    socket.read_message_max(kMaxFrameBytes);
    // host_header() and target give the Host header and path of the upgrade request; a server that
    // does not accept the upgrade makes this fail as "upgrade".
    co_await socket.async_handshake(url->host_header(), url->target,
                                    asio::redirect_error(asio::use_awaitable, error));
    if (scope.cancelled()) {
        co_return WebSocketCancelled{};
    }
    if (error) {
        co_return failure("upgrade", error);
    }
    // The connection takes the state, and with it the stream and the TLS context.
    co_return WebSocketConnection(std::move(state));
}

Task<WebSocketRead> read_on(std::shared_ptr<ConnectionState> state) {
    for (;;) {
        // Emptied first so each result holds only the latest message, not the ones before it.
        state->buffer.consume(state->buffer.size());
        error_code error;
        co_await state->socket.async_read(state->buffer,
                                          asio::redirect_error(asio::use_awaitable, error));
        // closed means the peer's close frame arrived; its code and reason text are copied out.
        if (error == websocket::error::closed) {
            const auto& reason = state->socket.reason();
            co_return WebSocketClosed{
                .code = static_cast<int>(reason.code),
                .reason = std::string(reason.reason.data(), reason.reason.size())};
        }
        if (error) {
            co_return failure("read", error);
        }
        // Binary messages are dropped and the loop reads again, so read() keeps waiting until a
        // text message or the end.
        if (state->socket.got_text()) {
            co_return beast::buffers_to_string(state->buffer.data());
        }
    }
}

Task<std::optional<WebSocketFailure>> write_on(std::shared_ptr<ConnectionState> state,
                                               std::string text) {
    error_code error;
    // Set before each write so the message goes out as a text frame.
    state->socket.text(true);
    co_await state->socket.async_write(asio::buffer(text),
                                       asio::redirect_error(asio::use_awaitable, error));
    if (error) {
        co_return failure("write", error);
    }
    co_return std::nullopt;
}

Task<> close_on(std::shared_ptr<ConnectionState> state, std::chrono::milliseconds grace) {
    // Bounds the closing handshake: the stream drops the connection when the time runs out.
    state->socket.next_layer().lowest().expires_after(grace);
    // The close result is ignored: the stream is finished either way, and a pending read learns of
    // the end through its own result.
    error_code ignored;
    co_await state->socket.async_close(websocket::close_code::normal,
                                       asio::redirect_error(asio::use_awaitable, ignored));
}

}  // namespace

WebSocketConnection::WebSocketConnection(std::shared_ptr<detail::WebSocketConnectionState> state)
    : state_(std::move(state)) {}

Task<WebSocketRead> WebSocketConnection::read() {
    return read_on(state_);
}

Task<std::optional<WebSocketFailure>> WebSocketConnection::write(std::string text) {
    return write_on(state_, std::move(text));
}

void WebSocketConnection::close(std::chrono::milliseconds grace) {
    // Runs detached with its own copy of the state, so close returns at once and the stream stays
    // alive until the closing handshake or the grace ends, even if this object is gone.
    asio::co_spawn(state_->socket.get_executor(), close_on(state_, grace), asio::detached);
}

void WebSocketConnection::abort() {
    // Closes the TCP socket under any TLS layer at once, so pending reads and writes end with an
    // error and come back as failures.
    state_->socket.next_layer().lowest().close();
}

// Each connector made this way gets a TLS source of its own, built from the extra PEM in the
// options.
WebSocketConnector::WebSocketConnector(WebSocketOptions options)
    : state_(std::make_shared<detail::WebSocketConnectorState>(detail::WebSocketConnectorState{
          .tls = std::make_shared<TlsContextSource>(std::move(options.extra_trusted_ca_pem))})) {}

// A null source is replaced by a fresh one, so state_->tls is never null.
WebSocketConnector::WebSocketConnector(std::shared_ptr<TlsContextSource> tls)
    : state_(std::make_shared<detail::WebSocketConnectorState>(detail::WebSocketConnectorState{
          .tls = tls ? std::move(tls) : std::make_shared<TlsContextSource>()})) {}

Task<WebSocketOpening> WebSocketConnector::connect(std::string address, CancellationScope scope) {
    return connect_on(state_, std::move(address), std::move(scope));
}

}  // namespace corvexa::net
