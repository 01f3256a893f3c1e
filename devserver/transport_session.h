// The Beast side of a connection: the TLS handshake, reading requests, handing them to the
// dispatcher, writing answers, and WebSocket sessions. Plain and TLS connections share one stream
// type (net::PlainOrTlsStream), so the HTTP and WebSocket templates are instantiated once.
// Included only by server.cpp.
#pragma once

// clang-format off
#include <utility>  // before Asio: 1.18's awaitable.hpp uses std::exchange without it
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
// clang-format on

#include "net/plain_or_tls_stream.h"

#include <array>
#include <chrono>
#include <deque>
#include <exception>
#include <fstream>
#include <memory>
#include <string>

#include "devserver/dispatcher.h"
#include "devserver/log.h"

namespace corvexa::devserver::transport {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::use_awaitable;
using RequestMessage = http::request<http::string_body>;
using Stream = net::PlainOrTlsStream;

constexpr auto kHandshakeTimeout = std::chrono::seconds(30);
constexpr auto kIdleTimeout = std::chrono::seconds(120);
constexpr auto kShutdownTimeout = std::chrono::seconds(5);
constexpr std::uint64_t kBodyLimit = 64ULL * 1024 * 1024;

inline std::string to_string(beast::string_view text) {
    return {text.data(), text.size()};
}

inline void log_failure(std::string_view what, const std::exception_ptr& error) {
    if (!error) {
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        log_line(std::string(what) + ": " + e.what());
    }
}

inline HttpRequest to_request(const RequestMessage& message, bool from_loopback) {
    HttpRequest request;
    request.method_text = to_string(message.method_string());
    request.method = parse_method(request.method_text);
    const auto target = to_string(message.target());
    const auto question = target.find('?');
    request.path = target.substr(0, question);
    request.query = question == std::string::npos ? std::string() : target.substr(question + 1);
    request.authorization = to_string(message[http::field::authorization]);
    request.content_type = to_string(message[http::field::content_type]);
    request.range = to_string(message[http::field::range]);
    request.body = message.body();
    request.from_loopback = from_loopback;
    request.websocket_upgrade = websocket::is_upgrade(message);
    return request;
}

// The answer to a HEAD request (`head`) announces the body's length but does not carry it.
inline asio::awaitable<void> write_response(Stream& stream, const HttpResponse& response,
                                            unsigned version, bool keep_alive, bool head = false) {
    http::response<http::string_body> message;
    message.version(version);
    message.result(static_cast<unsigned>(response.status));
    message.set(http::field::server, "corvexa-devserver");
    message.set(http::field::content_type, response.content_type);
    for (const auto& [name, value] : response.headers) {
        message.set(name, value);
    }
    message.body() = response.body;
    message.keep_alive(keep_alive);
    message.prepare_payload();
    if (head) {
        message.body().clear();
    }
    co_await http::async_write(stream, message, use_awaitable);
}

// An answer whose body is a file's byte range: the header, then the bytes read and written in
// slices, so a large file is never held in memory. A file that cannot be opened any more (removed
// since the route answered) gives 404 with an empty body.
inline asio::awaitable<void> write_file_response(Stream& stream, const HttpResponse& response,
                                                 unsigned version, bool keep_alive, bool head) {
    constexpr std::size_t kSlice = 64 * 1024;
    const FileBody& file = *response.file;
    std::ifstream input(file.path, std::ios::binary);
    if (input) {
        input.seekg(static_cast<std::streamoff>(file.offset));
    }
    if (!input) {
        co_await write_response(stream, HttpResponse{.status = 404, .content_type = "text/plain"},
                                version, keep_alive, head);
        co_return;
    }
    http::response<http::empty_body> message;
    message.version(version);
    message.result(static_cast<unsigned>(response.status));
    message.set(http::field::server, "corvexa-devserver");
    message.set(http::field::content_type, response.content_type);
    for (const auto& [name, value] : response.headers) {
        message.set(name, value);
    }
    message.keep_alive(keep_alive);
    // The header alone (an empty body, with the file's length), written as the interim 100
    // answer is: one writer instantiation fewer for each kind of stream.
    message.content_length(file.length);
    co_await http::async_write(stream, message, use_awaitable);
    if (head) {
        co_return;
    }
    std::array<char, kSlice> slice{};
    std::uint64_t left = file.length;
    while (left > 0) {
        const auto wanted = static_cast<std::streamsize>(std::min<std::uint64_t>(left, kSlice));
        input.read(slice.data(), wanted);
        const auto got = input.gcount();
        if (got <= 0) {
            // The file shrank under us: the promised length cannot be met, so the connection
            // ends here rather than carry on out of step.
            throw boost::system::system_error(asio::error::eof);
        }
        co_await asio::async_write(
            stream, asio::buffer(slice.data(), static_cast<std::size_t>(got)), use_awaitable);
        left -= static_cast<std::uint64_t>(got);
    }
}

// Ends a connection: a TLS close_notify for a TLS stream, a TCP half-close otherwise.
inline asio::awaitable<void> shut_down(Stream& stream) {
    beast::error_code ignored;
    if (stream.is_tls()) {
        stream.lowest().expires_after(kShutdownTimeout);
        co_await stream.tls().async_shutdown(asio::redirect_error(use_awaitable, ignored));
    } else {
        stream.plain().socket().shutdown(tcp::socket::shutdown_send, ignored);
    }
}

// One upgraded connection. Sends are queued and written one at a time by a writer coroutine;
// the read loop feeds text frames to the channel session until the connection ends.
class WebSocketConnection final : public ChannelConnection,
                                  public std::enable_shared_from_this<WebSocketConnection> {
  public:
    explicit WebSocketConnection(Stream&& stream) : socket_(std::move(stream)) {}

    void send_text(std::string text) override {
        if (close_requested_) {
            return;
        }
        outbox_.push_back(std::move(text));
        start_writing();
    }

    void close(CloseCode code, std::string reason) override {
        if (std::exchange(close_requested_, true)) {
            return;
        }
        close_reason_ = websocket::close_reason(static_cast<websocket::close_code>(code), reason);
        start_writing();
    }

    asio::awaitable<void> run(Dispatcher& dispatcher, const RequestMessage& upgrade,
                              const std::string& channel) {
        const auto self = this->shared_from_this();
        socket_.next_layer().lowest().expires_never();
        socket_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        socket_.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
            res.set(http::field::server, "corvexa-devserver");
        }));
        co_await socket_.async_accept(upgrade, use_awaitable);

        auto session = dispatcher.open_channel(channel, self);
        if (!session) {
            close(CloseCode::policy, "Unknown channel.");
        }
        beast::flat_buffer buffer;
        beast::error_code error;
        while (!error) {
            co_await socket_.async_read(buffer, asio::redirect_error(use_awaitable, error));
            if (!error && session && socket_.got_text()) {
                deliver(*session, beast::buffers_to_string(buffer.data()));
            }
            buffer.consume(buffer.size());
        }
        if (session) {
            session->closed();
        }
    }

  private:
    void deliver(ChannelSession& session, const std::string& text) {
        try {
            session.received(text);
        } catch (const std::exception& e) {
            log_line("channel " + session.channel().name + " failed: " + e.what());
            session.close(CloseCode::server_error, "Internal server error.");
        }
    }

    void start_writing() {
        if (std::exchange(writing_, true)) {
            return;
        }
        asio::co_spawn(
            socket_.get_executor(), write_queued(this->shared_from_this()),
            [](const std::exception_ptr& error) { log_failure("channel writer", error); });
    }

    static asio::awaitable<void> write_queued(std::shared_ptr<WebSocketConnection> self) {
        beast::error_code error;
        while (!error && !self->outbox_.empty()) {
            const auto text = std::move(self->outbox_.front());
            self->outbox_.pop_front();
            self->socket_.text(true);
            co_await self->socket_.async_write(asio::buffer(text),
                                               asio::redirect_error(use_awaitable, error));
        }
        if (!error && self->close_requested_ && !std::exchange(self->close_sent_, true)) {
            co_await self->socket_.async_close(self->close_reason_,
                                               asio::redirect_error(use_awaitable, error));
        }
        if (error) {
            self->outbox_.clear();
        }
        self->writing_ = false;
    }

    websocket::stream<Stream> socket_;
    std::deque<std::string> outbox_;
    websocket::close_reason close_reason_;
    bool writing_ = false;
    bool close_requested_ = false;
    bool close_sent_ = false;
};

// Requests of one connection until it closes, times out or upgrades to a WebSocket.
inline asio::awaitable<void> serve_http(Dispatcher& dispatcher, Stream stream, bool from_loopback) {
    beast::flat_buffer buffer;
    try {
        while (true) {
            http::request_parser<http::string_body> parser;
            parser.body_limit(kBodyLimit);
            stream.lowest().expires_after(kIdleTimeout);
            co_await http::async_read_header(stream, buffer, parser, use_awaitable);
            // A client that asks first (curl does for large uploads) would otherwise wait about a
            // second before it sends the body.
            if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
                http::response<http::empty_body> go_on{http::status::continue_,
                                                       parser.get().version()};
                co_await http::async_write(stream, go_on, use_awaitable);
            }
            co_await http::async_read(stream, buffer, parser, use_awaitable);
            const auto message = parser.release();
            const auto request = to_request(message, from_loopback);

            const auto ticket = dispatcher.admit(request);
            if (ticket.delay().count() > 0) {
                asio::steady_timer timer(co_await asio::this_coro::executor, ticket.delay());
                co_await timer.async_wait(use_awaitable);
            }
            if (request.websocket_upgrade) {
                const auto upgrade = dispatcher.upgrade(request, ticket);
                if (!upgrade.refusal) {
                    const auto connection =
                        std::make_shared<WebSocketConnection>(std::move(stream));
                    co_await connection->run(dispatcher, message, upgrade.channel);
                    co_return;
                }
                co_await write_response(stream, *upgrade.refusal, message.version(), false);
                break;
            }
            const auto response = dispatcher.answer(request, ticket);
            const bool keep_alive = message.keep_alive();
            if (response.file) {
                co_await write_file_response(stream, response, message.version(), keep_alive,
                                             request.method == Method::head);
            } else {
                co_await write_response(stream, response, message.version(), keep_alive,
                                        request.method == Method::head);
            }
            if (!keep_alive) {
                break;
            }
        }
        co_await shut_down(stream);
    } catch (const boost::system::system_error&) {
        // The peer closed, reset or went quiet, or sent what is not HTTP: the connection is over.
    }
}

// One accepted connection: TLS when `tls` is given (handshake first), plain TCP otherwise.
inline asio::awaitable<void> serve_connection(Dispatcher& dispatcher, tcp::socket socket,
                                              asio::ssl::context* tls, bool from_loopback) {
    Stream stream(std::move(socket), tls);
    if (stream.is_tls()) {
        stream.lowest().expires_after(kHandshakeTimeout);
        beast::error_code error;
        co_await stream.tls().async_handshake(asio::ssl::stream_base::server,
                                              asio::redirect_error(use_awaitable, error));
        if (error) {
            co_return;
        }
    }
    co_await serve_http(dispatcher, std::move(stream), from_loopback);
}

}  // namespace corvexa::devserver::transport
