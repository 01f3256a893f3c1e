// The members of the counters record, named once for both sides that build it: the client's
// record (counters_record.h) and the devserver's counters service.
#pragma once

#include <array>
#include <string_view>

namespace corvexa::counters::fields {

// The numbers, each 0 at the start.
inline constexpr std::array<std::string_view, 14> kNumbers = {
    "notifications",   "timeline",      "chats",          "chats_personal",
    "chats_public",    "chats_events",  "chats_favorite", "events",
    "events_personal", "events_public", "blogs",          "blogs_feed",
    "blogs_moments",   "calls"};

// chat id -> {messages, last_message}; an empty map at the start.
inline constexpr std::string_view kEachChat = "each_chat";

}  // namespace corvexa::counters::fields
