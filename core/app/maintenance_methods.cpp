// maintenance.*: the settings screen's connection test, push test, counters recount and the reset
// of all application data.
#include "account/account_endpoints.h"
#include "app/methods.h"
#include "base/failure.h"
#include "bridge/typed_method.h"
#include "contract/app.h"
#include "counters/counters_reload.h"
#include "net/endpoint.h"
#include "net/server_selection.h"
#include "push/push_endpoints.h"
#include "store/clear_operations.h"
#include "store/keys/account.h"
#include "store/keys/settings.h"

namespace corvexa::app {
namespace {

using nlohmann::json;
namespace api = contract::app;
namespace account_keys = store::keys::account;

// True only for a non-empty JSON string; null, other types and "" all count as absent, which is
// how a missing username or access token is detected.
bool has_text(const json& value) {
    return value.is_string() && !value.get<std::string>().empty();
}

Task<Result<api::MaintenanceTestConnection::Result>> test_connection(net::ApiContext& api,
                                                                     CancellationScope scope) {
    // A NoResult from server resolution passes straight through; an error is logged and still
    // answered, with stable false, so the settings screen gets a result instead of a failure.
    Result<std::string> server = co_await net::resolve_server(api, std::move(scope));
    if (server.is_no_result()) {
        co_return NoResult{};
    }
    if (server.is_error()) {
        log_failure(server.error(), "Connection test: no server");
    }
    co_return api::MaintenanceTestConnection::Result{
        .stable = server.has_value() && connection_is_stable(server.value(), api.settings)};
}

Task<Result<api::MaintenanceTestPush::Result>> test_push(net::ApiContext& api,
                                                         CancellationScope scope) {
    const json push_switch =
        co_await api.store.get(store::Record::Settings, store::keys::settings::kPushNotifications);
    const json username = co_await api.store.get(store::Record::Account, account_keys::kUsername);
    // Only an explicit false switch stops the test, so a setting never stored (null) counts as on;
    // without a non-empty username nothing is sent either, and sent is false.
    if (push_switch == json(false) || !has_text(username)) {
        co_return api::MaintenanceTestPush::Result{.sent = false};
    }
    json no_args = json::object();
    Result<json> answer =
        co_await net::call(api, push::kTestReceiving, std::move(no_args), std::move(scope));
    if (answer.is_no_result()) {
        co_return NoResult{};
    }
    if (answer.is_error()) {
        log_failure(answer.error(), "Push test failed");
    }
    // sent is true only when the service answered; a failure was logged above and is not returned.
    co_return api::MaintenanceTestPush::Result{.sent = answer.has_value()};
}

Task<Result<api::MaintenanceRecountCounters::Result>> recount(net::ApiContext& api,
                                                              CancellationScope scope) {
    Result<Done> done = co_await counters::recount_counters(api, std::move(scope));
    if (done.is_no_result()) {
        co_return NoResult{};
    }
    if (done.is_error()) {
        log_failure(done.error(), "Counters recount failed");
    }
    // Same pattern as the other tests: NoResult passes through, and an error becomes recounted
    // false.
    co_return api::MaintenanceRecountCounters::Result{.recounted = done.has_value()};
}

// The session ends on the service before anything is removed here: a reset never leaves a live
// session behind that this device can no longer end.
Task<Result<api::MaintenanceResetAll::Result>> reset_all(net::ApiContext& api,
                                                         CancellationScope scope) {
    const json access = co_await api.store.get(store::Record::Account, account_keys::kAccessToken);
    // The sign-out on the service is attempted only when an access token is stored; otherwise the
    // reset clears local data at once.
    if (has_text(access)) {
        json no_args = nullptr;
        Result<json> signed_out =
            co_await net::call(api, account::kSignOut, std::move(no_args), std::move(scope));
        if (!signed_out.has_value()) {
            if (signed_out.is_error()) {
                log_failure(signed_out.error(), "Reset: signing out on the service failed");
            }
            // An error or a NoResult from sign-out ends the reset here with nothing removed
            // locally.
            co_return failure(signed_out);
        }
    }
    // Every known key is removed first, and then the whole store is cleared.
    co_await store::remove_every_key(api.store);
    co_await api.store.clear();
    co_return api::MaintenanceResetAll::Result{.next = "/out"};
}

}  // namespace

// Stable means the exact primary API server from settings, or any server whose name contains
// "test-api"; a fallback server without that text gives false.
bool connection_is_stable(std::string_view server, const net::ApiSettings& settings) {
    return server == settings.primary_api_server ||
           server.find("test-api") != std::string_view::npos;
}

// The handlers capture api by reference, so the ApiContext must outlive the registry; none of them
// reads its params.
void add_maintenance_methods(bridge::MethodRegistry& registry, net::ApiContext& api) {
    using bridge::add_method;
    add_method<api::MaintenanceTestConnection>(
        registry, [&api](api::MaintenanceTestConnection::Params, CancellationScope scope) {
            return test_connection(api, std::move(scope));
        });
    add_method<api::MaintenanceTestPush>(
        registry, [&api](api::MaintenanceTestPush::Params, CancellationScope scope) {
            return test_push(api, std::move(scope));
        });
    add_method<api::MaintenanceRecountCounters>(
        registry, [&api](api::MaintenanceRecountCounters::Params, CancellationScope scope) {
            return recount(api, std::move(scope));
        });
    add_method<api::MaintenanceResetAll>(
        registry, [&api](api::MaintenanceResetAll::Params, CancellationScope scope) {
            return reset_all(api, std::move(scope));
        });
}

}  // namespace corvexa::app
