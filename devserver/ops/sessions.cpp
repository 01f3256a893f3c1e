// Service "sessions": the signed-in devices of the caller's account.
#include "devserver/sessions.h"
#include "account/account_endpoints.h"
#include "devserver/ops/services.h"
#include "devserver/router.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

// The error text in rename_one states the same 150; changing one means changing the other.
constexpr std::size_t kLongestSessionName = 150;

// The session of the caller's access token.
std::optional<std::int64_t> current_session(const Call& call) {
    // No bearer token, or a token that names no session, gives no current session.
    const auto token = bearer_token(call.request.authorization);
    return token ? token_session(call.state.db, *token) : std::nullopt;
}

Session caller_session(const Call& call, std::string_view param) {
    // The lookup is scoped to the caller's account, so another account's session id answers 404.
    auto session = find_session(call.state.db, call.signed_in().id, call.id_param(param));
    if (!session) {
        throw not_found();
    }
    return std::move(*session);
}

HttpResponse list_sessions(Call& call) {
    const auto current = current_session(call);
    const auto now = unix_now();
    Json list = Json::array();
    for (const auto& session : account_sessions(call.state.db, call.signed_in().id)) {
        list.push_back(session_json(session, current, now));
    }
    return ok(list);
}

HttpResponse close_other(Call& call) {
    const auto current = current_session(call);
    // When the token names no session, 0 is passed as the session to keep.
    close_other_sessions(call.state.db, call.signed_in().id, current.value_or(0));
    // Runs after the database change so that the sockets of sign-ins whose sessions have just
    // ended are closed.
    call.state.channels.close_ended_sign_ins(call.state.db);
    return ok(Json::object());
}

HttpResponse close_one(Call& call) {
    close_session(call.state.db, caller_session(call, "session_id").id);
    call.state.channels.close_ended_sign_ins(call.state.db);
    return ok(Json::object());
}

HttpResponse rename_one(Call& call) {
    const auto session = caller_session(call, "session_id");
    const auto name = required_string(call, "name");
    // size() counts bytes, so a name of fewer than 150 characters can still be refused when it
    // holds multi-byte UTF-8.
    if (name.size() > kLongestSessionName) {
        throw bad_request("name", "Ensure this field has no more than 150 characters.");
    }
    rename_session(call.state.db, session.id, name);
    // The name is answered exactly as stored, without trimming.
    return ok({{"name", name}});
}

}  // namespace

void add_sessions_routes(Router& router) {
    router.add({
        route_of(account::kListSessions, Access::bearer, list_sessions),
        route_of(account::kCloseOtherSessions, Access::bearer, close_other),
        route_of(account::kCloseSession, Access::bearer, close_one),
        route_of(account::kRenameSession, Access::bearer, rename_one),
    });
}

}  // namespace corvexa::devserver
