// The bridge methods of a signed-in client: its sessions, the account refresh, and the QR sign-in
// request for another device (account.contract.json declares them).
#include "account/account_methods.h"
#include "account/account_refresh.h"
#include "account/qr_sign_in.h"
#include "account/sessions.h"
#include "base/failure.h"
#include "bridge/typed_method.h"
#include "contract/account.h"

namespace corvexa::account {
namespace {

using nlohmann::json;
namespace api = contract::account;

// Classifies the scanned text and only contacts the server for a sign-in request; a digital ID or
// any other text gets an answer that names the action and sends nothing.
Task<Result<api::AuthScanText::Result>> scan_text(net::ApiContext& api,
                                                  api::AuthScanText::Params params,
                                                  CancellationScope scope) {
    using Answer = api::AuthScanText::Result;
    const ScannedText scanned = read_scanned_text(params.text);
    // Only the SignInRequest kind breaks out of the switch to reach the send below; the other two
    // kinds return from inside it.
    switch (scanned.kind) {
        case ScannedKind::DigitalId:
            co_return Answer{.action = "digitalId"};
        case ScannedKind::Other:
            co_return Answer{.action = "ignored"};
        case ScannedKind::SignInRequest:
            break;
    }
    // The text was recognised as a sign-in request but gave no request to send, so the answer is
    // "signIn" with sent false rather than a failure.
    if (!scanned.request) {
        co_return Answer{.action = "signIn", .sent = false};
    }
    Result<Done> sent = co_await send_qr_sign_in(api, *scanned.request, scope);
    // An error is logged here before being passed on; a result that has no value but is not an
    // error skips the log and is still passed on through failure below.
    if (sent.is_error()) {
        log_failure(sent.error(), "QR sign-in request failed");
    }
    if (!sent.has_value()) {
        co_return failure(sent);
    }
    co_return Answer{.action = "signIn", .sent = true};
}

// An absent fetch flag counts as false. A failed load is returned unchanged because its type
// already matches; a loaded list is split with split_sessions and then turned back into JSON.
Task<Result<json>> list_sessions(net::ApiContext& api, api::SessionsList::Params params,
                                 CancellationScope scope) {
    Result<json> sessions =
        co_await load_sessions(api, params.fetch.value_or(false), std::move(scope));
    if (!sessions.has_value()) {
        co_return sessions;
    }
    co_return split_json(split_sessions(sessions.value()));
}

// Renames first and, only if that succeeds, fetches the whole session list again, so the answer
// carries the fresh list plus the new name. If the rename works but the fetch fails, the caller
// gets the fetch's failure and not the name.
Task<Result<json>> rename_one(net::ApiContext& api, api::SessionsRename::Params params,
                              CancellationScope scope) {
    Result<std::string> renamed =
        co_await rename_session(api, std::move(params.session_id), params.name, scope);
    if (!renamed.has_value()) {
        co_return failure(renamed);
    }
    Result<json> sessions = co_await fetch_sessions(api, std::move(scope));
    if (!sessions.has_value()) {
        co_return sessions;
    }
    json answer = split_json(split_sessions(sessions.value()));
    // Set after split_json, so any "name" key the split list already had is overwritten by the
    // name the rename returned.
    answer["name"] = renamed.value();
    co_return answer;
}

Task<Result<api::SessionsClose::Result>> close_one(net::ApiContext& api,
                                                   api::SessionsClose::Params params,
                                                   CancellationScope scope) {
    Result<ClosedSession> closed =
        co_await close_session(api, std::move(params.session_id), std::move(scope));
    if (!closed.has_value()) {
        co_return failure(closed);
    }
    // closed_current tells the caller whether the session it closed was the one this client is
    // using.
    co_return api::SessionsClose::Result{.closed_current = closed.value().was_current};
}

Task<Result<Done>> close_others(net::ApiContext& api, CancellationScope scope) {
    co_return co_await close_other_sessions(api, std::move(scope));
}

Task<Result<Done>> refresh(net::ApiContext& api, CancellationScope scope) {
    co_return co_await refresh_account(api, std::move(scope));
}

}  // namespace

// Registers the six signed-in methods. Every handler captures api by reference, so the ApiContext
// must outlive the registry's use of these handlers. Each handler hands its params and scope to a
// coroutine that takes them by value, so they live in the coroutine's frame rather than in the
// lambda.
void add_signed_in_methods(bridge::MethodRegistry& registry, net::ApiContext& api) {
    using bridge::add_method;
    add_method<api::AuthScanText>(
        registry, [&api](api::AuthScanText::Params params, CancellationScope scope) {
            return scan_text(api, std::move(params), std::move(scope));
        });
    add_method<api::SessionsList>(
        registry, [&api](api::SessionsList::Params params, CancellationScope scope) {
            return list_sessions(api, params, std::move(scope));
        });
    add_method<api::SessionsRename>(
        registry, [&api](api::SessionsRename::Params params, CancellationScope scope) {
            return rename_one(api, std::move(params), std::move(scope));
        });
    add_method<api::SessionsClose>(
        registry, [&api](api::SessionsClose::Params params, CancellationScope scope) {
            return close_one(api, std::move(params), std::move(scope));
        });
    // The params of this method and of account.refresh are not read; only the cancellation scope
    // is passed on.
    add_method<api::SessionsCloseOthers>(
        registry, [&api](api::SessionsCloseOthers::Params, CancellationScope scope) {
            return close_others(api, std::move(scope));
        });
    add_method<api::AccountRefresh>(registry,
                                    [&api](api::AccountRefresh::Params, CancellationScope scope) {
                                        return refresh(api, std::move(scope));
                                    });
}

}  // namespace corvexa::account
