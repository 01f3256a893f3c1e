/*
 * Builds the JSON records that the chat and message services return, reading accounts,
 * memberships, marks and messages with SQL. Account rows share one column layout read by
 * read_person. members_of loads a chat's members and their read marks once per record, so
 * readers_json and most_recent_message judge what was read from the same list. chat_json joins the
 * caller's membership, favorite and mute marks, safe-mode approval, unread count and opening
 * message into one record; the caller's key map is added only when they are a member. Message
 * records also call is_bookmarked and reaction_summaries for each message with the viewer's id.
 */
#include "devserver/ops/chat_records.h"

#include <algorithm>

#include "devserver/db.h"
#include "devserver/ops/message_marks.h"

namespace corvexa::devserver {
namespace {

struct Person {
    std::int64_t id = 0;
    std::string username;
    std::string fullname;
    std::string avatar;
    // Filled only by members_of; find_person leaves it at 0.
    std::int64_t last_read = 0;
};

// Columns 0 to 4 are in the order read_person reads them. The trailing space lets callers append
// their own WHERE clause.
constexpr std::string_view kPersonColumns =
    "SELECT a.id, a.username, a.first_name, a.last_name, COALESCE(p.avatar, '') FROM accounts a "
    "LEFT JOIN account_profiles p ON p.account_id = a.id ";

// Examples: "Ann" and "Lee" give "Ann Lee", "" and "Lee" give "Lee", and both empty give the
// username.
std::string joined_name(const std::string& first, const std::string& last,
                        const std::string& username) {
    std::string name = first;
    if (!last.empty()) {
        name += name.empty() ? last : " " + last;
    }
    return name.empty() ? username : name;
}

Person read_person(const Statement& statement) {
    return Person{.id = statement.integer(0),
                  .username = statement.text(1),
                  .fullname = joined_name(statement.text(2), statement.text(3), statement.text(1)),
                  .avatar = statement.text(4)};
}

// The members in the order they joined, with their read marks.
std::vector<Person> members_of(Database& db, std::int64_t chat_id) {
    // Same five columns as kPersonColumns plus last_read at index 5, so read_person can read the
    // shared part.
    auto with_marks = db.prepare(
        "SELECT a.id, a.username, a.first_name, a.last_name, COALESCE(p.avatar, ''), m.last_read "
        "FROM chat_members m JOIN accounts a ON a.id = m.account_id "
        "LEFT JOIN account_profiles p ON p.account_id = a.id WHERE m.chat_id = ? ORDER BY m.id");
    with_marks.bind_all(chat_id);
    std::vector<Person> members;
    while (with_marks.step()) {
        Person person = read_person(with_marks);
        person.last_read = with_marks.integer(5);
        members.push_back(std::move(person));
    }
    return members;
}

std::optional<Person> find_person(Database& db, std::int64_t account_id) {
    auto statement = db.prepare(std::string(kPersonColumns) + "WHERE a.id = ?");
    statement.bind_all(account_id);
    if (!statement.step()) {
        return std::nullopt;
    }
    return read_person(statement);
}

Json parse_stored(const std::string& text) {
    // Text that fails to parse becomes a discarded value instead of throwing, so one malformed row
    // does not fail a listing.
    return Json::parse(text, nullptr, false);
}

// {username, user_avatar} of the members other than the author whose read mark reaches the id.
Json readers_json(const std::vector<Person>& members, std::int64_t message_id,
                  std::int64_t author_id) {
    Json readers = Json::array();
    for (const Person& member : members) {
        // Example: a member with last_read 40 is listed for message 40 but not for 41. The author
        // is never listed for their own message.
        if (member.id != author_id && member.last_read >= message_id) {
            readers.push_back({{"username", member.username}, {"user_avatar", member.avatar}});
        }
    }
    return readers;
}

constexpr std::string_view kMessageColumns =
    "SELECT m.id, m.chat_id, m.author_id, a.username, COALESCE(p.avatar, ''), m.content, "
    "m.created_at, m.is_edited, m.is_deleted FROM messages m "
    "JOIN accounts a ON a.id = m.author_id LEFT JOIN account_profiles p ON p.account_id = "
    "m.author_id ";

Json read_message(Database& db, const Statement& statement, const std::vector<Person>& members,
                  std::int64_t viewer_id) {
    const std::int64_t id = statement.integer(0);
    const std::int64_t author_id = statement.integer(2);
    // Indexes follow kMessageColumns; content is sent parsed, not as the stored text.
    return {{"message_id", id},
            {"chat", statement.integer(1)},
            {"author", statement.text(3)},
            {"author_avatar", statement.text(4)},
            {"content", parse_stored(statement.text(5))},
            {"creation_datetime", statement.integer(6)},
            {"is_edited", statement.integer(7) != 0},
            {"is_deleted", statement.integer(8) != 0},
            {"is_bookmarked", is_bookmarked(db, id, viewer_id)},
            {"reactions", reaction_summaries(db, id, viewer_id)},
            {"readed_by", readers_json(members, id, author_id)}};
}

// The message the conversation opens at and draws the unread divider above: the first one the
// user has not read (and did not write), else the newest.
std::optional<std::int64_t> opening_message(Database& db, std::int64_t chat_id,
                                            std::int64_t account_id, std::int64_t last_read) {
    if (auto id = first_unread_id(db, chat_id, account_id, last_read)) {
        return id;
    }
    // Gives nullopt only when the chat has no messages at all.
    return newest_message_id(db, chat_id);
}

Json most_recent_message(Database& db, std::int64_t chat_id, const std::vector<Person>& members) {
    auto statement = db.prepare(
        "SELECT id, author_id, content, created_at FROM messages WHERE chat_id = ? "
        "ORDER BY id DESC LIMIT 1");
    statement.bind_all(chat_id);
    if (!statement.step()) {
        return nullptr;
    }
    const std::int64_t id = statement.integer(0);
    const std::int64_t author_id = statement.integer(1);
    // Read means at least one member other than the author has a mark at or past it. With only the
    // author present, the status stays "delivered".
    const bool read = std::ranges::any_of(members, [&](const Person& member) {
        return member.id != author_id && member.last_read >= id;
    });
    return {{"content", parse_stored(statement.text(2))},
            {"status", read ? "read" : "delivered"},
            {"creation_datetime", statement.integer(3)}};
}

// The pair is (favorite, muted). A user who never set a mark has no row and gets both false.
std::pair<bool, bool> marks_of(Database& db, std::int64_t chat_id, std::int64_t account_id) {
    auto statement = db.prepare(
        "SELECT is_favorite, is_muted FROM chat_marks WHERE chat_id = ? AND account_id = ?");
    statement.bind_all(chat_id, account_id);
    if (!statement.step()) {
        return {false, false};
    }
    return {statement.integer(0) != 0, statement.integer(1) != 0};
}

}  // namespace

std::string full_name(Database& db, std::int64_t account_id) {
    const auto person = find_person(db, account_id);
    // An unknown account gives an empty string.
    return person ? person->fullname : std::string();
}

std::string shown_name(Database& db, const Chat& chat, std::int64_t account_id) {
    if (!chat.name.empty()) {
        return chat.name;
    }
    std::string name;
    // Members come in joining order. Example: members Ann, Bob and Cy seen by Ann give "Bob, Cy".
    for (const Person& member : members_of(db, chat.id)) {
        if (member.id != account_id) {
            name += (name.empty() ? "" : ", ") + member.fullname;
        }
    }
    // When no other member is left, the viewer's own name is used, or an empty string if their
    // account is gone.
    return name.empty() ? full_name(db, account_id) : name;
}

bool shown_in_safe_mode(Database& db, std::int64_t chat_id, std::int64_t account_id) {
    auto statement =
        db.prepare("SELECT 1 FROM chat_approvals WHERE chat_id = ? AND account_id = ?");
    statement.bind_all(chat_id, account_id);
    // A row's existence is the choice; no value column is read.
    return statement.step();
}

Json chat_json(Database& db, const Chat& chat, std::int64_t account_id) {
    const auto members = members_of(db, chat.id);
    // Empty for a non-member viewing a public chat, whose unread count, key map and subscription
    // then stay 0, absent or false.
    const auto own = membership(db, chat.id, account_id);
    const auto [is_favorite, is_muted] = marks_of(db, chat.id, account_id);
    const std::int64_t last_read = own ? own->last_read : 0;
    const auto creator = chat.creator_id ? find_person(db, *chat.creator_id) : std::nullopt;

    Json additional = {
        {"is_subscribed", own.has_value()},
        {"is_favorite", is_favorite},
        {"is_muted", is_muted},
        {"subscribers_count", members.size()},
    };
    // The key is left out, not set to null, when the chat has no messages.
    if (Json recent = most_recent_message(db, chat.id, members); !recent.is_null()) {
        additional["most_recent_message"] = std::move(recent);
    }
    // With a mark of 0, a non-member's opening message is the earliest one they did not write.
    const auto opening = opening_message(db, chat.id, account_id, own ? last_read : 0);
    // Explicit null when the chat has no messages.
    additional["last_message_id"] = opening ? Json(*opening) : Json(nullptr);
    if (chat.is_event) {
        additional["event"] = {{"event_id", chat.event_id}, {"event_type", chat.event_type}};
    }

    Json record = {
        {"chat_id", std::to_string(chat.id)},
        {"chat_name", shown_name(db, chat, account_id)},
        {"chat_description", chat.description},
        {"chat_avatar", chat.avatar},
        {"creator", creator ? creator->username : std::string()},
        {"is_public", chat.is_public},
        {"is_event", chat.is_event},
        {"is_secure", chat.is_secure},
        {"is_safe_mode", shown_in_safe_mode(db, chat.id, account_id)},
        {"creation_datetime", chat.created_at},
        {"unread_messages", own ? unread_count(db, chat.id, account_id, last_read) : 0},
        {"additional_data", std::move(additional)},
    };
    // Each member gets only their own key map.
    if (own && own->specific_key) {
        // Stored as JSON text and parsed back into an object here.
        record["specific_key"] = parse_stored(*own->specific_key);
    }
    return record;
}

Json participants_json(Database& db, std::int64_t chat_id) {
    Json list = Json::array();
    for (const Person& member : members_of(db, chat_id)) {
        list.push_back({{"id", member.id},
                        {"user", member.username},
                        {"user_data", {{"fullname", member.fullname}, {"avatar", member.avatar}}}});
    }
    return list;
}

Json messages_json(Database& db, std::int64_t chat_id, std::int64_t viewer_id) {
    const auto members = members_of(db, chat_id);
    // One members_of read serves every message's readers list.
    auto statement = db.prepare(std::string(kMessageColumns) + "WHERE m.chat_id = ? ORDER BY m.id");
    statement.bind_all(chat_id);
    Json list = Json::array();
    while (statement.step()) {
        list.push_back(read_message(db, statement, members, viewer_id));
    }
    return list;
}

std::optional<Json> message_json(Database& db, std::int64_t chat_id, std::int64_t message_id,
                                 std::int64_t viewer_id) {
    const auto members = members_of(db, chat_id);
    // Filtering by chat as well means that a message of another chat gives nullopt.
    auto statement = db.prepare(std::string(kMessageColumns) + "WHERE m.chat_id = ? AND m.id = ?");
    statement.bind_all(chat_id, message_id);
    if (!statement.step()) {
        return std::nullopt;
    }
    return read_message(db, statement, members, viewer_id);
}

std::optional<Json> newest_content(Database& db, std::int64_t chat_id) {
    auto statement =
        db.prepare("SELECT content FROM messages WHERE chat_id = ? ORDER BY id DESC LIMIT 1");
    statement.bind_all(chat_id);
    if (!statement.step()) {
        return std::nullopt;
    }
    return parse_stored(statement.text(0));
}

}  // namespace corvexa::devserver
