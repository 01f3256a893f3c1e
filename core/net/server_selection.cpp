/*
 * Picks the base URL for API calls. A stored custom backend wins outright; next comes a remembered
 * server that suits the build; otherwise the primary and then the secondary built-in servers are
 * health-checked. Each check goes through send_with_time_limit, which races the request against a
 * detached timer coroutine on the context's sleeper. The first server answering 200 is written to
 * the ApiServer record, so later resolutions skip the checks until forget_server clears it.
 */
#include "net/server_selection.h"

#include <array>
#include <memory>
#include <utility>
#include <variant>

#include "base/asio.h"
#include "base/log.h"
#include "net/api_context.h"
#include "net/token_endpoints.h"
#include "store/keys/system.h"

namespace corvexa::net {
namespace {

using nlohmann::json;

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Cancels `request` unless `timer` is cancelled first.
Task<> expire_after(ApiContext& api, std::chrono::milliseconds limit, CancellationScope timer,
                    CancellationScope request, std::shared_ptr<bool> expired) {
    // The timer scope is cancelled once the request ends, so Elapsed means the request was still
    // running when the limit passed.
    const SleepOutcome waited = co_await api.sleep(limit, timer);
    if (waited == SleepOutcome::Elapsed) {
        *expired = true;
        request.cancel();
    }
}

// The time limit runs on the context's sleeper, so tests control it.
Task<HttpResult> send_with_time_limit(ApiContext& api, HttpRequest request,
                                      std::chrono::milliseconds limit,
                                      const CancellationScope& scope) {
    // Both scopes are children of the caller's scope, so cancelling the caller stops the request
    // and the timer alike, while cancelling the timer alone leaves the request running.
    const CancellationScope request_scope = scope.child();
    CancellationScope timer_scope = scope.child();
    // Shared ownership keeps the flag alive for the detached timer even after this frame has
    // returned.
    auto expired = std::make_shared<bool>(false);
    const auto executor = co_await asio::this_coro::executor;
    asio::co_spawn(executor, expire_after(api, limit, timer_scope, request_scope, expired),
                   asio::detached);
    HttpResult result = co_await api.http.send(std::move(request), request_scope);
    timer_scope.cancel();
    // A cancellation becomes a timeout only when the timer fired and the caller did not cancel as
    // well; a cancel by the caller stays HttpCancelled.
    if (*expired && std::holds_alternative<HttpCancelled>(result) && !scope.cancelled()) {
        result =
            TransportError{.message = "timeout of " + std::to_string(limit.count()) + "ms exceeded",
                           .timed_out = true};
    }
    co_return result;
}

Task<Result<std::string>> choose_built_in_server(ApiContext& api, CancellationScope scope) {
    const std::array<std::string, 2> servers = {api.settings.primary_api_server,
                                                api.settings.secondary_api_server};
    for (const std::string& server : servers) {
        HttpRequest request{
            .method = kHealthCheck.method,
            .url = server + std::string(traits_of(kHealthCheck.kind).base_path) +
                   std::string(kHealthCheck.path),
        };
        const HttpResult outcome =
            co_await send_with_time_limit(api, std::move(request), kHealthCheckTimeout, scope);
        // Cancellation ends the search without trying the next server and yields NoResult rather
        // than an error.
        if (std::holds_alternative<HttpCancelled>(outcome) || scope.cancelled()) {
            co_return NoResult{};
        }
        if (const auto* response = std::get_if<HttpResponse>(&outcome)) {
            if (response->status == 200) {
                json remembered = server;
                co_await api.store.set(store::Record::ApiServer,
                                       store::keys::api_server::kApiServer, std::move(remembered));
                debug_log("Server " + server + " is available");
                co_return server;
            }
            // A server answering any status other than 200 is skipped without the "not available"
            // log, which only transport failures reach.
            continue;
        }
        debug_log("Server " + server + " is not available");
    }
    co_return Error{.status = 0, .message = std::string(kNoServerAvailable), .body = nullptr};
}

}  // namespace

Task<> forget_server(ApiContext& api) {
    co_await api.store.clear_record(store::Record::ApiServer);
}

Task<Result<std::string>> resolve_default_server(ApiContext& api, CancellationScope scope) {
    const json remembered =
        co_await api.store.get(store::Record::ApiServer, store::keys::api_server::kApiServer);
    if (remembered.is_string()) {
        const auto server = remembered.get<std::string>();
        // In a test build an "api-lb" server is not reused, and it is forgotten only if it also
        // names "test-api"; either way it falls through to the health checks, and a passing check
        // replaces it.
        if (contains(server, "api-lb")) {
            if (api.settings.production_build) {
                co_return server;
            }
            if (contains(server, "test-api")) {
                co_await forget_server(api);
            }
        } else if (contains(server, "test-api") && !api.settings.production_build) {
            co_return server;
        }
    }
    co_return co_await choose_built_in_server(api, std::move(scope));
}

Task<std::optional<std::string>> read_custom_backend(ApiContext& api) {
    const json custom =
        co_await api.store.get(store::Record::SystemData, store::keys::system::kBackendIp);
    if (custom.is_string() && !custom.get_ref<const std::string&>().empty()) {
        co_return custom.get<std::string>();
    }
    co_return std::nullopt;
}

Task<Result<std::string>> resolve_server(ApiContext& api, CancellationScope scope) {
    std::optional<std::string> custom = co_await read_custom_backend(api);
    if (custom) {
        co_return std::move(*custom);
    }
    co_return co_await resolve_default_server(api, std::move(scope));
}

}  // namespace corvexa::net
