// The server's TLS identity: the certificate chain and key loaded into a TLS context.
#pragma once

#include <memory>

#include "devserver/options.h"

namespace boost::asio::ssl {
class context;
}  // namespace boost::asio::ssl

namespace corvexa::devserver {

struct TlsContext;
using TlsContextPtr = std::shared_ptr<TlsContext>;

// Loads the certificate chain and key; throws when they cannot be used.
[[nodiscard]] TlsContextPtr load_tls_context(const TlsFiles& files);

// The context that TLS connections are accepted with.
[[nodiscard]] boost::asio::ssl::context& ssl_context(TlsContext& tls);

}  // namespace corvexa::devserver
