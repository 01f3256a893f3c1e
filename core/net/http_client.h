// The core's HTTP/1.1 client: a request in, a response (or why there is none) out.
//
// - http:// goes over TCP, https:// over TLS that always verifies the peer against the system's
//   roots and the host name (SNI and RFC 2818/6125 name checks); an extra trusted CA is for tests.
//   The TLS context is the shared, lazily made one of tls_context.h.
// - "localhost" and "*.localhost" reach 127.0.0.1 without DNS.
// - Connections are kept alive and reused per origin (scheme, host, port). When a reused one
//   turns out to have been closed by the server before any answer arrived, the request goes out
//   once more on a new connection.
// - Cancelling the scope closes the connection; the call ends with HttpCancelled.
// - Redirects are not followed (a 3xx is an answer like any other).
// - Time-outs and the body size limit are HttpClientOptions; an exceeded one is a TransportError
//   (timed_out set for the time-outs).
//
// Used on the event loop only; every Beast and OpenSSL template lives in http_client.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/asio.h"
#include "base/cancellation.h"
#include "net/http_types.h"
#include "net/tls_context.h"

namespace corvexa::net {

namespace detail {
struct HttpClientState;
}  // namespace detail

// Servers are not trusted to answer, nor to answer at a reasonable pace: every exchange is bounded
// in time and size. A request's own `timeout` bounds the whole exchange on top of these.
struct HttpClientOptions {
    // Tests only: a PEM certificate trusted in addition to the system's roots.
    std::string extra_trusted_ca_pem;
    // Idle connections kept per origin, and for all origins together; older ones are closed first.
    std::size_t max_idle_connections_per_origin = 4;
    std::size_t max_idle_connections = 32;
    // Name resolution, TCP connection and TLS handshake together.
    std::chrono::milliseconds connect_timeout{15'000};
    // From the request going out to the end of the answer's header (a server that never answers,
    // or sends its header a byte at a time).
    std::chrono::milliseconds header_timeout{30'000};
    // The longest silence while the body arrives.
    std::chrono::milliseconds idle_timeout{30'000};
    // The whole exchange when the request sets no time-out of its own (a body sent a byte at a
    // time never falls silent).
    std::chrono::milliseconds exchange_timeout{120'000};
    // Larger bodies fail the request.
    std::uint64_t max_body_bytes = 64ULL * 1024 * 1024;
};

class HttpClient {
  public:
    // With a TLS context of its own, made on first use from `options.extra_trusted_ca_pem`.
    explicit HttpClient(asio::io_context::executor_type executor, HttpClientOptions options = {});
    // With the core's shared TLS context (`options.extra_trusted_ca_pem` is not used then).
    HttpClient(asio::io_context::executor_type executor, std::shared_ptr<TlsContextSource> tls,
               HttpClientOptions options = {});
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;
    HttpClient(HttpClient&&) = delete;
    HttpClient& operator=(HttpClient&&) = delete;
    ~HttpClient();

    // Awaited on the client's executor. Calls may run at the same time; each uses its own
    // connection.
    Task<HttpResult> send(HttpRequest request, const CancellationScope& scope);

    // The TLS context its https:// connections use, for the channels to share.
    [[nodiscard]] const std::shared_ptr<TlsContextSource>& tls() const;

    // Idle connections in the pool, all origins together.
    [[nodiscard]] std::size_t idle_connections() const;

  private:
    std::shared_ptr<detail::HttpClientState> state_;
};

}  // namespace corvexa::net
