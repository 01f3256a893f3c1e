/*
 * Talks to the service's session endpoints and keeps the last fetched list in the Account record
 * under kSessions. Reads go through load_sessions, which prefers the stored list, or
 * fetch_sessions, which always calls the service and overwrites the stored list. close_session and
 * close_other_sessions edit the stored copy only after the service accepts the call, so a failed
 * call leaves it as it was. split_sessions and split_json shape a list for the screen by lifting
 * out the element marked current. Session ids are compared loosely, since one side may hold text
 * where the other holds a number.
 */
#include "account/sessions.h"

#include "account/account_endpoints.h"
#include "net/endpoint.h"
#include "store/keys/account.h"

namespace corvexa::account {
namespace {

using nlohmann::json;
namespace keys = store::keys::account;

// Only a JSON true counts as current. A missing field, false, 1 or "true" leaves the session among
// the others.
bool is_current(const json& session) {
    return session.is_object() && session.value("current_session", json(false)) == json(true);
}

// A text id is matched against a number id by the number's dump: 17 and "17" match, but "017" and
// 17 do not.
bool same_id(const json& session, const json& session_id) {
    if (!session.is_object() || !session.contains("session_id")) {
        return false;
    }
    const json& id = session["session_id"];
    // The id is a text or a number; the screen may hand either back.
    return id == session_id ||
           (id.is_number() && session_id.is_string() &&
            id.dump() == session_id.get<std::string>()) ||
           (id.is_string() && session_id.is_number() && id.get<std::string>() == session_id.dump());
}

// Passes the failure of a failed answer on as another value type: an Error stays an Error,
// anything else becomes NoResult (the cancelled case). Callers use it only after has_value() is
// false.
template <class T>
Result<T> failure_of(const Result<json>& answer) {  // the call's NoResult or Error
    if (answer.is_error()) {
        return answer.error();
    }
    return NoResult{};
}

}  // namespace

SessionSplit split_sessions(const json& sessions) {
    // A non-array input gives no current session and an empty others list.
    SessionSplit split{.current = nullptr, .others = json::array()};
    if (!sessions.is_array()) {
        return split;
    }
    for (const auto& session : sessions) {
        // Only the first element marked current is lifted out. A second one goes to others, and
        // the order is kept.
        if (split.current.is_null() && is_current(session)) {
            split.current = session;
        } else {
            split.others.push_back(session);
        }
    }
    return split;
}

json split_json(const SessionSplit& split) {
    return {{"current", split.current}, {"others", split.others}};
}

Task<Result<json>> fetch_sessions(net::ApiContext& api, CancellationScope scope) {
    Result<json> answer = co_await net::call(api, kListSessions, json::object(), std::move(scope));
    // Only a successful answer is stored, so a failed fetch leaves the previous list in place.
    if (answer.has_value()) {
        co_await api.store.set(store::Record::Account, keys::kSessions, answer.value());
    }
    co_return answer;
}

Task<Result<json>> load_sessions(net::ApiContext& api, bool fetch, CancellationScope scope) {
    if (!fetch) {
        json stored = co_await api.store.get(store::Record::Account, keys::kSessions);
        // A stored null means no list was stored yet. A stored empty array is returned as it is,
        // without a call.
        if (!stored.is_null()) {
            co_return stored;
        }
    }
    co_return co_await fetch_sessions(api, std::move(scope));
}

Task<Result<std::string>> rename_session(net::ApiContext& api, json session_id, std::string name,
                                         CancellationScope scope) {
    json args{{"session_id", std::move(session_id)}, {"name", name}};
    Result<json> answer =
        co_await net::call(api, kRenameSession, std::move(args), std::move(scope));
    if (!answer.has_value()) {
        co_return failure_of<std::string>(answer);
    }
    const json& renamed = answer.value();
    // When the answer carries no name text, the requested name is returned instead.
    if (renamed.is_object() && renamed.contains("name") && renamed["name"].is_string()) {
        co_return renamed["name"].get<std::string>();
    }
    co_return name;
}

Task<Result<ClosedSession>> close_session(net::ApiContext& api, json session_id,
                                          CancellationScope scope) {
    json args{{"session_id", session_id}};
    Result<json> answer = co_await net::call(api, kCloseSession, std::move(args), std::move(scope));
    if (!answer.has_value()) {
        co_return failure_of<ClosedSession>(answer);
    }
    // The stored list is edited only once the service has accepted the close.
    json stored = co_await api.store.get(store::Record::Account, keys::kSessions);
    ClosedSession closed;
    // When no list is stored, nothing is written and was_current stays false.
    if (stored.is_array()) {
        json kept = json::array();
        for (auto& session : stored) {
            // Every entry with a matching id leaves the list, and was_current is true if any of
            // them was marked current.
            if (same_id(session, session_id)) {
                closed.was_current = closed.was_current || is_current(session);
            } else {
                kept.push_back(std::move(session));
            }
        }
        co_await api.store.set(store::Record::Account, keys::kSessions, std::move(kept));
    }
    co_return closed;
}

Task<Result<Done>> close_other_sessions(net::ApiContext& api, CancellationScope scope) {
    Result<json> answer =
        co_await net::call(api, kCloseOtherSessions, json::object(), std::move(scope));
    if (!answer.has_value()) {
        co_return failure_of<Done>(answer);
    }
    json stored = co_await api.store.get(store::Record::Account, keys::kSessions);
    if (stored.is_array()) {
        const SessionSplit split = split_sessions(stored);
        // When no entry is marked current, the stored list becomes empty.
        json kept = split.current.is_null() ? json::array() : json::array({split.current});
        co_await api.store.set(store::Record::Account, keys::kSessions, std::move(kept));
    }
    co_return Done{};
}

}  // namespace corvexa::account
