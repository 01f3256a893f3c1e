// What people add to a message besides its content: reactions (from the seeded catalogue),
// bookmarks, tags and the edit history. Shared by the message-actions service and the message
// record (chat_records.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devserver/clock.h"
#include "devserver/responses.h"

namespace corvexa::devserver {

class Database;

// [{reaction_id, reaction_name, reaction_data: {emoji}}]
[[nodiscard]] Json reaction_catalogue(Database& db);
[[nodiscard]] bool is_reaction(Database& db, std::int64_t reaction_id);

// The message's reaction summaries: [{reaction_id, emoji: {emoji}, count, is_my, mood}], by id.
[[nodiscard]] Json reaction_summaries(Database& db, std::int64_t message_id,
                                      std::int64_t viewer_id);
// One reaction per person and message: a new one replaces theirs.
void set_reaction(Database& db, std::int64_t message_id, std::int64_t account_id,
                  std::int64_t reaction_id);
void remove_reaction(Database& db, std::int64_t message_id, std::int64_t account_id);

[[nodiscard]] bool is_bookmarked(Database& db, std::int64_t message_id, std::int64_t account_id);
void set_bookmark(Database& db, std::int64_t message_id, std::int64_t account_id, bool on);

// [{tag_name}] in the order they were added.
[[nodiscard]] Json message_tags(Database& db, std::int64_t message_id);
// False when the message already has the tag.
[[nodiscard]] bool add_tag(Database& db, std::int64_t message_id, const std::string& tag);
void remove_tag(Database& db, std::int64_t message_id, const std::string& tag);

// [{change_datetime, previous_content}], oldest first.
[[nodiscard]] Json message_history(Database& db, std::int64_t message_id);
void add_history(Database& db, std::int64_t message_id, const Json& previous_content,
                 UnixSeconds when);

}  // namespace corvexa::devserver
