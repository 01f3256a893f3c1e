/*
 * Runs the HTTP/WebSocket listener on one io_context. The constructor loads the optional TLS
 * context and binds the loopback acceptor. run() spawns accept_loop and blocks in io.run(), and
 * each accepted socket becomes its own serve_connection coroutine; a null TLS pointer means plain
 * TCP.
 */
#include "devserver/server.h"

// clang-format off
#include <utility>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
// clang-format on

#include <csignal>

#include "devserver/server_tls.h"
#include "devserver/transport_session.h"

namespace corvexa::devserver {

using namespace transport;  // NOLINT(google-build-using-namespace): its one user

struct Server::Impl {
    Impl(Dispatcher& dispatcher, std::uint16_t port, const std::optional<TlsFiles>& tls)
        : dispatcher(dispatcher),
          tls_context(tls ? load_tls_context(*tls) : nullptr),
          acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), port)) {}

    // Accepts until the acceptor's operations are aborted; any other accept error skips that
    // attempt and keeps listening. Each connection is spawned detached, and an exception escaping
    // it is logged by the completion handler instead of stopping io.run().
    asio::awaitable<void> accept_loop() {
        while (true) {
            beast::error_code error;
            auto socket =
                co_await acceptor.async_accept(asio::redirect_error(use_awaitable, error));
            if (error == asio::error::operation_aborted) {
                co_return;
            }
            if (error) {
                continue;
            }
            beast::error_code ignored;
            const bool loopback = socket.remote_endpoint(ignored).address().is_loopback();
            socket.set_option(tcp::no_delay(true), ignored);
            const auto log = [](const std::exception_ptr& failure) {
                log_failure("connection", failure);
            };
            asio::co_spawn(
                io,
                serve_connection(dispatcher, std::move(socket),
                                 tls_context ? &ssl_context(*tls_context) : nullptr, loopback),
                log);
        }
    }

    Dispatcher& dispatcher;
    TlsContextPtr tls_context;  // outlives the streams that use it
    // Declared after tls_context so it is destroyed first, taking pending connection coroutines
    // with it before the context they point to; the hint of 1 matches the single thread that calls
    // run().
    asio::io_context io{1};
    tcp::acceptor acceptor;
};

Server::Server(Dispatcher& dispatcher, std::uint16_t port, const std::optional<TlsFiles>& tls)
    : impl_(std::make_unique<Impl>(dispatcher, port, tls)) {}

Server::~Server() = default;

// With port 0 the system picks a free port; this reports the one actually bound.
std::uint16_t Server::port() const {
    return impl_->acceptor.local_endpoint().port();
}

void Server::run(bool stop_on_signals) {
    std::optional<asio::signal_set> signals;
    if (stop_on_signals) {
        signals.emplace(impl_->io, SIGINT, SIGTERM);
        signals->async_wait([this](const beast::error_code& error, int /*signal*/) {
            if (!error) {
                stop();
            }
        });
    }
    asio::co_spawn(impl_->io, impl_->accept_loop(),
                   [](const std::exception_ptr& failure) { log_failure("listener", failure); });
    impl_->io.run();
}

void Server::stop() {
    impl_->io.stop();
}

}  // namespace corvexa::devserver
