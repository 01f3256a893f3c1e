// The records the chats and messages services answer with: the chat record as one user sees it,
// the participant record and the message record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devserver/ops/chat_store.h"
#include "devserver/responses.h"

namespace corvexa::devserver {

// Whether the user chose to show the chat in safe mode.
[[nodiscard]] bool shown_in_safe_mode(Database& db, std::int64_t chat_id, std::int64_t account_id);
// The chat record as `account_id` sees it: the caller's own flags, read state and key map.
[[nodiscard]] Json chat_json(Database& db, const Chat& chat, std::int64_t account_id);
// The name the user sees: the stored one, or for a chat without one (a direct chat) the other
// members' names.
[[nodiscard]] std::string shown_name(Database& db, const Chat& chat, std::int64_t account_id);
[[nodiscard]] Json participants_json(Database& db, std::int64_t chat_id);
// The chat's messages, oldest first. The viewer's own reactions and bookmarks are marked (none
// without a viewer).
[[nodiscard]] Json messages_json(Database& db, std::int64_t chat_id, std::int64_t viewer_id = 0);
[[nodiscard]] std::optional<Json> message_json(Database& db, std::int64_t chat_id,
                                               std::int64_t message_id, std::int64_t viewer_id = 0);
// The content of the chat's newest message, when it has one.
[[nodiscard]] std::optional<Json> newest_content(Database& db, std::int64_t chat_id);

// The display name of an account: first and last name, else the user name.
[[nodiscard]] std::string full_name(Database& db, std::int64_t account_id);

}  // namespace corvexa::devserver
