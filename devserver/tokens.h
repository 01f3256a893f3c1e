// Opaque bearer tokens: 32 random bytes in URL-safe base64, stored only as their SHA-256. Every
// pair is issued for a session (sessions.h) and keeps it when the refresh token is spent.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devserver/clock.h"

namespace corvexa::devserver {

class Database;

struct TokenLifetimes {
    std::chrono::seconds access{300};
    std::chrono::seconds refresh{std::chrono::hours(24 * 30)};
};

struct TokenPair {
    std::string access;
    std::string refresh;
};

[[nodiscard]] std::string new_token();
// Lower-case hex SHA-256 of the token: what the database and the request log hold.
[[nodiscard]] std::string token_hash(std::string_view token);

// A pair for an existing session of the account.
TokenPair issue_session_tokens(Database& db, std::int64_t account_id, std::int64_t session_id,
                               const TokenLifetimes& lifetimes, UnixSeconds now);

// Opens a session named "devserver" and issues its pair (development control and tests).
TokenPair issue_tokens(Database& db, std::int64_t account_id, const TokenLifetimes& lifetimes,
                       UnixSeconds now);

// The account of a known, unexpired access token; its session counts as online from `now`.
[[nodiscard]] std::optional<std::int64_t> access_token_account(Database& db, std::string_view token,
                                                               UnixSeconds now);

// Spends a known, unexpired refresh token on a new pair of the same session; the spent token
// stops working.
std::optional<TokenPair> rotate_refresh_token(Database& db, std::string_view refresh,
                                              const TokenLifetimes& lifetimes, UnixSeconds now);

// Makes every access token of the account expired (its refresh tokens keep working).
void expire_access_tokens(Database& db, std::int64_t account_id, UnixSeconds now);

}  // namespace corvexa::devserver
