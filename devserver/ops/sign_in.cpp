/*
 * Helpers shared by the sign-in routes: turning a field error into a BODY_NOT_VALID refusal,
 * checking an invitation code against the access_codes table, and opening a session and issuing
 * its tokens.
 */
#include "devserver/ops/sign_in.h"

#include "devserver/db.h"
#include "devserver/sessions.h"
#include "devserver/state.h"
#include "devserver/tokens.h"

namespace corvexa::devserver {

ApiError body_not_valid(Json body) {
    // Any ERR_CODE already in the body is overwritten.
    body["ERR_CODE"] = "BODY_NOT_VALID";
    return {400, std::move(body)};
}

std::string required_field(const Call& call, std::string_view field) {
    try {
        return required_string(call, field);
    } catch (const ApiError& error) {
        // Only an ApiError is rewrapped: its body keeps the field message and gains ERR_CODE;
        // other exceptions pass through unchanged.
        throw body_not_valid(error.body());
    }
}

bool known_access_code(Database& db, std::string_view code) {
    auto statement = db.prepare("SELECT 1 FROM access_codes WHERE code = ?");
    statement.bind_all(code);
    // True exactly when a matching row exists.
    return statement.step();
}

Json open_signed_in_session(Call& call, std::int64_t account_id, std::string_view session_name,
                            std::string_view device_id) {
    const auto now = unix_now();
    // The session is opened first because the tokens are issued for its id; the address stored is
    // always kSessionAddress.
    const auto session = open_session(call.state.db, account_id,
                                      {.name = std::string(session_name),
                                       .device_id = std::string(device_id),
                                       .ip = std::string(kSessionAddress)},
                                      now);
    const auto tokens =
        issue_session_tokens(call.state.db, account_id, session.id, call.state.lifetimes, now);
    return {{"access", tokens.access}, {"refresh", tokens.refresh}, {"enterprise_token", ""}};
}

}  // namespace corvexa::devserver
