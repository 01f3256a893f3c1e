// The account's sessions (the session management screen): the list with the current session
// apart, renaming, closing one and closing all others. The last fetched list is kept as
// stored_account_sessions.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "net/api_context.h"

namespace corvexa::account {

struct SessionSplit {
    nlohmann::json current;  // the element with current_session true; null when none
    nlohmann::json others;   // every other element, in order
};

[[nodiscard]] SessionSplit split_sessions(const nlohmann::json& sessions);
// {"current": ..., "others": [...]}
[[nodiscard]] nlohmann::json split_json(const SessionSplit& split);

// kListSessions, stored as stored_account_sessions.
Task<Result<nlohmann::json>> fetch_sessions(net::ApiContext& api, CancellationScope scope);

// The stored list when there is one and `fetch` is false; otherwise fetch_sessions.
Task<Result<nlohmann::json>> load_sessions(net::ApiContext& api, bool fetch,
                                           CancellationScope scope);

// kRenameSession: the name the service answers.
Task<Result<std::string>> rename_session(net::ApiContext& api, nlohmann::json session_id,
                                         std::string name, CancellationScope scope);

struct ClosedSession {
    bool was_current = false;  // the session of this client: the UI goes to /out
};

// kCloseSession; on success the session leaves the stored list.
Task<Result<ClosedSession>> close_session(net::ApiContext& api, nlohmann::json session_id,
                                          CancellationScope scope);

// kCloseOtherSessions; on success only the current session stays in the stored list.
Task<Result<Done>> close_other_sessions(net::ApiContext& api, CancellationScope scope);

}  // namespace corvexa::account
