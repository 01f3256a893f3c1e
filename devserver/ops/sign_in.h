// What the sign-in routes (ops/auth.cpp, and the QR sign-in) share: opening the session of a
// successful sign-in, and the error shapes of the code checks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "devserver/call.h"
#include "devserver/responses.h"

namespace corvexa::devserver {

class Database;

inline constexpr std::string_view kIncorrectCode = "Incorrect verification code.";
inline constexpr std::string_view kCodeExpired =
    "The verification code has expired or was already used. Ask for a new one.";

// 400 with the body and "ERR_CODE": "BODY_NOT_VALID" (registration's refusals).
[[nodiscard]] ApiError body_not_valid(Json body);
// A required text field of a registration route: missing or blank is BODY_NOT_VALID.
[[nodiscard]] std::string required_field(const Call& call, std::string_view field);

// Whether `code` is an invitation code the service accepts.
[[nodiscard]] bool known_access_code(Database& db, std::string_view code);

// Opens a session named `session_name` for the account, from the caller's address, and issues
// its tokens: {"access", "refresh", "enterprise_token"} (no enterprise backend here: empty).
[[nodiscard]] Json open_signed_in_session(Call& call, std::int64_t account_id,
                                          std::string_view session_name,
                                          std::string_view device_id);

}  // namespace corvexa::devserver
