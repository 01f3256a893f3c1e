// Every Beast and TLS stream template of the core's HTTP client lives in this file.
#include "base/asio.h"
// clang-format off
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
// clang-format on

#include "net/http_client.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <exception>
#include <utility>
#include <variant>
#include <vector>

#include "base/build_settings.h"
#include "net/plain_or_tls_stream.h"
#include "net/url.h"

namespace corvexa::net {

namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

namespace {

// The largest header block an answer may have; a longer one makes the header read fail, which
// send_on reports as a "read" TransportError.
constexpr std::uint32_t kMaxHeaderBytes = 64 * 1024;

using ClientStream = PlainOrTlsStream;

// One pooled connection; through ConnectionPtr it is owned by exactly one of a running send_on or
// the idle pool.
struct Connection {
    // tls_context is declared before stream, so it is set first and stream receives a live pointer
    // from tls_context.get(), or a null one for plain TCP.
    Connection(const ClientStream::executor_type& executor, TlsContextPtr tls_context_)
        : tls_context(std::move(tls_context_)), stream(executor, tls_context.get()) {}

    TlsContextPtr tls_context;  // outlives the stream; none for plain TCP
    ClientStream stream;
    beast::flat_buffer buffer;
};

using ConnectionPtr = std::unique_ptr<Connection>;

}  // namespace

namespace detail {

// Shared by the client and every send_on coroutine through a shared_ptr, so it outlives the client
// while calls still run. idle_count is kept equal to the total of the deques in idle by take_idle
// and keep_idle.
struct HttpClientState {
    // Without a given TLS source a private one is made from the options' extra trusted CA; with
    // one, that PEM is ignored.
    HttpClientState(asio::io_context::executor_type executor_, const HttpClientOptions& options,
                    std::shared_ptr<TlsContextSource> tls_)
        : executor(executor_),
          tls(tls_ ? std::move(tls_)
                   : std::make_shared<TlsContextSource>(options.extra_trusted_ca_pem)),
          limits(options) {}

    asio::io_context::executor_type executor;
    std::shared_ptr<TlsContextSource> tls;
    HttpClientOptions limits;  // the trusted CA is not used after construction
    std::map<std::string, std::deque<ConnectionPtr>> idle;
    std::size_t idle_count = 0;
};

}  // namespace detail

namespace {

using State = detail::HttpClientState;

std::optional<http::verb> verb_of(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get:
            return http::verb::get;
        case HttpMethod::Post:
            return http::verb::post;
        case HttpMethod::Put:
            return http::verb::put;
        case HttpMethod::Patch:
            return http::verb::patch;
        case HttpMethod::Delete:
            return http::verb::delete_;
        case HttpMethod::Head:
            return http::verb::head;
    }
    return std::nullopt;
}

// True when the text holds no CR or LF, so a header name or value cannot end its line and add
// another header.
bool single_line(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

// Builds an HTTP/1.1 request (11 is Beast's number for 1.1). Host and User-Agent are set first and
// set replaces a field of the same name, so a caller's own Host or User-Agent, or the last of
// duplicated caller headers, wins. One bad header rejects the whole request; the body is moved out
// of request.
std::optional<http::request<http::string_body>> make_message(HttpRequest& request, const Url& url) {
    const auto verb = verb_of(request.method);
    if (!verb) {
        return std::nullopt;
    }
    http::request<http::string_body> message(*verb, url.target, 11);
    message.set(http::field::host, url.host_header());
    message.set(http::field::user_agent,
                std::string("CorvexaDesktop/").append(settings::kClientVersion));
    for (const auto& header : request.headers) {
        if (header.name.empty() || !single_line(header.name) || !single_line(header.value)) {
            return std::nullopt;
        }
        message.set(header.name, header.value);
    }
    message.body() = std::move(request.body);
    message.keep_alive(true);
    // Sets Content-Length from the body as HttpRequest::body describes.
    message.prepare_payload();
    return message;
}

// Gives "step: " followed by the error's text; timed_out is set only for Beast's timeout error,
// which the stream's expiry produces.
TransportError failure(std::string_view step, const error_code& error) {
    return TransportError{.message = std::string(step) + ": " + error.message(),
                          .timed_out = error == beast::error::timeout};
}

// Returns the newest open connection for the origin, or null. Every popped connection lowers
// idle_count, and those with a closed socket are dropped. An open socket may still have been
// closed by the server; send_on's retry covers that.
ConnectionPtr take_idle(State& state, const std::string& origin) {
    const auto found = state.idle.find(origin);
    if (found == state.idle.end()) {
        return nullptr;
    }
    ConnectionPtr kept;
    while (!kept && !found->second.empty()) {
        ConnectionPtr connection = std::move(found->second.back());
        found->second.pop_back();
        --state.idle_count;
        if (connection->stream.lowest().socket().is_open()) {
            kept = std::move(connection);
        }
    }
    if (found->second.empty()) {
        state.idle.erase(found);
    }
    return kept;
}

// Adds the connection as the newest of its origin, then trims. With the defaults (4 per origin, 32
// in all), a fifth connection to one origin drops that origin's oldest, and a 33rd in all drops
// the oldest of the origin holding the most.
void keep_idle(State& state, const std::string& origin, ConnectionPtr connection) {
    auto& idle = state.idle[origin];
    idle.push_back(std::move(connection));
    ++state.idle_count;
    while (idle.size() > state.limits.max_idle_connections_per_origin) {
        idle.pop_front();
        --state.idle_count;
    }
    // Past the total, the oldest connection of the origin that holds the most goes.
    while (state.idle_count > state.limits.max_idle_connections) {
        auto fullest = std::max_element(
            state.idle.begin(), state.idle.end(),
            [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
        fullest->second.pop_front();
        --state.idle_count;
        if (fullest->second.empty()) {
            state.idle.erase(fullest);
        }
    }
}

// The earlier of a phase's own deadline and the exchange's.
Clock::time_point earlier(Clock::time_point phase, const Clock::time_point& exchange) {
    return std::min(phase, exchange);
}

using ConnectOutcome = std::variant<ConnectionPtr, TransportError, HttpCancelled>;

// Names below "localhost" never reach DNS. A resolver may be slow: the deadline cancels it.
Task<std::variant<std::vector<tcp::endpoint>, TransportError, HttpCancelled>> resolve(
    State& state, const Url& url, const Deadline& deadline, const CancellationScope& scope) {
    if (is_loopback_name(url.host)) {
        co_return std::vector<tcp::endpoint>{
            tcp::endpoint(asio::ip::address_v4::loopback(), url.port)};
    }
    // The timer's handler holds the resolver weakly, so a handler that runs after the resolver is
    // gone does nothing; the handler's own copy keeps the timed_out flag alive.
    auto resolver = std::make_shared<tcp::resolver>(state.executor);
    auto timed_out = std::make_shared<bool>(false);
    asio::steady_timer timer(state.executor);
    {
        timer.expires_at(deadline);
        // Acts only when the timer expired with the resolver alive; the flag is set before the
        // cancel, so after the resolve returns it tells a deadline apart from a cancellation.
        timer.async_wait([weak = std::weak_ptr<tcp::resolver>(resolver), timed_out](error_code e) {
            if (const auto alive = weak.lock(); alive && !e) {
                *timed_out = true;
                alive->cancel();
            }
        });
    }
    // Declared after resolver, so the registration is removed before resolver is destroyed and the
    // captured reference stays valid.
    const CancelRegistration registration = scope.on_cancel([&resolver] { resolver->cancel(); });
    const std::string service = std::to_string(url.port);
    error_code error;
    const auto results = co_await resolver->async_resolve(
        url.host, service, asio::redirect_error(asio::use_awaitable, error));
    timer.cancel();
    // Cancellation is checked first, then the time-out, then the error, since a cancel or time-out
    // makes the resolve itself fail with an abort error that failure() would not mark as timed
    // out.
    if (scope.cancelled()) {
        co_return HttpCancelled{};
    }
    if (*timed_out) {
        co_return TransportError{.message = "resolve: timed out", .timed_out = true};
    }
    if (error) {
        co_return failure("resolve", error);
    }
    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : results) {
        endpoints.push_back(entry.endpoint());
    }
    co_return endpoints;
}

// True for an IPv4 or IPv6 literal; such hosts get no SNI, since the server name extension carries
// host names only.
bool is_ip_literal(const std::string& host) {
    error_code error;
    asio::ip::make_address(host, error);
    return !error;
}

// Resolves, gets the TLS context for https, connects over TCP, then shakes hands. The deadline set
// on the stream is not reset in between, so it covers both the connect and the handshake.
Task<ConnectOutcome> connect(State& state, const Url& url, const Deadline& deadline,
                             const CancellationScope& scope) {
    auto resolved = co_await resolve(state, url, deadline, scope);
    if (auto* error = std::get_if<TransportError>(&resolved)) {
        co_return std::move(*error);
    }
    if (std::holds_alternative<HttpCancelled>(resolved)) {
        co_return HttpCancelled{};
    }
    const auto& endpoints = std::get<std::vector<tcp::endpoint>>(resolved);

    TlsContextPtr tls_context;
    if (url.tls) {
        try {
            tls_context = co_await state.tls->get();
        } catch (const std::exception& error) {
            co_return TransportError{.message = std::string("TLS setup: ") + error.what()};
        }
        // No cancel registration covers the wait for the context, so a cancel during it is noticed
        // only here.
        if (scope.cancelled()) {
            co_return HttpCancelled{};
        }
    }
    auto connection = std::make_unique<Connection>(state.executor, std::move(tls_context));
    beast::tcp_stream& lowest = connection->stream.lowest();
    // A cancel closes the socket, failing the pending connect or handshake; the scope.cancelled()
    // checks after each step turn that failure into HttpCancelled.
    const CancelRegistration registration = scope.on_cancel([&lowest] { lowest.close(); });
    lowest.expires_at(deadline);
    error_code error;
    co_await lowest.async_connect(endpoints, asio::redirect_error(asio::use_awaitable, error));
    if (scope.cancelled()) {
        co_return HttpCancelled{};
    }
    if (error) {
        co_return failure("connect", error);
    }
    lowest.socket().set_option(tcp::no_delay(true), error);

    if (url.tls) {
        auto& tls = connection->stream.tls();
        if (!is_ip_literal(url.host) &&
            SSL_set_tlsext_host_name(tls.native_handle(), url.host.c_str()) != 1) {
            co_return TransportError{.message = "TLS: cannot set the server name"};
        }
        tls.set_verify_mode(ssl::verify_peer);
        tls.set_verify_callback(ssl::host_name_verification(url.host));
        co_await tls.async_handshake(ssl::stream_base::client,
                                     asio::redirect_error(asio::use_awaitable, error));
        if (scope.cancelled()) {
            co_return HttpCancelled{};
        }
        if (error) {
            co_return failure("TLS handshake", error);
        }
    }
    co_return std::move(connection);
}

// On success response is set and error is empty; otherwise step names where it failed.
// answer_started decides whether send_on may retry, keep_alive whether the connection returns to
// the pool.
struct ExchangeOutcome {
    std::optional<HttpResponse> response;
    error_code error;
    std::string_view step;
    bool answer_started = false;
    bool keep_alive = false;
};

struct ExchangeDeadlines {
    Deadline exchange;
    // Counted from the end of the request's writing.
    std::chrono::milliseconds header_wait;
    std::chrono::milliseconds idle;
};

// Writes the request, reads the header, then the body in pieces. With the defaults, if the write
// ends 10 s after send_on began, the header must be complete by 40 s, each body piece must follow
// the last within 30 s, and everything must arrive by 120 s.
Task<ExchangeOutcome> exchange(Connection& connection,
                               const http::request<http::string_body>& message,
                               const ExchangeDeadlines& deadlines, std::uint64_t max_body_bytes,
                               const CancellationScope& scope) {
    beast::tcp_stream& lowest = connection.stream.lowest();
    const CancelRegistration registration = scope.on_cancel([&lowest] { lowest.close(); });
    // Writing (an upload may be large) is bounded by the exchange's deadline only.
    lowest.expires_at(deadlines.exchange);
    // Bytes left from an earlier answer on this connection are dropped so they are not parsed as
    // the start of this one.
    connection.buffer.consume(connection.buffer.size());

    error_code error;
    co_await http::async_write(connection.stream, message,
                               asio::redirect_error(asio::use_awaitable, error));
    if (error) {
        co_return ExchangeOutcome{.error = error, .step = "write"};
    }
    lowest.expires_at(earlier(Clock::now() + deadlines.header_wait, deadlines.exchange));
    // A fresh parser per exchange; a body over max_body_bytes fails the read with Beast's body
    // limit error, a TransportError whose timed_out is false.
    http::response_parser<http::string_body> parser;
    parser.header_limit(kMaxHeaderBytes);
    parser.body_limit(max_body_bytes);
    // The answer to a HEAD announces a length but carries no body.
    parser.skip(message.method() == http::verb::head);
    co_await http::async_read_header(connection.stream, connection.buffer, parser,
                                     asio::redirect_error(asio::use_awaitable, error));
    // The body in pieces: each must follow the last within the idle time-out, and all of it
    // must arrive before the exchange's deadline.
    while (!error && !parser.is_done()) {
        lowest.expires_at(earlier(Clock::now() + deadlines.idle, deadlines.exchange));
        co_await http::async_read_some(connection.stream, connection.buffer, parser,
                                       asio::redirect_error(asio::use_awaitable, error));
    }
    // got_some tells whether the parser took any bytes; a reused connection that failed before any
    // is the case send_on retries.
    if (error) {
        co_return ExchangeOutcome{
            .error = error, .step = "read", .answer_started = parser.got_some()};
    }
    // The timer must not fire while the connection waits in the pool.
    lowest.expires_never();
    auto& answer = parser.get();
    HttpResponse response{.status = static_cast<int>(answer.result_int())};
    for (const auto& field : answer) {
        response.headers.push_back(HttpHeader{.name = std::string(field.name_string()),
                                              .value = std::string(field.value())});
    }
    response.body = std::move(answer.body());
    // Kept alive only when the server allows it and the body's end was known without the
    // connection closing.
    co_return ExchangeOutcome{.response = std::move(response),
                              .answer_started = true,
                              .keep_alive = answer.keep_alive() && !parser.need_eof()};
}

// Takes the state by value so it lives as long as the coroutine. The exchange deadline is fixed
// once here, so connecting and a retry both count against it; the message is built once and reused
// on a retry.
Task<HttpResult> send_on(std::shared_ptr<State> state, HttpRequest request,
                         CancellationScope scope) {
    if (scope.cancelled()) {
        co_return HttpCancelled{};
    }
    const auto url = parse_url(request.url);
    if (!url) {
        co_return TransportError{.message = "invalid address"};
    }
    const HttpClientOptions& limits = state->limits;
    // A request's own timeout replaces exchange_timeout; e.g. 5 s makes the connect deadline the
    // earlier 5 s instead of 15 s.
    const Deadline exchange_deadline =
        Clock::now() + request.timeout.value_or(limits.exchange_timeout);
    const auto message = make_message(request, *url);
    if (!message) {
        co_return TransportError{.message = "invalid request header"};
    }
    const std::string origin = url->origin();

    ConnectionPtr connection = take_idle(*state, origin);
    bool reused = connection != nullptr;
    // Runs at most twice: a retry clears reused, so a second failure returns the error.
    for (;;) {
        if (!connection) {
            const Deadline connect_deadline =
                earlier(Clock::now() + limits.connect_timeout, exchange_deadline);
            auto connected = co_await connect(*state, *url, connect_deadline, scope);
            if (auto* error = std::get_if<TransportError>(&connected)) {
                co_return std::move(*error);
            }
            if (std::holds_alternative<HttpCancelled>(connected)) {
                co_return HttpCancelled{};
            }
            connection = std::move(std::get<ConnectionPtr>(connected));
        }
        const ExchangeDeadlines deadlines{.exchange = exchange_deadline,
                                          .header_wait = limits.header_timeout,
                                          .idle = limits.idle_timeout};
        ExchangeOutcome outcome =
            co_await exchange(*connection, *message, deadlines, limits.max_body_bytes, scope);
        // Checked before the error, so a failure caused by the cancel's close is reported as
        // HttpCancelled.
        if (scope.cancelled()) {
            co_return HttpCancelled{};
        }
        if (outcome.error) {
            // A kept-alive connection the server closed while it was idle: it never saw the
            // request, so it goes out again on a new connection.
            if (reused && !outcome.answer_started && outcome.error != beast::error::timeout) {
                connection.reset();
                reused = false;
                continue;
            }
            co_return failure(outcome.step, outcome.error);
        }
        if (outcome.keep_alive) {
            keep_idle(*state, origin, std::move(connection));
        }
        co_return std::move(*outcome.response);
    }
}

}  // namespace

HttpClient::HttpClient(asio::io_context::executor_type executor, HttpClientOptions options)
    : HttpClient(executor, nullptr, std::move(options)) {}

HttpClient::HttpClient(asio::io_context::executor_type executor,
                       std::shared_ptr<TlsContextSource> tls, HttpClientOptions options)
    : state_(std::make_shared<detail::HttpClientState>(executor, options, std::move(tls))) {}

HttpClient::~HttpClient() = default;

Task<HttpResult> HttpClient::send(HttpRequest request, const CancellationScope& scope) {
    // The coroutine shares the state, so a call still running when the client goes away ends
    // normally.
    return send_on(state_, std::move(request), scope);
}

const std::shared_ptr<TlsContextSource>& HttpClient::tls() const {
    return state_->tls;
}

std::size_t HttpClient::idle_connections() const {
    return state_->idle_count;
}

}  // namespace corvexa::net
