/*
 * Builds the server's TLS context from the certificate chain and private key files, wrapped in a
 * struct so headers can hold it through a forward-declared shared pointer.
 */
#include "devserver/server_tls.h"

// clang-format off
#include <utility>
#include <boost/asio/ssl/context.hpp>
#include <boost/system/system_error.hpp>
// clang-format on

#include <stdexcept>
#include <string>

namespace corvexa::devserver {

namespace ssl = boost::asio::ssl;

struct TlsContext {
    ssl::context context{ssl::context::tls_server};
};

TlsContextPtr load_tls_context(const TlsFiles& files) {
    auto tls = std::make_shared<TlsContext>();
    // Refuses SSLv2, SSLv3, TLS 1.0 and TLS 1.1, leaving TLS 1.2 and later.
    tls->context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                             ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                             ssl::context::no_tlsv1_1);
    try {
        tls->context.use_certificate_chain_file(files.certificate.string());
        tls->context.use_private_key_file(files.private_key.string(), ssl::context::pem);
    } catch (const boost::system::system_error& error) {
        throw std::runtime_error("cannot use the TLS certificate " + files.certificate.string() +
                                 " and key " + files.private_key.string() + ": " + error.what());
    }
    return tls;
}

ssl::context& ssl_context(TlsContext& tls) {
    return tls.context;
}

}  // namespace corvexa::devserver
