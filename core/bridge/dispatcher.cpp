/*
 * Runs one connection's JSON-RPC requests. receive parses a text, answers rejections, handles
 * $/cancelRequest itself, finds the handler, records a RunningCall under a new serial and spawns
 * run_call detached on the executor. The Dispatcher and every run_call share a DispatcherState
 * through shared_ptr, so calls that finish after the Dispatcher is gone still have valid state.
 * Once the closed flag is set, nothing more is sent. close cancels the connection scope, and every
 * call's scope is a child of it.
 */
#include "bridge/dispatcher.h"

#include <cstdint>
#include <exception>
#include <map>
#include <utility>
#include <variant>
#include <vector>

#include "base/asio.h"
#include "base/event_loop.h"
#include "base/log.h"
#include "bridge/json_rpc.h"

namespace corvexa::bridge {
namespace {

using nlohmann::json;

// Rethrows to get a text for the log; a thrown value that is not a std::exception gets fixed
// wording.
std::string describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

namespace detail {

// Several running calls may share an id_key when the UI reuses an id, and a cancel request cancels
// all of them.
struct RunningCall {
    std::optional<std::string> id_key;  // empty for a notification
    CancellationScope scope;
};

struct DispatcherState {
    DispatcherState(asio::io_context::executor_type executor_, SendText send_,
                    CancellationScope scope_)
        : executor(executor_), send(std::move(send_)), scope(std::move(scope_)) {}

    asio::io_context::executor_type executor;
    SendText send;
    CancellationScope scope;
    bool closed = false;
    // Serials start at 1 and each call gets a new one, so calls with the same id, or notifications
    // with none, never collide in `calls`.
    std::uint64_t next_serial = 1;
    std::map<std::uint64_t, RunningCall> calls;

    // Sends nothing once closed, so handlers that finish after close stay silent.
    void answer(std::string text) const {
        if (!closed) {
            send(std::move(text));
        }
    }

    // Ids are compared through id_key, so 7 and "7" do not match. The matching scopes are copied
    // first, so the scan over `calls` is finished before any cancellation starts.
    void cancel_calls_with_id(const json& id) {
        const std::string key = id_key(id);
        std::vector<CancellationScope> to_cancel;
        for (const auto& [serial, call] : calls) {
            if (call.id_key == key) {
                to_cancel.push_back(call.scope);
            }
        }
        for (auto& scope : to_cancel) {
            scope.cancel();
        }
    }
};

}  // namespace detail

namespace {

Task<> run_call(std::shared_ptr<detail::DispatcherState> state, std::uint64_t serial,
                Request request, MethodHandler handler, CancellationScope scope);

}  // namespace

// The connection scope is a child of `parent`, so cancelling `parent` reaches every call of this
// connection.
Dispatcher::Dispatcher(asio::io_context::executor_type executor, const MethodRegistry& registry,
                       SendText send, const CancellationScope& parent)
    : registry_(registry),
      state_(std::make_shared<detail::DispatcherState>(executor, std::move(send), parent.child())) {
}

Dispatcher::~Dispatcher() {
    close();
}

void Dispatcher::receive(std::string_view text) {
    // The transport may drop this dispatcher from inside `send`; the state outlives that.
    const std::shared_ptr<detail::DispatcherState> state = state_;
    // After close, incoming texts are ignored entirely: nothing runs and nothing is answered.
    if (state->closed) {
        return;
    }
    auto message = read_request(text);
    if (const auto* rejection = std::get_if<Rejection>(&message)) {
        if (!rejection->notification) {
            state->answer(rejection_response(*rejection));
        }
        return;
    }
    auto& request = std::get<Request>(message);
    // Cancellation is handled here and never reaches the registry. An unknown id simply cancels
    // nothing, and a cancel sent with an id of its own is answered with a null result.
    if (request.method == cancel_method) {
        if (const auto id = request.params.find("id");
            request.params.is_object() && id != request.params.end()) {
            state->cancel_calls_with_id(*id);
        }
        if (request.id) {
            state->answer(result_response(*request.id, nullptr));
        }
        return;
    }
    const MethodHandler* handler = registry_.find(request.method);
    if (handler == nullptr) {
        if (request.id) {
            state->answer(error_response(*request.id, error_code::method_not_found,
                                         "method not found", {{"method", request.method}}));
        }
        return;
    }
    // The call is recorded before it is spawned, so calls_in_flight counts it and a cancel that
    // arrives next finds its scope.
    const std::uint64_t serial = state->next_serial++;
    CancellationScope scope = state->scope.child();
    state->calls.emplace(
        serial, detail::RunningCall{
                    .id_key = request.id ? std::optional(id_key(*request.id)) : std::nullopt,
                    .scope = scope});
    // run_call takes the handler by value, so the coroutine holds its own copy of the registry's
    // function.
    spawn_detached(state->executor,
                   run_call(state, serial, std::move(request), *handler, std::move(scope)));
}

// Repeated calls do nothing. Entries stay in `calls` until each run_call ends; only their scopes
// are cancelled here.
void Dispatcher::close() {
    if (state_->closed) {
        return;
    }
    state_->closed = true;
    state_->scope.cancel();
}

// Counts calls spawned and not yet finished, notifications included.
std::size_t Dispatcher::calls_in_flight() const {
    return state_->calls.size();
}

namespace {

// A cancelled scope decides the answer: a handler that returns a value or throws after
// cancellation still answers no_result. An exception is always logged. For a notification no
// response text is built.
Task<> run_call(std::shared_ptr<detail::DispatcherState> state, std::uint64_t serial,
                Request request, MethodHandler handler, CancellationScope scope) {
    std::string response;
    try {
        const Result<json> outcome = co_await handler(std::move(request.params), scope);
        if (request.id) {
            response = scope.cancelled() ? no_result_response(*request.id)
                                         : outcome_response(*request.id, outcome);
        }
    } catch (...) {
        log_error("bridge method failed",
                  request.method + ": " + describe(std::current_exception()));
        if (request.id) {
            response = scope.cancelled() ? no_result_response(*request.id)
                                         : error_response(*request.id, error_code::internal_error,
                                                          "internal error");
        }
    }
    // The entry is removed before the answer, so calls_in_flight no longer counts the call by the
    // time its response is sent.
    state->calls.erase(serial);
    if (request.id) {
        state->answer(std::move(response));
    }
}

}  // namespace

}  // namespace corvexa::bridge
