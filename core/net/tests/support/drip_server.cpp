/*
 * Implements DripServer. One thread runs an io_context whose accept loop spawns a `drip` coroutine
 * for each connection. State holds everything the coroutines touch. The constructor queues the
 * accept loop before starting the thread, and the destructor stops the context and joins the
 * thread before State is freed. The accepted counter is atomic because tests read it from their
 * own thread.
 */
#include "base/asio.h"

#include "drip_server.h"

#include <array>
#include <atomic>
#include <thread>
#include <utility>

namespace corvexa::net::testing {

using tcp = asio::ip::tcp;
using boost::system::error_code;

struct DripServer::State {
    State(std::string answer_in, std::chrono::milliseconds interval_in)
        : answer(std::move(answer_in)), interval(interval_in) {}

    std::string answer;
    std::chrono::milliseconds interval;
    asio::io_context context;
    // Bound to loopback port 0 during construction, so port() has the chosen port as soon as the
    // object exists.
    tcp::acceptor acceptor{context, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    std::atomic<std::size_t> accepted{0};
    std::thread thread;
};

namespace {

Task<> drip(DripServer::State& state, tcp::socket socket) {
    error_code error;
    std::array<char, 4096> request{};
    // Waits only for the first bytes of a request; their content is never parsed. If this read
    // fails, the loop below returns before sending any byte.
    co_await socket.async_read_some(asio::buffer(request),
                                    asio::redirect_error(asio::use_awaitable, error));
    asio::steady_timer timer(socket.get_executor());
    // Each byte is a wait of `interval` followed by a one-byte write. For example, "HTTP/1.1 200"
    // (12 bytes) at 100 ms takes about 1.2 s. An empty answer goes straight to the silent read
    // loop.
    for (const char byte : state.answer) {
        if (error) {
            co_return;
        }
        timer.expires_after(state.interval);
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
        co_await asio::async_write(socket, asio::buffer(&byte, 1),
                                   asio::redirect_error(asio::use_awaitable, error));
    }
    // Silent from now on; reading tells when the client gives up.
    while (!error) {
        // Ends only when a read fails, for example when the client closes the connection.
        co_await socket.async_read_some(asio::buffer(request),
                                        asio::redirect_error(asio::use_awaitable, error));
    }
}

Task<> accept_all(DripServer::State& state) {
    for (;;) {
        error_code error;
        tcp::socket socket =
            co_await state.acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
        // Any accept error ends accepting for the rest of the server's life.
        if (error) {
            co_return;
        }
        ++state.accepted;
        asio::co_spawn(state.context, drip(state, std::move(socket)), asio::detached);
    }
}

}  // namespace

DripServer::DripServer(std::string answer, std::chrono::milliseconds interval)
    : state_(std::make_unique<State>(std::move(answer), interval)) {
    asio::co_spawn(state_->context, accept_all(*state_), asio::detached);
    state_->thread = std::thread([state = state_.get()] { state->context.run(); });
}

DripServer::~DripServer() {
    // After stop, run() returns on the server thread without finishing the suspended coroutines.
    // The join makes sure the thread is done before unique_ptr frees State.
    state_->context.stop();
    state_->thread.join();
}

std::uint16_t DripServer::port() const {
    return state_->acceptor.local_endpoint().port();
}

std::string DripServer::address() const {
    return "http://127.0.0.1:" + std::to_string(port());
}

std::size_t DripServer::connections_accepted() const {
    return state_->accepted.load();
}

}  // namespace corvexa::net::testing
