// The chats and messages tables of the devserver: chats, membership with read marks and key
// maps, each user's marks, the lists, messages. Shared by the chats and messages services, the
// development control and the demo seed; the records answered are in chat_records.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/clock.h"
#include "devserver/responses.h"

namespace corvexa::devserver {

class Database;

// The name that marks a user's saved-messages chat.
inline constexpr std::string_view kSavedMessagesName = "cx_sm_title";

struct Chat {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    std::string avatar;
    std::optional<std::int64_t> creator_id;
    bool is_public = false;
    bool is_event = false;
    bool is_secure = false;
    std::string event_id;
    std::string event_type;  // "future", "past" or "repeatable"
    UnixSeconds created_at = 0;
};

[[nodiscard]] inline bool is_saved_messages(const Chat& chat) {
    return chat.name == kSavedMessagesName;
}

struct NewChat {
    std::string name;
    std::string description;
    std::string avatar;
    std::optional<std::int64_t> creator_id;
    bool is_public = false;
    bool is_event = false;
    bool is_secure = false;
    std::string event_id;
    std::string event_type;
    std::optional<std::string> unique_key;
    std::vector<std::int64_t> members;  // in order; the creator is not added by itself
    // member -> that member's key map (JSON text as received), secure chats only
    std::map<std::int64_t, std::string> member_keys;
};

[[nodiscard]] std::int64_t create_chat(Database& db, const NewChat& chat, UnixSeconds now);
[[nodiscard]] std::optional<Chat> find_chat(Database& db, std::int64_t chat_id);

// The user's saved-messages chat, made on first use.
std::int64_t saved_messages_chat(Database& db, std::int64_t account_id, UnixSeconds now);
// The direct personal chat of two users, when they have one.
[[nodiscard]] std::optional<std::int64_t> find_direct_chat(Database& db, std::int64_t first,
                                                           std::int64_t second);
[[nodiscard]] std::string direct_chat_key(std::int64_t first, std::int64_t second);

// Membership. The read mark is the id of the last message the member has read.
struct Membership {
    std::int64_t last_read = 0;
    std::optional<std::string> specific_key;
};
[[nodiscard]] std::optional<Membership> membership(Database& db, std::int64_t chat_id,
                                                   std::int64_t account_id);
// A public chat is seen by everyone signed in; any other only by its members.
[[nodiscard]] bool can_see(Database& db, const Chat& chat, std::int64_t account_id);
// Joins with everything so far read (a newcomer does not inherit a backlog of unread messages).
void add_member(Database& db, std::int64_t chat_id, std::int64_t account_id);
void remove_member(Database& db, std::int64_t chat_id, std::int64_t account_id);
// A member left at `now`: they may post one more message (the notice of leaving) for a while.
void record_departure(Database& db, std::int64_t chat_id, std::int64_t account_id, UnixSeconds now);
// Uses up a departure recorded at `not_before` or later; false when there is none.
[[nodiscard]] bool take_departure(Database& db, std::int64_t chat_id, std::int64_t account_id,
                                  UnixSeconds not_before);
[[nodiscard]] std::vector<std::int64_t> member_ids(Database& db, std::int64_t chat_id);
// Raises the member's read mark to `message_id`; a lower one changes nothing. The mark before.
std::int64_t raise_read_mark(Database& db, std::int64_t chat_id, std::int64_t account_id,
                             std::int64_t message_id);

enum class Mark { favorite, muted };
void set_mark(Database& db, std::int64_t chat_id, std::int64_t account_id, Mark mark, bool on);

// The chats of each list as the user may see them.
enum class ChatList { personal, public_, events, favorites, postable, all_visible };
[[nodiscard]] std::vector<Chat> chats_of(Database& db, std::int64_t account_id, ChatList list);

// Messages.
std::int64_t add_message(Database& db, std::int64_t chat_id, std::int64_t author_id,
                         const Json& content, UnixSeconds now);
[[nodiscard]] std::optional<std::int64_t> newest_message_id(Database& db, std::int64_t chat_id);
// Messages after the read mark that the user did not write: how many, and the first.
[[nodiscard]] std::int64_t unread_count(Database& db, std::int64_t chat_id, std::int64_t account_id,
                                        std::int64_t last_read);
[[nodiscard]] std::optional<std::int64_t> first_unread_id(Database& db, std::int64_t chat_id,
                                                          std::int64_t account_id,
                                                          std::int64_t last_read);

}  // namespace corvexa::devserver
