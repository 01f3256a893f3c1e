#include "devserver/server_tls.h"

// clang-format off
#include <utility>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
// clang-format on

#include "devserver/transport_session.h"

namespace corvexa::devserver {

using namespace transport;  // NOLINT(google-build-using-namespace): this file is its instance
namespace ssl = asio::ssl;

struct TlsContext {
    ssl::context context{ssl::context::tls_server};
};

TlsContextPtr load_tls_context(const TlsFiles& files) {
    auto tls = std::make_shared<TlsContext>();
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

asio::awaitable<void> serve_tls(Dispatcher& dispatcher, tcp::socket socket, TlsContext& context,
                                bool from_loopback) {
    constexpr auto kHandshakeTimeout = std::chrono::seconds(30);
    beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), context.context);
    beast::get_lowest_layer(stream).expires_after(kHandshakeTimeout);
    beast::error_code error;
    co_await stream.async_handshake(ssl::stream_base::server,
                                    asio::redirect_error(use_awaitable, error));
    if (!error) {
        co_await serve_http(dispatcher, std::move(stream), from_loopback);
    }
}

}  // namespace corvexa::devserver
