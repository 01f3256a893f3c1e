// Sessions: one per signed-in device. Every token pair belongs to one; closing a session ends its
// tokens. A session counts as online while its access tokens were used in the last few minutes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/clock.h"
#include "devserver/responses.h"

namespace corvexa::devserver {

class Database;

inline constexpr std::chrono::seconds kOnlineWindow{300};
// Where every session comes from: the devserver listens on the loopback address only.
inline constexpr std::string_view kSessionAddress = "127.0.0.1";

struct Session {
    std::int64_t id = 0;
    std::int64_t account_id = 0;
    std::string name;
    std::string device_id;
    std::string ip;
    UnixSeconds created_at = 0;
    UnixSeconds last_online = 0;
};

struct NewSession {
    std::string name;
    std::string device_id;
    std::string ip;
};

Session open_session(Database& db, std::int64_t account_id, const NewSession& session,
                     UnixSeconds now);

// The account's sessions, oldest first.
[[nodiscard]] std::vector<Session> account_sessions(Database& db, std::int64_t account_id);
[[nodiscard]] std::optional<Session> find_session(Database& db, std::int64_t account_id,
                                                  std::int64_t session_id);

// The session a token (access or refresh) was issued for; nothing for tokens without one.
[[nodiscard]] std::optional<std::int64_t> token_session(Database& db, std::string_view token);
void link_token(Database& db, std::string_view token, std::int64_t session_id);
// Marks the session of the token as online now.
void mark_seen(Database& db, std::string_view token, UnixSeconds now);

void rename_session(Database& db, std::int64_t session_id, std::string_view name);
// Removes the session and every token issued for it.
void close_session(Database& db, std::int64_t session_id);
// Closes every session of the account but `kept`.
void close_other_sessions(Database& db, std::int64_t account_id, std::int64_t kept);

// {"session_id","name","ip","is_online","last_online","current_session"}
[[nodiscard]] Json session_json(const Session& session, std::optional<std::int64_t> current,
                                UnixSeconds now);

}  // namespace corvexa::devserver
