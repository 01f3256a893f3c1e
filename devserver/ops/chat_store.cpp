/*
 * Stores chats, members, read marks, favorite and mute marks, departures and messages in SQL
 * tables, and reads them back as Chat and Membership values. Every chat query starts from
 * kChatColumns, so read_chat relies on one column order. List queries name the account only as ?1,
 * so chats_of binds it once. Saved-messages and direct chats carry a unique_key built from account
 * ids, which lets them be found again instead of created twice. Read marks are message ids:
 * unread_count, first_unread_id and raise_read_mark all treat a member as having read every
 * message whose id is at most their mark.
 */
#include "devserver/ops/chat_store.h"

#include <algorithm>
#include <stdexcept>

#include "devserver/db.h"

namespace corvexa::devserver {
namespace {

// The order is fixed to match read_chat's indexes 0 to 10.
constexpr std::string_view kChatColumns =
    "SELECT c.id, c.name, c.description, c.avatar, c.creator_id, c.is_public, c.is_event, "
    "c.is_secure, c.event_id, c.event_type, c.created_at FROM chats c ";

// The chats ?1 may see.
constexpr std::string_view kVisible =
    "(c.is_public = 1 OR EXISTS (SELECT 1 FROM chat_members v "
    "WHERE v.chat_id = c.id AND v.account_id = ?1))";

Chat read_chat(const Statement& statement) {
    return Chat{
        .id = statement.integer(0),
        .name = statement.text(1),
        .description = statement.text(2),
        .avatar = statement.text(3),
        .creator_id = statement.is_null(4) ? std::nullopt : std::optional(statement.integer(4)),
        .is_public = statement.integer(5) != 0,
        .is_event = statement.integer(6) != 0,
        .is_secure = statement.integer(7) != 0,
        .event_id = statement.text(8),
        .event_type = statement.text(9),
        .created_at = statement.integer(10)};
}

std::string list_query(ChatList list) {
    const std::string columns(kChatColumns);
    const std::string visible(kVisible);
    // An inner join, so only chats the account belongs to remain.
    const std::string member = "JOIN chat_members m ON m.chat_id = c.id AND m.account_id = ?1 ";
    // Newest activity first, as the lists are usually shown.
    const std::string by_activity =
        " ORDER BY COALESCE((SELECT MAX(n.id) FROM messages n WHERE n.chat_id = c.id), 0) DESC, "
        "c.id DESC";
    switch (list) {
        case ChatList::personal:
            return columns + member + "WHERE c.is_public = 0 AND c.is_event = 0" + by_activity;
        case ChatList::public_:
            // Every public non-event chat, whether joined or not; chats the account belongs to
            // come first, then by id.
            return columns +
                   "WHERE c.is_public = 1 AND c.is_event = 0 ORDER BY EXISTS (SELECT 1 FROM "
                   "chat_members v WHERE v.chat_id = c.id AND v.account_id = ?1) DESC, c.id";
        case ChatList::events:
            return columns + "WHERE c.is_event = 1 AND " + visible + " ORDER BY c.id";
        case ChatList::favorites:
            // Needs a mark row with is_favorite = 1 and the chat still visible, so a favorite the
            // user can no longer see drops out.
            return columns +
                   "JOIN chat_marks k ON k.chat_id = c.id AND k.account_id = ?1 "
                   "AND k.is_favorite = 1 WHERE " +
                   visible + " ORDER BY c.id";
        case ChatList::postable:
            // Every chat with a membership row, public and event chats included.
            return columns + member + by_activity;
        case ChatList::all_visible:
            return columns + "WHERE " + visible + " ORDER BY c.id";
    }
    // Reached only for a value outside the enumerators.
    throw std::logic_error("unknown chat list");
}

std::optional<std::int64_t> single_integer(Statement& statement) {
    // MAX over no rows returns one NULL row, so both no row and NULL give nullopt.
    if (!statement.step() || statement.is_null(0)) {
        return std::nullopt;
    }
    return statement.integer(0);
}

}  // namespace

std::int64_t create_chat(Database& db, const NewChat& chat, UnixSeconds now) {
    // The chat and its memberships are written under one transaction, which is committed after all
    // inserts.
    Transaction transaction(db);
    db.execute(
        "INSERT INTO chats (name, description, avatar, creator_id, is_public, is_event, "
        "is_secure, event_id, event_type, unique_key, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        chat.name, chat.description, chat.avatar, chat.creator_id, chat.is_public, chat.is_event,
        chat.is_secure, chat.event_id, chat.event_type, chat.unique_key, now);
    const std::int64_t chat_id = db.last_insert_id();
    for (const std::int64_t member : chat.members) {
        // A member without an entry in member_keys gets NULL.
        const auto key = chat.member_keys.find(member);
        // OR IGNORE skips a conflicting row instead of aborting the creation.
        db.execute(
            "INSERT OR IGNORE INTO chat_members (chat_id, account_id, specific_key) "
            "VALUES (?, ?, ?)",
            chat_id, member,
            key == chat.member_keys.end() ? std::nullopt : std::optional(key->second));
    }
    transaction.commit();
    return chat_id;
}

std::optional<Chat> find_chat(Database& db, std::int64_t chat_id) {
    auto statement = db.prepare(std::string(kChatColumns) + "WHERE c.id = ?");
    statement.bind_all(chat_id);
    if (!statement.step()) {
        return std::nullopt;
    }
    return read_chat(statement);
}

std::int64_t saved_messages_chat(Database& db, std::int64_t account_id, UnixSeconds now) {
    // One key per account makes this get-or-create: repeated calls return the same id.
    const std::string key = "saved:" + std::to_string(account_id);
    auto statement = db.prepare("SELECT id FROM chats WHERE unique_key = ?");
    statement.bind_all(key);
    if (auto id = single_integer(statement)) {
        return *id;
    }
    return create_chat(db,
                       NewChat{.name = std::string(kSavedMessagesName),
                               .creator_id = account_id,
                               .unique_key = key,
                               .members = {account_id}},
                       now);
}

std::string direct_chat_key(std::int64_t first, std::int64_t second) {
    // Ordering the ids makes the key symmetric: (9, 4) and (4, 9) both give "direct:4:9".
    return "direct:" + std::to_string(std::min(first, second)) + ":" +
           std::to_string(std::max(first, second));
}

std::optional<std::int64_t> find_direct_chat(Database& db, std::int64_t first,
                                             std::int64_t second) {
    auto statement = db.prepare("SELECT id FROM chats WHERE unique_key = ?");
    statement.bind_all(direct_chat_key(first, second));
    return single_integer(statement);
}

std::optional<Membership> membership(Database& db, std::int64_t chat_id, std::int64_t account_id) {
    auto statement = db.prepare(
        "SELECT last_read, specific_key FROM chat_members WHERE chat_id = ? AND account_id = ?");
    statement.bind_all(chat_id, account_id);
    // nullopt means not a member.
    if (!statement.step()) {
        return std::nullopt;
    }
    return Membership{
        .last_read = statement.integer(0),
        .specific_key = statement.is_null(1) ? std::nullopt : std::optional(statement.text(1))};
}

bool can_see(Database& db, const Chat& chat, std::int64_t account_id) {
    // The same rule as kVisible, checked in C++.
    return chat.is_public || membership(db, chat.id, account_id).has_value();
}

void add_member(Database& db, std::int64_t chat_id, std::int64_t account_id) {
    // The mark starts at the newest message id, or 0 in an empty chat, so the new member has
    // nothing unread. OR IGNORE leaves a conflicting existing row and its mark as they are.
    db.execute(
        "INSERT OR IGNORE INTO chat_members (chat_id, account_id, last_read) VALUES (?, ?, ?)",
        chat_id, account_id, newest_message_id(db, chat_id).value_or(0));
}

void remove_member(Database& db, std::int64_t chat_id, std::int64_t account_id) {
    // Only the membership row goes, and its key map with it.
    db.execute("DELETE FROM chat_members WHERE chat_id = ? AND account_id = ?", chat_id,
               account_id);
}

void record_departure(Database& db, std::int64_t chat_id, std::int64_t account_id,
                      UnixSeconds now) {
    // The upsert keeps one row per pair, holding the latest departure time.
    db.execute(
        "INSERT INTO chat_departures (chat_id, account_id, left_at) VALUES (?, ?, ?) "
        "ON CONFLICT(chat_id, account_id) DO UPDATE SET left_at = excluded.left_at",
        chat_id, account_id, now);
}

bool take_departure(Database& db, std::int64_t chat_id, std::int64_t account_id,
                    UnixSeconds not_before) {
    // RETURNING yields a row only when one was deleted, so step() reports whether a departure at
    // or after not_before existed. It is consumed, so a second call returns false. Example:
    // left_at 100 with not_before 90 gives true; with 120 it gives false and the row stays.
    auto statement = db.prepare(
        "DELETE FROM chat_departures WHERE chat_id = ? AND account_id = ? AND left_at >= ? "
        "RETURNING chat_id");
    statement.bind_all(chat_id, account_id, not_before);
    return statement.step();
}

std::vector<std::int64_t> member_ids(Database& db, std::int64_t chat_id) {
    // Ordered by membership row id, the same order as members_of.
    auto statement =
        db.prepare("SELECT account_id FROM chat_members WHERE chat_id = ? ORDER BY id");
    statement.bind_all(chat_id);
    std::vector<std::int64_t> ids;
    while (statement.step()) {
        ids.push_back(statement.integer(0));
    }
    return ids;
}

std::int64_t raise_read_mark(Database& db, std::int64_t chat_id, std::int64_t account_id,
                             std::int64_t message_id) {
    const auto before = membership(db, chat_id, account_id);
    if (!before) {
        return 0;
    }
    // The mark only moves forward. Example: with mark 30, message 25 leaves it and message 40
    // raises it; both calls return 30.
    if (message_id > before->last_read) {
        db.execute("UPDATE chat_members SET last_read = ? WHERE chat_id = ? AND account_id = ?",
                   message_id, chat_id, account_id);
    }
    // Returns the mark as it was. A non-member gets 0, the same as a member who has read nothing.
    return before->last_read;
}

void set_mark(Database& db, std::int64_t chat_id, std::int64_t account_id, Mark mark, bool on) {
    // Ensures a row exists so the UPDATE has one to change; the other flag keeps its stored value
    // or the column default.
    db.execute("INSERT OR IGNORE INTO chat_marks (chat_id, account_id) VALUES (?, ?)", chat_id,
               account_id);
    db.execute(mark == Mark::favorite
                   ? "UPDATE chat_marks SET is_favorite = ? WHERE chat_id = ? AND account_id = ?"
                   : "UPDATE chat_marks SET is_muted = ? WHERE chat_id = ? AND account_id = ?",
               on, chat_id, account_id);
}

std::vector<Chat> chats_of(Database& db, std::int64_t account_id, ChatList list) {
    auto statement = db.prepare(list_query(list));
    // A single bind is enough because every list_query placeholder is ?1.
    statement.bind_all(account_id);
    std::vector<Chat> chats;
    while (statement.step()) {
        chats.push_back(read_chat(statement));
    }
    return chats;
}

std::int64_t add_message(Database& db, std::int64_t chat_id, std::int64_t author_id,
                         const Json& content, UnixSeconds now) {
    // Content is stored as dumped JSON text, which the record builders parse back.
    db.execute("INSERT INTO messages (chat_id, author_id, content, created_at) VALUES (?, ?, ?, ?)",
               chat_id, author_id, content.dump(), now);
    return db.last_insert_id();
}

std::optional<std::int64_t> newest_message_id(Database& db, std::int64_t chat_id) {
    auto statement = db.prepare("SELECT MAX(id) FROM messages WHERE chat_id = ?");
    statement.bind_all(chat_id);
    return single_integer(statement);
}

std::int64_t unread_count(Database& db, std::int64_t chat_id, std::int64_t account_id,
                          std::int64_t last_read) {
    auto statement =
        db.prepare("SELECT COUNT(*) FROM messages WHERE chat_id = ? AND id > ? AND author_id != ?");
    statement.bind_all(chat_id, last_read, account_id);
    return single_integer(statement).value_or(0);
}

std::optional<std::int64_t> first_unread_id(Database& db, std::int64_t chat_id,
                                            std::int64_t account_id, std::int64_t last_read) {
    auto statement =
        db.prepare("SELECT MIN(id) FROM messages WHERE chat_id = ? AND id > ? AND author_id != ?");
    statement.bind_all(chat_id, last_read, account_id);
    return single_integer(statement);
}

}  // namespace corvexa::devserver
