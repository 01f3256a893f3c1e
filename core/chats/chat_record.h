// The chat record as the service sends it, and the rules of the chat lists built from it: kinds,
// invitation entries, sorting, the event and favourite splits and the counters merge. Plain
// functions on the records (JSON objects), no I/O.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvexa::chats {

enum class ChatKind { Personal, Public, Event, Saved };

inline constexpr std::string_view kSavedMessagesName = "cx_sm_title";
// The chat id of invitation entries: set aside, never shown.
inline constexpr std::string_view kInvitationId = "0";
// The public chat that never offers "Delete".
inline constexpr std::string_view kUndeletableChatId = "1";

// The id as text, whether the record holds a text or a number; empty when absent.
[[nodiscard]] std::string chat_id_of(const nlohmann::json& chat);
[[nodiscard]] std::string id_text(const nlohmann::json& value);

[[nodiscard]] ChatKind chat_kind(const nlohmann::json& chat);
[[nodiscard]] bool is_public(const nlohmann::json& chat);
[[nodiscard]] bool is_event(const nlohmann::json& chat);
[[nodiscard]] bool is_secure(const nlohmann::json& chat);

// Flags and values of additional_data.
[[nodiscard]] bool is_member(const nlohmann::json& chat);
[[nodiscard]] bool is_favorite(const nlohmann::json& chat);
[[nodiscard]] bool is_muted(const nlohmann::json& chat);
[[nodiscard]] const nlohmann::json& most_recent_message(const nlohmann::json& chat);
[[nodiscard]] std::optional<std::int64_t> last_message_id(const nlohmann::json& chat);

// Unix seconds of a number or a text of digits; nothing for anything else.
[[nodiscard]] std::optional<std::int64_t> seconds_of(const nlohmann::json& value);
// The most recent message's time; 0 when there is none.
[[nodiscard]] std::int64_t most_recent_time(const nlohmann::json& chat);

// A fetched list: the records shown, and the invitation entries set aside.
struct FetchedList {
    nlohmann::json kept = nlohmann::json::array();
    nlohmann::json set_aside = nlohmann::json::array();
};
[[nodiscard]] FetchedList set_aside_invitations(const nlohmann::json& list);

// Personal: newest most recent message first; chats without one last, all ties in server order.
void sort_personal(nlohmann::json& list);
// Public: members first, then as personal.
void sort_public(nlohmann::json& list);

struct EventSplit {
    nlohmann::json future = nlohmann::json::array();
    nlohmann::json past = nlohmann::json::array();
    nlohmann::json repeatable = nlohmann::json::array();
};
[[nodiscard]] EventSplit split_events(const nlohmann::json& list);

struct FavoriteSplit {
    nlohmann::json personal = nlohmann::json::array();
    nlohmann::json public_chats = nlohmann::json::array();
    nlohmann::json events = nlohmann::json::array();
};
[[nodiscard]] FavoriteSplit split_favorites(const nlohmann::json& list);

// The counters record's each_chat merged into every record of the list that has an entry:
// unread_messages = the entry's messages (0 when absent), and the entry's last_message content
// as the most recent message's content.
void merge_counters(nlohmann::json& list, const nlohmann::json& counters);

// Sets `flag` of additional_data on every record of the list with that chat id.
void set_flag(nlohmann::json& list, std::string_view chat_id, std::string_view flag, bool value);
// The list without the records of that chat id.
void remove_chat(nlohmann::json& list, std::string_view chat_id);

// The input counters' limits of a chat's name and description.
inline constexpr std::size_t kLongestChatName = 50;
inline constexpr std::size_t kLongestChatDescription = 300;

// A text's length as the input counters count it: in UTF-16 code units.
[[nodiscard]] std::size_t utf16_length(std::string_view text);

// Whom a chat is created with: the picked names, each once. A secure chat adds the user (the
// chat key is wrapped for every member); any other never lists the user. None when the user is
// the only one picked: nothing is created.
[[nodiscard]] std::optional<std::vector<std::string>> chat_participants(
    const std::vector<std::string>& picked, std::string_view own_username, bool secure);

}  // namespace corvexa::chats
