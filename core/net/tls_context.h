// The one TLS client context of the core, shared by the HTTP client and every channel connector:
// the system's roots (plus an extra CA for tests), the peer's certificate and host name verified,
// TLS 1.2 or newer.
//
// Loading the system's certificate bundle takes tens of milliseconds and megabytes, and most
// starts never open a TLS connection before the first screen shows; so the context is made on
// first use, on a worker thread, and every later connection reuses it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/task.h"

namespace boost::asio::ssl {
class context;
}  // namespace boost::asio::ssl

namespace corvexa::net {

namespace detail {
struct TlsContextState;
}  // namespace detail

using TlsContextPtr = std::shared_ptr<asio::ssl::context>;

class TlsContextSource {
  public:
    // `worker`: where the context is made (the core's thread pool); none: on the awaiting
    // coroutine's own executor (tests and tools).
    explicit TlsContextSource(std::string extra_trusted_ca_pem = {},
                              std::optional<asio::any_io_executor> worker = std::nullopt);
    TlsContextSource(const TlsContextSource&) = delete;
    TlsContextSource& operator=(const TlsContextSource&) = delete;
    TlsContextSource(TlsContextSource&&) = delete;
    TlsContextSource& operator=(TlsContextSource&&) = delete;
    ~TlsContextSource();

    // Awaited on the event loop. The same context for every caller; callers that arrive while it
    // is being made wait for it. Throws (boost::system::system_error) when it cannot be set up (a
    // bad extra CA); the next call tries again.
    Task<TlsContextPtr> get();

    // Whether the context has been made (tests).
    [[nodiscard]] bool ready() const;

  private:
    std::shared_ptr<detail::TlsContextState> state_;
};

}  // namespace corvexa::net
