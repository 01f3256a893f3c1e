/*
 * Reads and writes the reaction, bookmark, tag and history rows of messages. Each function
 * prepares and runs one statement against the given Database and keeps no state between calls.
 * Readers turn rows into JSON arrays in id order. The writers for reactions, bookmarks and tags
 * use ON CONFLICT, INSERT OR IGNORE and DELETE, so repeating a call leaves the same rows; add_tag
 * reports through changes() whether its row went in.
 */
#include "devserver/ops/message_marks.h"

#include "devserver/db.h"

namespace corvexa::devserver {

Json reaction_catalogue(Database& db) {
    auto statement = db.prepare("SELECT id, name, emoji FROM reactions ORDER BY id");
    Json list = Json::array();
    while (statement.step()) {
        list.push_back({{"reaction_id", statement.integer(0)},
                        {"reaction_name", statement.text(1)},
                        {"reaction_data", {{"emoji", statement.text(2)}}}});
    }
    return list;
}

bool is_reaction(Database& db, std::int64_t reaction_id) {
    auto statement = db.prepare("SELECT 1 FROM reactions WHERE id = ?");
    statement.bind_all(reaction_id);
    return statement.step();
}

// GROUP BY r.id gives one entry per reaction kind. COUNT(*) counts the people who chose it, and
// MAX(g.account_id = ?) is 1 when any of them is the viewer. Three people giving reaction 5, the
// viewer among them, yield count 3 with is_my true.
Json reaction_summaries(Database& db, std::int64_t message_id, std::int64_t viewer_id) {
    auto statement = db.prepare(
        "SELECT r.id, r.emoji, r.mood, COUNT(*), MAX(g.account_id = ?) FROM message_reactions g "
        "JOIN reactions r ON r.id = g.reaction_id WHERE g.message_id = ? GROUP BY r.id "
        "ORDER BY r.id");
    statement.bind_all(viewer_id, message_id);
    Json list = Json::array();
    while (statement.step()) {
        list.push_back({{"reaction_id", statement.integer(0)},
                        {"emoji", {{"emoji", statement.text(1)}}},
                        {"mood", statement.integer(2)},
                        {"count", statement.integer(3)},
                        {"is_my", statement.integer(4) != 0}});
    }
    return list;
}

void set_reaction(Database& db, std::int64_t message_id, std::int64_t account_id,
                  std::int64_t reaction_id) {
    // The upsert keys on (message_id, account_id). A person who had reaction 5 and sends 7 keeps
    // one row, now 7, so the count for 5 drops by one and the count for 7 rises by one.
    db.execute(
        "INSERT INTO message_reactions (message_id, account_id, reaction_id) VALUES (?, ?, ?) "
        "ON CONFLICT (message_id, account_id) DO UPDATE SET reaction_id = excluded.reaction_id",
        message_id, account_id, reaction_id);
}

void remove_reaction(Database& db, std::int64_t message_id, std::int64_t account_id) {
    db.execute("DELETE FROM message_reactions WHERE message_id = ? AND account_id = ?", message_id,
               account_id);
}

bool is_bookmarked(Database& db, std::int64_t message_id, std::int64_t account_id) {
    auto statement =
        db.prepare("SELECT 1 FROM message_bookmarks WHERE message_id = ? AND account_id = ?");
    statement.bind_all(message_id, account_id);
    return statement.step();
}

// Setting an existing bookmark or clearing an absent one writes nothing and raises no error.
void set_bookmark(Database& db, std::int64_t message_id, std::int64_t account_id, bool on) {
    if (on) {
        db.execute("INSERT OR IGNORE INTO message_bookmarks (message_id, account_id) VALUES (?, ?)",
                   message_id, account_id);
    } else {
        db.execute("DELETE FROM message_bookmarks WHERE message_id = ? AND account_id = ?",
                   message_id, account_id);
    }
}

Json message_tags(Database& db, std::int64_t message_id) {
    auto statement = db.prepare("SELECT tag FROM message_tags WHERE message_id = ? ORDER BY id");
    statement.bind_all(message_id);
    Json list = Json::array();
    while (statement.step()) {
        list.push_back({{"tag_name", statement.text(0)}});
    }
    return list;
}

bool add_tag(Database& db, std::int64_t message_id, const std::string& tag) {
    db.execute("INSERT OR IGNORE INTO message_tags (message_id, tag) VALUES (?, ?)", message_id,
               tag);
    // changes() counts the rows the INSERT just wrote: 0 when OR IGNORE skipped it.
    return db.changes() > 0;
}

void remove_tag(Database& db, std::int64_t message_id, const std::string& tag) {
    db.execute("DELETE FROM message_tags WHERE message_id = ? AND tag = ?", message_id, tag);
}

Json message_history(Database& db, std::int64_t message_id) {
    auto statement = db.prepare(
        "SELECT changed_at, previous_content FROM message_history WHERE message_id = ? "
        "ORDER BY id");
    statement.bind_all(message_id);
    Json list = Json::array();
    while (statement.step()) {
        list.push_back({{"change_datetime", statement.integer(0)},
                        {"previous_content", Json::parse(statement.text(1), nullptr, false)}});
    }
    return list;
}

void add_history(Database& db, std::int64_t message_id, const Json& previous_content,
                 UnixSeconds when) {
    // The content is kept as its dumped text; message_history parses it back when reading.
    db.execute(
        "INSERT INTO message_history (message_id, changed_at, previous_content) VALUES (?, ?, ?)",
        message_id, when, previous_content.dump());
}

}  // namespace corvexa::devserver
