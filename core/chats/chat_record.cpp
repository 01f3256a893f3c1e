/*
 * Reads and reshapes chat records held as JSON objects. Every accessor goes through member, which
 * answers a shared null value for a missing field or a non-object. Lookups therefore chain through
 * additional_data without checks, and anything absent reads as false, empty or nothing. The splits
 * and set_aside_invitations copy records into new arrays, while sorting, merge_counters, set_flag
 * and remove_chat change the given array in place; each does nothing when handed something that is
 * not an array.
 */
#include "chats/chat_record.h"

#include <algorithm>
#include <charconv>

namespace corvexa::chats {
namespace {

using nlohmann::json;

const json& null_json() {
    static const json null;
    return null;
}

const json& member(const json& object, std::string_view name) {
    if (!object.is_object()) {
        return null_json();
    }
    const auto found = object.find(name);
    return found == object.end() ? null_json() : *found;
}

// Only a real JSON true counts; a string such as "true" or the number 1 reads as false.
bool flag(const json& object, std::string_view name) {
    const json& value = member(object, name);
    return value.is_boolean() && value.get<bool>();
}

bool additional_flag(const json& chat, std::string_view name) {
    return flag(member(chat, "additional_data"), name);
}

// Copies the array out and sorts the copy with std::stable_sort, so records the comparator calls
// equal keep their server order, then assigns the copy back.
void stable_sort_records(json& list, auto before) {
    if (!list.is_array()) {
        return;
    }
    std::vector<json> records = list.get<std::vector<json>>();
    std::stable_sort(records.begin(), records.end(), before);
    list = std::move(records);
}

}  // namespace

// Strings are taken as they are and integers are written in decimal, so an id of 7 and "7" give
// the same text; floats, null and anything else give an empty text.
std::string id_text(const json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number_integer()) {
        return std::to_string(value.get<std::int64_t>());
    }
    if (value.is_number_unsigned()) {
        return std::to_string(value.get<std::uint64_t>());
    }
    return {};
}

std::string chat_id_of(const json& chat) {
    return id_text(member(chat, "chat_id"));
}

bool is_public(const json& chat) {
    return flag(chat, "is_public");
}
bool is_event(const json& chat) {
    return flag(chat, "is_event");
}
bool is_secure(const json& chat) {
    return flag(chat, "is_secure");
}

ChatKind chat_kind(const json& chat) {
    const json& name = member(chat, "chat_name");
    // The saved-messages name is checked first, so it wins over the event and public flags; an
    // event that is also public is an Event.
    if (name.is_string() && name.get_ref<const std::string&>() == kSavedMessagesName) {
        return ChatKind::Saved;
    }
    if (is_event(chat)) {
        return ChatKind::Event;
    }
    return is_public(chat) ? ChatKind::Public : ChatKind::Personal;
}

bool is_member(const json& chat) {
    return additional_flag(chat, "is_subscribed");
}
bool is_favorite(const json& chat) {
    return additional_flag(chat, "is_favorite");
}
bool is_muted(const json& chat) {
    return additional_flag(chat, "is_muted");
}

const json& most_recent_message(const json& chat) {
    return member(member(chat, "additional_data"), "most_recent_message");
}

std::optional<std::int64_t> last_message_id(const json& chat) {
    return seconds_of(member(member(chat, "additional_data"), "last_message_id"));
}

// Integers are read directly and floats are cut toward zero (12.9 gives 12). A string counts only
// when std::from_chars consumes all of it: "1700" gives 1700, while "17a" and "" give nothing.
std::optional<std::int64_t> seconds_of(const json& value) {
    if (value.is_number_integer() || value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        return static_cast<std::int64_t>(value.get<double>());
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        std::int64_t parsed = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (error == std::errc{} && end == text.data() + text.size() && !text.empty()) {
            return parsed;
        }
    }
    return std::nullopt;
}

std::int64_t most_recent_time(const json& chat) {
    return seconds_of(member(most_recent_message(chat), "creation_datetime")).value_or(0);
}

// Records that are not objects are dropped from both lists. Each object goes to set_aside when its
// id text equals kInvitationId, otherwise to kept, in list order.
FetchedList set_aside_invitations(const json& list) {
    FetchedList fetched;
    if (!list.is_array()) {
        return fetched;
    }
    for (const json& chat : list) {
        if (!chat.is_object()) {
            continue;
        }
        (chat_id_of(chat) == kInvitationId ? fetched.set_aside : fetched.kept).push_back(chat);
    }
    return fetched;
}

void sort_personal(json& list) {
    // Descending by time; a chat without a most recent message reads as 0, so it sinks below every
    // dated one.
    stable_sort_records(list, [](const json& a, const json& b) {
        return most_recent_time(a) > most_recent_time(b);
    });
}

void sort_public(json& list) {
    // A member sorts before a non-member whatever the times; between two members or two
    // non-members, the newer message goes first.
    stable_sort_records(list, [](const json& a, const json& b) {
        if (is_member(a) != is_member(b)) {
            return is_member(a);
        }
        return most_recent_time(a) > most_recent_time(b);
    });
}

EventSplit split_events(const json& list) {
    EventSplit split;
    if (!list.is_array()) {
        return split;
    }
    for (const json& chat : list) {
        // A record with another event_type or none goes into no group, since comparing a missing
        // field with a string literal is false.
        const json& type = member(member(member(chat, "additional_data"), "event"), "event_type");
        if (type == "future") {
            split.future.push_back(chat);
        } else if (type == "past") {
            split.past.push_back(chat);
        } else if (type == "repeatable") {
            split.repeatable.push_back(chat);
        }
    }
    return split;
}

FavoriteSplit split_favorites(const json& list) {
    FavoriteSplit split;
    if (!list.is_array()) {
        return split;
    }
    // The event flag is checked before the public flag, so a public event goes only to events;
    // everything else that is not public is personal.
    for (const json& chat : list) {
        if (is_event(chat)) {
            split.events.push_back(chat);
        } else if (is_public(chat)) {
            split.public_chats.push_back(chat);
        } else {
            split.personal.push_back(chat);
        }
    }
    return split;
}

void merge_counters(json& list, const json& counters) {
    const json& each_chat = member(counters, "each_chat");
    if (!each_chat.is_object() || !list.is_array()) {
        return;
    }
    // Matching uses chat_id_of text, so a numeric id in the list meets its string key in
    // each_chat; a chat whose entry has no messages gets 0.
    for (json& chat : list) {
        const auto entry = each_chat.find(chat_id_of(chat));
        if (entry == each_chat.end() || !chat.is_object()) {
            continue;
        }
        const json& messages = member(*entry, "messages");
        chat["unread_messages"] = seconds_of(messages).value_or(0);
        const json& last = member(*entry, "last_message");
        // The content is copied only when last_message has one. additional_data and
        // most_recent_message are made objects when they are absent or of another type, and the
        // recent message's other fields are kept.
        if (last.is_object() && last.contains("content")) {
            json& additional = chat["additional_data"];
            if (!additional.is_object()) {
                additional = json::object();
            }
            json& recent = additional["most_recent_message"];
            if (!recent.is_object()) {
                recent = json::object();
            }
            recent["content"] = last["content"];
        }
    }
}

void set_flag(json& list, std::string_view chat_id, std::string_view name, bool value) {
    if (!list.is_array()) {
        return;
    }
    for (json& chat : list) {
        if (chat.is_object() && chat_id_of(chat) == chat_id) {
            json& additional = chat["additional_data"];
            if (!additional.is_object()) {
                additional = json::object();
            }
            additional[std::string(name)] = value;
        }
    }
}

void remove_chat(json& list, std::string_view chat_id) {
    if (!list.is_array()) {
        return;
    }
    json kept = json::array();
    for (json& chat : list) {
        if (chat_id_of(chat) != chat_id) {
            kept.push_back(std::move(chat));
        }
    }
    list = std::move(kept);
}

std::size_t utf16_length(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes (10xxxxxx) add nothing and every lead byte adds one unit, or two from
        // 0xF0 up. For example "é" (two bytes) counts 1, and a four-byte emoji counts 2.
        if ((byte & 0xC0U) != 0x80U) {
            units += byte >= 0xF0U ? 2 : 1;  // four-byte sequences are surrogate pairs
        }
    }
    return units;
}

std::optional<std::vector<std::string>> chat_participants(const std::vector<std::string>& picked,
                                                          std::string_view own_username,
                                                          bool secure) {
    std::vector<std::string> names;
    // only_the_user starts true only for a non-empty pick. It turns false at the first non-empty
    // name that is not the user, so a pick of just the user or only empty names gives nothing. An
    // empty pick gives an empty list, plus the user when secure. For example {"me","bob","bob",""}
    // with own "me" gives {"bob","me"} when secure and {"bob"} otherwise.
    bool only_the_user = !picked.empty();
    for (const auto& name : picked) {
        if (name.empty()) {
            continue;
        }
        if (name != own_username) {
            only_the_user = false;
        }
        if (std::ranges::find(names, name) == names.end() && name != own_username) {
            names.push_back(name);
        }
    }
    if (only_the_user) {
        return std::nullopt;
    }
    if (secure && !own_username.empty()) {
        names.emplace_back(own_username);
    }
    return names;
}

}  // namespace corvexa::chats
