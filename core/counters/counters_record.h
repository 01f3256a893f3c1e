// The counters record: one per client, observable by every screen, all numbers 0 at the start.
//   notifications, timeline, chats, chats_personal, chats_public, chats_events, chats_favorite,
//   events, events_personal, events_public, blogs, blogs_feed, blogs_moments, calls,
//   each_chat: chat id -> {messages, last_message} (an empty map at the start).
#pragma once

#include <nlohmann/json.hpp>

namespace corvexa::counters {

[[nodiscard]] nlohmann::json empty_counters();

// The record after a counters answer: every member of the answer is copied (members not listed
// above too) except each_chat, whose entries replace those of the same chat id while the others
// stay. An answer that is not an object changes nothing.
[[nodiscard]] nlohmann::json merge_counters(nlohmann::json record, const nlohmann::json& answer);

// Whether the answer's `notifications` is above 0 (a number, or a text holding one).
[[nodiscard]] bool has_inapp_notifications(const nlohmann::json& answer);

}  // namespace corvexa::counters
