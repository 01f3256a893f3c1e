// The bridge methods of a signed-in client: its sessions, the account refresh, and the QR sign-in
// request for another device (account_methods.h lists them).
#include "account/account_methods.h"
#include "account/account_refresh.h"
#include "account/method_params.h"
#include "account/qr_sign_in.h"
#include "account/sessions.h"

namespace corvexa::account {
namespace {

using nlohmann::json;

Task<Result<json>> scan_text(net::ApiContext& api, json params, CancellationScope scope) {
    const auto text = text_param(params, "text");
    if (!text) {
        co_return invalid_param("text");
    }
    const ScannedText scanned = read_scanned_text(*text);
    switch (scanned.kind) {
        case ScannedKind::DigitalId:
            co_return json{{"action", "digitalId"}};
        case ScannedKind::Other:
            co_return json{{"action", "ignored"}};
        case ScannedKind::SignInRequest:
            break;
    }
    if (!scanned.request) {
        co_return json{{"action", "signIn"}, {"sent", false}};
    }
    Result<Done> sent = co_await send_qr_sign_in(api, *scanned.request, scope);
    if (sent.is_no_result()) {
        co_return NoResult{};
    }
    if (sent.is_error()) {
        log_failure(sent.error(), "QR sign-in request failed");
        co_return sent.error();
    }
    co_return json{{"action", "signIn"}, {"sent", true}};
}

Task<Result<json>> list_sessions(net::ApiContext& api, json params, CancellationScope scope) {
    const bool fetch = params.is_object() && params.value("fetch", json(false)) == json(true);
    Result<json> sessions = co_await load_sessions(api, fetch, std::move(scope));
    if (!sessions.has_value()) {
        co_return sessions;
    }
    co_return split_json(split_sessions(sessions.value()));
}

json session_id_param(const json& params) {
    if (!params.is_object() || !params.contains("sessionId")) {
        return nullptr;
    }
    const json& id = params["sessionId"];
    return id.is_string() || id.is_number() ? id : json(nullptr);
}

Task<Result<json>> rename_one(net::ApiContext& api, json params, CancellationScope scope) {
    json session_id = session_id_param(params);
    const auto name = text_param(params, "name");
    if (session_id.is_null()) {
        co_return invalid_param("sessionId");
    }
    if (!name) {
        co_return invalid_param("name");
    }
    Result<std::string> renamed = co_await rename_session(api, std::move(session_id), *name, scope);
    if (!renamed.has_value()) {
        co_return failure(renamed);
    }
    Result<json> sessions = co_await fetch_sessions(api, std::move(scope));
    if (!sessions.has_value()) {
        co_return sessions;
    }
    json answer = split_json(split_sessions(sessions.value()));
    answer["name"] = renamed.value();
    co_return answer;
}

Task<Result<json>> close_one(net::ApiContext& api, json params, CancellationScope scope) {
    json session_id = session_id_param(params);
    if (session_id.is_null()) {
        co_return invalid_param("sessionId");
    }
    Result<ClosedSession> closed =
        co_await close_session(api, std::move(session_id), std::move(scope));
    if (!closed.has_value()) {
        co_return failure(closed);
    }
    co_return json{{"closedCurrent", closed.value().was_current}};
}

Task<Result<json>> close_others(net::ApiContext& api, CancellationScope scope) {
    Result<Done> closed = co_await close_other_sessions(api, std::move(scope));
    if (!closed.has_value()) {
        co_return failure(closed);
    }
    co_return json::object();
}

Task<Result<json>> refresh(net::ApiContext& api, CancellationScope scope) {
    Result<Done> refreshed = co_await refresh_account(api, std::move(scope));
    if (!refreshed.has_value()) {
        co_return failure(refreshed);
    }
    co_return json::object();
}

}  // namespace

void add_signed_in_methods(bridge::MethodRegistry& registry, net::ApiContext& api) {
    registry
        .add("auth.scanText",
             [&api](json params, CancellationScope scope) {
                 return scan_text(api, std::move(params), std::move(scope));
             })
        .add("sessions.list",
             [&api](json params, CancellationScope scope) {
                 return list_sessions(api, std::move(params), std::move(scope));
             })
        .add("sessions.rename",
             [&api](json params, CancellationScope scope) {
                 return rename_one(api, std::move(params), std::move(scope));
             })
        .add("sessions.close",
             [&api](json params, CancellationScope scope) {
                 return close_one(api, std::move(params), std::move(scope));
             })
        .add("sessions.closeOthers",
             [&api](json, CancellationScope scope) { return close_others(api, std::move(scope)); })
        .add("account.refresh",
             [&api](json, CancellationScope scope) { return refresh(api, std::move(scope)); });
}

}  // namespace corvexa::account
