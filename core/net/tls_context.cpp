/*
 * Makes one TLS client context on first demand and hands the same shared pointer to every awaiting
 * coroutine. TlsContextSource holds all its data in a shared TlsContextState. In get(), the first
 * caller marks the state as making, runs make_context_job on the worker executor (or on its own
 * executor when there is none), and stores the result. Callers that arrive meanwhile wait on a
 * timer that never expires, and the maker cancels it to wake them. A failure is rethrown only to
 * the maker; woken callers loop, and the first to run tries again.
 */
#include "base/asio.h"
// clang-format off
#include <boost/asio/ssl.hpp>
// clang-format on

#include "net/tls_context.h"

#include <exception>
#include <utility>

namespace corvexa::net {

namespace ssl = asio::ssl;

namespace detail {

struct TlsContextState {
    std::string extra_trusted_ca_pem;
    std::optional<asio::any_io_executor> worker;
    TlsContextPtr context;
    bool making = false;
    // Callers that wait for the context being made; cancelled (woken) once it is there or failed.
    std::optional<asio::steady_timer> made;
};

}  // namespace detail

namespace {

// Only TLS 1.2 and newer remain once SSLv2, SSLv3, TLS 1.0 and TLS 1.1 are switched off. The
// throwing overload of add_certificate_authority raises on a PEM it cannot load, and get() passes
// that failure on to its caller.
TlsContextPtr make_context(const std::string& extra_trusted_ca_pem) {
    auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                         ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                         ssl::context::no_tlsv1_1);
    context->set_default_verify_paths();
    context->set_verify_mode(ssl::verify_peer);
    if (!extra_trusted_ca_pem.empty()) {
        context->add_certificate_authority(asio::buffer(extra_trusted_ca_pem));
    }
    return context;
}

// A named coroutine taking its input by value (see run_on_pool in base/thread_pool.h).
Task<TlsContextPtr> make_context_job(std::string extra_trusted_ca_pem) {
    co_return make_context(extra_trusted_ca_pem);
}

}  // namespace

TlsContextSource::TlsContextSource(std::string extra_trusted_ca_pem,
                                   std::optional<asio::any_io_executor> worker)
    : state_(std::make_shared<detail::TlsContextState>()) {
    state_->extra_trusted_ca_pem = std::move(extra_trusted_ca_pem);
    state_->worker = std::move(worker);
}

TlsContextSource::~TlsContextSource() = default;

bool TlsContextSource::ready() const {
    return state_->context != nullptr;
}

Task<TlsContextPtr> TlsContextSource::get() {
    // The local copy keeps the state alive across every suspension below, even if the source is
    // destroyed while a caller waits.
    const std::shared_ptr<detail::TlsContextState> state = state_;
    while (!state->context) {
        if (state->making) {
            boost::system::error_code woken;
            // The wait ends only through cancel(), which reports operation_aborted, so the error
            // is taken as the wake signal and dropped.
            co_await state->made->async_wait(asio::redirect_error(asio::use_awaitable, woken));
            continue;
        }
        const auto here = co_await asio::this_coro::executor;
        if (!state->made) {
            // Made once, with a time_point::max() expiry, so that async_wait returns only when a
            // maker cancels it.
            state->made.emplace(here, asio::steady_timer::time_point::max());
        }
        state->making = true;
        std::exception_ptr failure;
        try {
            // Named: g++ 12 destroys a temporary made inside a co_await expression twice.
            auto making =
                asio::co_spawn(state->worker.value_or(here),
                               make_context_job(state->extra_trusted_ca_pem), asio::use_awaitable);
            state->context = co_await std::move(making);
        } catch (...) {
            failure = std::current_exception();
        }
        // making is cleared before the waiters are woken, so a woken caller that finds no context
        // starts the next attempt instead of waiting again.
        state->making = false;
        state->made->cancel();
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    co_return state->context;
}

}  // namespace corvexa::net
