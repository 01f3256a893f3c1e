// TLS connections of the server, kept in their own translation unit (server_tls.cpp) so that
// the plain and the TLS instantiations of the transport are compiled separately.
#pragma once

// clang-format off
#include <utility>  // before Asio: 1.18's awaitable.hpp uses std::exchange without it
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
// clang-format on

#include <memory>

#include "devserver/options.h"

namespace corvexa::devserver {

class Dispatcher;

struct TlsContext;
using TlsContextPtr = std::shared_ptr<TlsContext>;

// Loads the certificate chain and key; throws when they cannot be used.
[[nodiscard]] TlsContextPtr load_tls_context(const TlsFiles& files);

// Runs the TLS handshake, then serves the connection like a plain one.
boost::asio::awaitable<void> serve_tls(Dispatcher& dispatcher, boost::asio::ip::tcp::socket socket,
                                       TlsContext& context, bool from_loopback);

}  // namespace corvexa::devserver
