// The rules of an opened conversation: where the unread divider goes, where it opens, whether the
// user may send, merging a message into the list by id, and the contents the user sends (the
// quote block, an action notice).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace corvexa::messages {

// The chat's last_message_id when there are unread messages; nothing otherwise.
[[nodiscard]] std::optional<std::int64_t> divider_before(const nlohmann::json& chat,
                                                         std::int64_t unread);

// The message the conversation opens at: the address's message when listed, else the chat's
// last_message_id when listed; nothing (the bottom) otherwise.
[[nodiscard]] std::optional<std::int64_t> open_at(const nlohmann::json& chat,
                                                  const nlohmann::json& messages,
                                                  std::string_view hash);

enum class CanSend { Yes, NotMember, NoKey };
[[nodiscard]] CanSend can_send(const nlohmann::json& chat, bool key_derived);
[[nodiscard]] std::string_view can_send_name(CanSend value);

// Puts the record in the list: replaces the listed record with the same message id, else
// appends it. Returns whether it was appended.
bool merge_by_id(nlohmann::json& messages, nlohmann::json record);

// The listed record with that message id; null when none.
[[nodiscard]] nlohmann::json find_message(const nlohmann::json& messages, std::int64_t id);

// The listed record whose content carries that client id (an outbox message the service
// already took); null when none.
[[nodiscard]] nlohmann::json find_by_client_id(const nlohmann::json& messages,
                                               std::string_view client_id);

// The quote part of a content: the quoted author ("@" + name) with their first and last name
// from their profile when it has both, the quoted record's avatar, its id and the record.
[[nodiscard]] nlohmann::json quote_block(const nlohmann::json& quoted,
                                         const nlohmann::json& profile);

// The actor of the user's own action messages: the account's user name, full name (the
// non-blank parts of first, third and last name) and avatar.
[[nodiscard]] nlohmann::json own_actor(const nlohmann::json& username,
                                       const nlohmann::json& first_name,
                                       const nlohmann::json& third_name,
                                       const nlohmann::json& last_name,
                                       const nlohmann::json& avatar);

// An action message's content: the actor, the action and the time as a text of Unix seconds.
[[nodiscard]] nlohmann::json action_content(nlohmann::json actor, std::string_view action,
                                            std::int64_t unix_seconds);

}  // namespace corvexa::messages
