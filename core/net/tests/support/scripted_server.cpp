/*
 * Implements ScriptedServer. One thread runs an io_context. accept_connections spawns
 * serve_connection for each socket, which does a TLS handshake when the server has an identity and
 * then hands the stream to serve_requests. That coroutine reads HTTP requests one after another,
 * records each request and its path's in-flight count under the mutex, asks the script for the
 * answer, waits if told to, and writes the response. Tests read the recorded requests and counters
 * from their own thread through the same mutex.
 */
#include "base/asio.h"
// clang-format off
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
// clang-format on

#include "net/plain_or_tls_stream.h"

#include "scripted_server.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <thread>

namespace corvexa::net::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

std::string ScriptedRequest::path() const {
    // With no '?', find returns npos and substr keeps the whole target. For example, "/a/?x=1"
    // gives "/a/".
    return target.substr(0, target.find('?'));
}

std::string ScriptedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // std::equal with two ranges also requires equal lengths. So "authorization" matches
        // "Authorization", but "Auth" does not.
        if (std::equal(key.begin(), key.end(), name.begin(), name.end(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return value;
        }
    }
    return {};
}

std::string ScriptedRequest::bearer() const {
    const std::string value = header("Authorization");
    constexpr std::string_view kPrefix = "Bearer ";
    // The prefix check is case-sensitive: "Bearer abc" gives "abc", while "bearer abc" gives "".
    return value.starts_with(kPrefix) ? value.substr(kPrefix.size()) : std::string();
}

// Destroyed in reverse order: the io_context last, so the connections it still holds go
// while nothing else they use is left.
struct ScriptedServer::State {
    explicit State(Script script_) : script(std::move(script_)) {}

    asio::io_context context;
    std::optional<ssl::context> tls;
    tcp::acceptor acceptor{context};
    std::uint16_t port = 0;
    Script script;
    mutable std::mutex mutex;
    std::vector<ScriptedRequest> requests;
    std::size_t connections = 0;
    // For each path: how many requests are in flight now, and the most ever seen at once. Entries
    // are never removed.
    std::map<std::string, std::pair<std::size_t, std::size_t>, std::less<>> in_flight;  // now, max
    std::thread thread;
};

namespace {

using State = ScriptedServer::State*;

ScriptedRequest seen_request(const http::request<http::string_body>& request) {
    ScriptedRequest seen{.method = std::string(request.method_string()),
                         .target = std::string(request.target()),
                         .body = request.body()};
    for (const auto& field : request) {
        seen.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    return seen;
}

Task<> serve_requests(State state, PlainOrTlsStream& stream) {
    // The buffer lives across loop turns, so bytes of a following request that arrive together
    // with the current one are kept for the next read.
    beast::flat_buffer buffer;
    for (;;) {
        http::request<http::string_body> request;
        error_code error;
        co_await http::async_read(stream, buffer, request,
                                  asio::redirect_error(asio::use_awaitable, error));
        if (error) {
            co_return;
        }
        ScriptedRequest seen = seen_request(request);
        const std::string path = seen.path();
        ScriptedResponse answer;
        {
            // The request is recorded and counted before the script runs. For example, two delayed
            // requests to the same path on separate connections take `now` to 1 and then 2, so
            // `most` becomes 2.
            const std::scoped_lock lock(state->mutex);
            state->requests.push_back(seen);
            auto& [now, most] = state->in_flight[path];
            most = std::max(most, ++now);
            answer = state->script(seen);
        }
        // The coroutine waits on a timer on the server's context, so other connections keep being
        // served meanwhile. never_answer waits an hour, which in practice lasts until the server
        // stops.
        if (answer.never_answer || answer.delay.count() > 0) {
            asio::steady_timer timer(state->context);
            timer.expires_after(answer.never_answer ? std::chrono::hours(1) : answer.delay);
            co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
        }
        // The response uses the request's HTTP version, and the script's headers are set after the
        // content type, so a script can override it.
        http::response<http::string_body> response(static_cast<http::status>(answer.status),
                                                   request.version());
        response.set(http::field::content_type, answer.content_type);
        for (const auto& [name, value] : answer.headers) {
            response.set(name, value);
        }
        // A 1xx, 204 or 304 answer has no body.
        if (answer.status >= 200 && answer.status != 204 && answer.status != 304) {
            response.body() = answer.body;
        }
        // Mirrors the request's keep-alive, so the response's Connection header matches what the
        // loop below does.
        response.keep_alive(request.keep_alive());
        response.prepare_payload();
        co_await http::async_write(stream, response,
                                   asio::redirect_error(asio::use_awaitable, error));
        {
            const std::scoped_lock lock(state->mutex);
            // Decremented whether or not the write succeeded, so `now` returns to its earlier
            // value; `most` keeps its peak.
            --state->in_flight[path].first;
        }
        // With close_after, the coroutine ends here and serve_connection closes the socket, with
        // no "Connection: close" header having been sent.
        if (error || !request.keep_alive() || answer.close_after) {
            co_return;
        }
    }
}

// Plain and TLS connections share one stream type, so the HTTP templates are compiled once.
Task<> serve_connection(State state, tcp::socket socket) {
    // The stream is TLS only when the server was built with a TlsIdentity.
    PlainOrTlsStream stream(std::move(socket), state->tls ? &*state->tls : nullptr);
    error_code error;
    if (stream.is_tls()) {
        co_await stream.tls().async_handshake(ssl::stream_base::server,
                                              asio::redirect_error(asio::use_awaitable, error));
    }
    if (!error) {
        co_await serve_requests(state, stream);
    }
    // The socket is closed whether the handshake failed or the request loop ended.
    stream.lowest().close();
}

Task<> accept_connections(State state) {
    for (;;) {
        error_code error;
        tcp::socket socket =
            co_await state->acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
        if (error) {
            co_return;
        }
        {
            const std::scoped_lock lock(state->mutex);
            // Counted before any handshake, so sockets that fail TLS are counted too.
            ++state->connections;
        }
        asio::co_spawn(state->context, serve_connection(state, std::move(socket)), asio::detached);
    }
}

}  // namespace

ScriptedServer::ScriptedServer(Script script, std::optional<TlsIdentity> tls)
    : state_(std::make_unique<State>(std::move(script))) {
    if (tls) {
        auto& context = state_->tls.emplace(ssl::context::tls_server);
        context.use_certificate_chain(asio::buffer(tls->certificate_pem));
        context.use_private_key(asio::buffer(tls->private_key_pem), ssl::context::pem);
    }
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
    state_->acceptor.open(endpoint.protocol());
    state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    state_->acceptor.bind(endpoint);
    state_->acceptor.listen();
    // Stored once here, so port() never touches the acceptor from another thread.
    state_->port = state_->acceptor.local_endpoint().port();
    // The accept loop is queued before the thread starts, so run() has work and does not return at
    // once.
    asio::co_spawn(state_->context, accept_connections(state_.get()), asio::detached);
    state_->thread = std::thread([state = state_.get()] { state->context.run(); });
}

ScriptedServer::~ScriptedServer() {
    // Stops the context and joins the thread; the unique_ptr then destroys State, and with it the
    // connections the context still holds.
    state_->context.stop();
    state_->thread.join();
}

std::uint16_t ScriptedServer::port() const {
    return state_->port;
}

std::string ScriptedServer::address(std::string_view host) const {
    return std::string(state_->tls ? "https://" : "http://")
        .append(host)
        .append(":")
        .append(std::to_string(port()));
}

std::vector<ScriptedRequest> ScriptedServer::requests() const {
    const std::scoped_lock lock(state_->mutex);
    return state_->requests;
}

std::size_t ScriptedServer::count(std::string_view path) const {
    const std::scoped_lock lock(state_->mutex);
    return static_cast<std::size_t>(
        std::count_if(state_->requests.begin(), state_->requests.end(),
                      [path](const ScriptedRequest& request) { return request.path() == path; }));
}

std::size_t ScriptedServer::connections_accepted() const {
    const std::scoped_lock lock(state_->mutex);
    return state_->connections;
}

std::size_t ScriptedServer::max_in_flight(std::string_view path) const {
    const std::scoped_lock lock(state_->mutex);
    const auto found = state_->in_flight.find(path);
    // A path that was never requested gives 0.
    return found == state_->in_flight.end() ? 0 : found->second.second;
}

}  // namespace corvexa::net::testing
