/*
 * Stores sessions in the sessions table and links tokens to them through session_tokens, keyed by
 * token_hash of the token, so only hashes are written or queried. Closing a session deletes the
 * linked rows from tokens, which is what ends those tokens.
 */
#include "devserver/sessions.h"

#include "devserver/db.h"
#include "devserver/tokens.h"

namespace corvexa::devserver {
namespace {

// The column order here fixes the indexes read_session uses; the trailing space lets WHERE clauses
// be appended directly.
constexpr std::string_view kSelectSession =
    "SELECT id, account_id, name, device_id, ip, created_at, last_online FROM sessions ";

Session read_session(const Statement& statement) {
    return Session{.id = statement.integer(0),
                   .account_id = statement.integer(1),
                   .name = statement.text(2),
                   .device_id = statement.text(3),
                   .ip = statement.text(4),
                   .created_at = statement.integer(5),
                   .last_online = statement.integer(6)};
}

void delete_session_tokens(Database& db, std::int64_t session_id) {
    db.execute(
        "DELETE FROM tokens WHERE hash IN (SELECT hash FROM session_tokens WHERE session_id = ?)",
        session_id);
}

}  // namespace

Session open_session(Database& db, std::int64_t account_id, const NewSession& session,
                     UnixSeconds now) {
    db.execute(
        "INSERT INTO sessions (account_id, name, device_id, ip, created_at, last_online) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        account_id, session.name, session.device_id, session.ip, now, now);
    // The new row's id comes from last_insert_id right after the INSERT; both timestamps start at
    // now, so a new session counts as online.
    return Session{.id = db.last_insert_id(),
                   .account_id = account_id,
                   .name = session.name,
                   .device_id = session.device_id,
                   .ip = session.ip,
                   .created_at = now,
                   .last_online = now};
}

std::vector<Session> account_sessions(Database& db, std::int64_t account_id) {
    auto statement = db.prepare(std::string(kSelectSession) + "WHERE account_id = ? ORDER BY id");
    statement.bind_all(account_id);
    std::vector<Session> sessions;
    while (statement.step()) {
        sessions.push_back(read_session(statement));
    }
    return sessions;
}

std::optional<Session> find_session(Database& db, std::int64_t account_id,
                                    std::int64_t session_id) {
    // Matching account_id as well means another account's session id finds nothing, the same as an
    // unknown id.
    auto statement = db.prepare(std::string(kSelectSession) + "WHERE account_id = ? AND id = ?");
    statement.bind_all(account_id, session_id);
    if (!statement.step()) {
        return std::nullopt;
    }
    return read_session(statement);
}

std::optional<std::int64_t> token_session(Database& db, std::string_view token) {
    auto statement = db.prepare("SELECT session_id FROM session_tokens WHERE hash = ?");
    statement.bind_all(token_hash(token));
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.integer(0);
}

void link_token(Database& db, std::string_view token, std::int64_t session_id) {
    db.execute("INSERT INTO session_tokens (hash, session_id) VALUES (?, ?)", token_hash(token),
               session_id);
}

void mark_seen(Database& db, std::string_view token, UnixSeconds now) {
    // A token with no linked session makes the subquery NULL, so no row changes.
    db.execute(
        "UPDATE sessions SET last_online = ? "
        "WHERE id = (SELECT session_id FROM session_tokens WHERE hash = ?)",
        now, token_hash(token));
}

void rename_session(Database& db, std::int64_t session_id, std::string_view name) {
    db.execute("UPDATE sessions SET name = ? WHERE id = ?", name, session_id);
}

void close_session(Database& db, std::int64_t session_id) {
    // Both deletes run in one transaction that is committed only after both. The tokens go first,
    // found through the link rows while the session still exists.
    Transaction transaction(db);
    delete_session_tokens(db, session_id);
    db.execute("DELETE FROM sessions WHERE id = ?", session_id);
    transaction.commit();
}

void close_other_sessions(Database& db, std::int64_t account_id, std::int64_t kept) {
    Transaction transaction(db);
    // An account without a session numbered kept loses all its sessions.
    for (const auto& session : account_sessions(db, account_id)) {
        if (session.id != kept) {
            delete_session_tokens(db, session.id);
            db.execute("DELETE FROM sessions WHERE id = ?", session.id);
        }
    }
    transaction.commit();
}

Json session_json(const Session& session, std::optional<std::int64_t> current, UnixSeconds now) {
    // is_online stays true while fewer than 300 seconds have passed: last_online 1000 gives true
    // at now 1299 and false at 1300. A null current never matches, so current_session is then
    // false.
    return {{"session_id", session.id},
            {"name", session.name},
            {"ip", session.ip},
            {"is_online", now - session.last_online < kOnlineWindow.count()},
            {"last_online", session.last_online},
            {"current_session", current == session.id}};
}

}  // namespace corvexa::devserver
