// The polls tables of the devserver: polls, their answer options and votes, and the poll record
// joined into a poll message as `poll` (with the viewer's own `voted_for`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devserver/clock.h"
#include "devserver/responses.h"

namespace corvexa::devserver {

class Database;

struct Poll {
    std::int64_t id = 0;
    std::int64_t chat_id = 0;
    std::int64_t creator_id = 0;
    std::string name;
    std::optional<std::string> description;
    bool is_anonymous = false;
    bool is_multiple_choices = false;
    UnixSeconds created_at = 0;
};

struct NewPoll {
    std::int64_t chat_id = 0;
    std::int64_t creator_id = 0;
    std::string name;
    std::optional<std::string> description;
    bool is_anonymous = false;
    bool is_multiple_choices = false;
    std::vector<std::string> options;
};

std::int64_t create_poll(Database& db, const NewPoll& poll, UnixSeconds now);
[[nodiscard]] std::optional<Poll> find_poll(Database& db, std::int64_t poll_id);
void delete_poll(Database& db, std::int64_t poll_id);

// The options of a poll, oldest first: {option_id, option_name, percentage_votes (0 to 1 of all
// the poll's votes), votes_count}.
[[nodiscard]] Json options_json(Database& db, std::int64_t poll_id);
[[nodiscard]] std::optional<Json> option_json(Database& db, std::int64_t poll_id,
                                              std::int64_t option_id);
std::int64_t add_option(Database& db, std::int64_t poll_id, const std::string& name);
void delete_option(Database& db, std::int64_t option_id);

// The options `account_id` voted for.
[[nodiscard]] std::vector<std::int64_t> votes_of(Database& db, std::int64_t poll_id,
                                                 std::int64_t account_id);
// False when the vote was already there.
bool add_vote(Database& db, std::int64_t option_id, std::int64_t account_id);
// False when there was none.
bool remove_vote(Database& db, std::int64_t option_id, std::int64_t account_id);

// The poll record as `viewer` sees it (voted_for: the viewer's own votes).
[[nodiscard]] Json poll_json(Database& db, const Poll& poll, std::int64_t viewer);
// The results record: the options with, per option id, the voters {username, avatar}.
[[nodiscard]] Json results_json(Database& db, const Poll& poll);
// The polls `creator_id` made in the chat, newest first.
[[nodiscard]] Json polls_json(Database& db, std::int64_t chat_id, std::int64_t creator_id,
                              std::int64_t viewer);

// A message whose content names a poll gets that poll as `poll` (as `viewer` sees it); one whose
// poll is gone has none. Lists are joined message by message.
void join_poll(Database& db, Json& message, std::int64_t viewer);
void join_polls(Database& db, Json& messages, std::int64_t viewer);

// The ids of the chat's messages that name the poll.
[[nodiscard]] std::vector<std::int64_t> poll_message_ids(Database& db, std::int64_t chat_id,
                                                         std::int64_t poll_id);

}  // namespace corvexa::devserver
