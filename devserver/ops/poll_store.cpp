/*
 * Keeps polls, their options and their votes in the polls, poll_options and poll_votes tables, and
 * builds their JSON records. A message points at a poll through a "poll" key in its content.
 * join_poll reads that key, checks that the poll belongs to the message's chat and attaches the
 * viewer's poll record to message records built elsewhere. Vote counts are not stored: each
 * options read counts poll_votes rows and divides by the poll's total, so the records follow the
 * vote tables directly.
 */
#include "devserver/ops/poll_store.h"

#include <charconv>

#include "devserver/db.h"

namespace corvexa::devserver {
namespace {

// Ends in a space so a WHERE clause can be appended. Its column order is the order of the indexes
// read_poll reads.
constexpr std::string_view kPollColumns =
    "SELECT id, chat_id, creator_id, name, description, is_anonymous, is_multiple_choices, "
    "created_at FROM polls ";

// A NULL description becomes nullopt, and poll_json and results_json then leave poll_description
// out.
Poll read_poll(const Statement& statement) {
    return Poll{
        .id = statement.integer(0),
        .chat_id = statement.integer(1),
        .creator_id = statement.integer(2),
        .name = statement.text(3),
        .description = statement.is_null(4) ? std::nullopt : std::optional(statement.text(4)),
        .is_anonymous = statement.integer(5) != 0,
        .is_multiple_choices = statement.integer(6) != 0,
        .created_at = statement.integer(7)};
}

// A poll id in a message content: a number or the text of one.
std::optional<std::int64_t> poll_id_of(const Json& content) {
    // Anything that is not an object, such as an encrypted content without a "poll" key, has no
    // poll. Text must be all digits: "12" gives 12, while "x12" or "12 " give nullopt.
    if (!content.is_object()) {
        return std::nullopt;
    }
    const auto found = content.find("poll");
    if (found == content.end()) {
        return std::nullopt;
    }
    if (found->is_number_integer()) {
        return found->get<std::int64_t>();
    }
    if (found->is_string()) {
        const auto& text = found->get_ref<const std::string&>();
        std::int64_t id = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
        if (error == std::errc{} && end == text.data() + text.size()) {
            return id;
        }
    }
    return std::nullopt;
}

// percentage_votes is a fraction, not a percent: 1 vote of 4 gives 0.25. With no votes at all it
// is 0.0, which avoids dividing by zero.
Json option_of(const Statement& statement, std::int64_t total) {
    const std::int64_t count = statement.integer(2);
    return {{"option_id", statement.integer(0)},
            {"option_name", statement.text(1)},
            {"percentage_votes", total > 0 ? static_cast<double>(count) / total : 0.0},
            {"votes_count", count}};
}

// Counts votes, not voters. In a multiple-choice poll, one person voting for two options adds 2,
// so the fractions sum to 1 over votes.
std::int64_t total_votes(Database& db, std::int64_t poll_id) {
    auto statement = db.prepare(
        "SELECT COUNT(*) FROM poll_votes v JOIN poll_options o ON o.id = v.option_id "
        "WHERE o.poll_id = ?");
    statement.bind_all(poll_id);
    return statement.step() ? statement.integer(0) : 0;
}

// The third column counts each option's votes with a correlated subquery; option_of reads it at
// index 2.
constexpr std::string_view kOptionColumns =
    "SELECT o.id, o.name, (SELECT COUNT(*) FROM poll_votes v WHERE v.option_id = o.id) "
    "FROM poll_options o ";

}  // namespace

std::int64_t create_poll(Database& db, const NewPoll& poll, UnixSeconds now) {
    // The poll row and all its options are written inside one transaction, which is committed only
    // after the last option is in.
    Transaction transaction(db);
    db.prepare(
          "INSERT INTO polls (chat_id, creator_id, name, description, is_anonymous, "
          "is_multiple_choices, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bind_all(poll.chat_id, poll.creator_id, poll.name, poll.description, poll.is_anonymous,
                  poll.is_multiple_choices, now)
        .run();
    // Read right after the poll insert, before the option inserts replace the last insert id.
    const std::int64_t id = db.last_insert_id();
    // Options are inserted in list order, so their ids follow it and ORDER BY o.id returns them in
    // the order given.
    for (const std::string& option : poll.options) {
        (void)add_option(db, id, option);
    }
    transaction.commit();
    return id;
}

std::optional<Poll> find_poll(Database& db, std::int64_t poll_id) {
    auto statement = db.prepare(std::string(kPollColumns) + "WHERE id = ?");
    statement.bind_all(poll_id);
    if (!statement.step()) {
        return std::nullopt;
    }
    return read_poll(statement);
}

void delete_poll(Database& db, std::int64_t poll_id) {
    db.prepare("DELETE FROM polls WHERE id = ?").bind_all(poll_id).run();
}

Json options_json(Database& db, std::int64_t poll_id) {
    const std::int64_t total = total_votes(db, poll_id);
    auto statement = db.prepare(std::string(kOptionColumns) + "WHERE o.poll_id = ? ORDER BY o.id");
    statement.bind_all(poll_id);
    Json list = Json::array();
    while (statement.step()) {
        list.push_back(option_of(statement, total));
    }
    return list;
}

// nullopt also when the option exists but belongs to another poll.
std::optional<Json> option_json(Database& db, std::int64_t poll_id, std::int64_t option_id) {
    const std::int64_t total = total_votes(db, poll_id);
    auto statement = db.prepare(std::string(kOptionColumns) + "WHERE o.poll_id = ? AND o.id = ?");
    statement.bind_all(poll_id, option_id);
    if (!statement.step()) {
        return std::nullopt;
    }
    return option_of(statement, total);
}

std::int64_t add_option(Database& db, std::int64_t poll_id, const std::string& name) {
    db.prepare("INSERT INTO poll_options (poll_id, name) VALUES (?, ?)")
        .bind_all(poll_id, name)
        .run();
    return db.last_insert_id();
}

void delete_option(Database& db, std::int64_t option_id) {
    db.prepare("DELETE FROM poll_options WHERE id = ?").bind_all(option_id).run();
}

// Sorted by option id; empty when the person has not voted.
std::vector<std::int64_t> votes_of(Database& db, std::int64_t poll_id, std::int64_t account_id) {
    auto statement = db.prepare(
        "SELECT v.option_id FROM poll_votes v JOIN poll_options o ON o.id = v.option_id "
        "WHERE o.poll_id = ? AND v.account_id = ? ORDER BY v.option_id");
    statement.bind_all(poll_id, account_id);
    std::vector<std::int64_t> ids;
    while (statement.step()) {
        ids.push_back(statement.integer(0));
    }
    return ids;
}

// False when OR IGNORE skipped the row and nothing was written.
bool add_vote(Database& db, std::int64_t option_id, std::int64_t account_id) {
    auto statement =
        db.prepare("INSERT OR IGNORE INTO poll_votes (option_id, account_id) VALUES (?, ?)");
    statement.bind_all(option_id, account_id).run();
    return db.changes() > 0;
}

// False when there was no such vote to delete.
bool remove_vote(Database& db, std::int64_t option_id, std::int64_t account_id) {
    db.prepare("DELETE FROM poll_votes WHERE option_id = ? AND account_id = ?")
        .bind_all(option_id, account_id)
        .run();
    return db.changes() > 0;
}

// voted_for depends on the viewer, so the same poll yields a different record for each viewer.
Json poll_json(Database& db, const Poll& poll, std::int64_t viewer) {
    Json record = {{"poll_id", poll.id},
                   {"poll_name", poll.name},
                   {"is_anonymous", poll.is_anonymous},
                   {"is_multiple_choices", poll.is_multiple_choices},
                   {"options", options_json(db, poll.id)},
                   {"voted_for", votes_of(db, poll.id, viewer)},
                   {"creation_datetime", poll.created_at}};
    if (poll.description) {
        record["poll_description"] = *poll.description;
    }
    return record;
}

Json results_json(Database& db, const Poll& poll) {
    Json votes = Json::object();
    // A LEFT JOIN with COALESCE gives voters without a profile row an empty avatar instead of
    // dropping them.
    auto voters = db.prepare(
        "SELECT v.option_id, a.username, COALESCE(p.avatar, '') FROM poll_votes v "
        "JOIN poll_options o ON o.id = v.option_id JOIN accounts a ON a.id = v.account_id "
        "LEFT JOIN account_profiles p ON p.account_id = a.id WHERE o.poll_id = ? "
        "ORDER BY v.option_id, a.username");
    voters.bind_all(poll.id);
    Json options = options_json(db, poll.id);
    for (const Json& option : options) {
        // Keys are option ids as text, because JSON object keys are strings. Seeding every option
        // first makes options without voters still appear, for example {"7": {"users": []}}.
        votes[std::to_string(option["option_id"].get<std::int64_t>())] = {{"users", Json::array()}};
    }
    while (voters.step()) {
        Json user = {{"username", voters.text(1)}, {"avatar", voters.text(2)}};
        // Voters come only from this poll's options, so each key was already seeded above.
        votes[std::to_string(voters.integer(0))]["users"].push_back(std::move(user));
    }
    // An anonymous poll hides all voters behind an empty object, although the voter query still
    // ran.
    Json record = {{"poll_name", poll.name},
                   {"is_anonymous", poll.is_anonymous},
                   {"options", std::move(options)},
                   {"votes", poll.is_anonymous ? Json::object() : std::move(votes)}};
    if (poll.description) {
        record["poll_description"] = *poll.description;
    }
    return record;
}

Json polls_json(Database& db, std::int64_t chat_id, std::int64_t creator_id, std::int64_t viewer) {
    // Only the polls by one creator in one chat, newest first. Rows are collected before poll_json
    // issues its own queries.
    auto statement = db.prepare(std::string(kPollColumns) +
                                "WHERE chat_id = ? AND creator_id = ? ORDER BY id DESC");
    statement.bind_all(chat_id, creator_id);
    std::vector<Poll> polls;
    while (statement.step()) {
        polls.push_back(read_poll(statement));
    }
    Json list = Json::array();
    for (const Poll& poll : polls) {
        list.push_back(poll_json(db, poll, viewer));
    }
    return list;
}

// Messages that are not objects, or whose content names no poll, are left untouched. When the poll
// is missing or belongs to another chat, any "poll" key is erased. Content {"poll": "9"} in chat 3
// gets poll 9 only if poll 9's chat is 3.
void join_poll(Database& db, Json& message, std::int64_t viewer) {
    if (!message.is_object()) {
        return;
    }
    const auto content = message.find("content");
    const auto id = content == message.end() ? std::nullopt : poll_id_of(*content);
    if (!id) {
        return;
    }
    const auto poll = find_poll(db, *id);
    const auto chat = message.find("chat");
    // The message's "chat" field must hold the same JSON number as the poll's chat id.
    if (poll && chat != message.end() && *chat == Json(poll->chat_id)) {
        message["poll"] = poll_json(db, *poll, viewer);
    } else {
        message.erase("poll");
    }
}

void join_polls(Database& db, Json& messages, std::int64_t viewer) {
    // A value that is not an array is ignored rather than refused.
    if (!messages.is_array()) {
        return;
    }
    for (Json& message : messages) {
        join_poll(db, message, viewer);
    }
}

std::vector<std::int64_t> poll_message_ids(Database& db, std::int64_t chat_id,
                                           std::int64_t poll_id) {
    // CAST AS TEXT lets content that holds the number 9 and content that holds the text "9" both
    // match the bound "9".
    auto statement = db.prepare(
        "SELECT id FROM messages WHERE chat_id = ? AND CAST(json_extract(content, '$.poll') AS "
        "TEXT) = ? ORDER BY id");
    statement.bind_all(chat_id, std::to_string(poll_id));
    std::vector<std::int64_t> ids;
    while (statement.step()) {
        ids.push_back(statement.integer(0));
    }
    return ids;
}

}  // namespace corvexa::devserver
