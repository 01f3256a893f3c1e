/*
 * Rules over an open conversation's JSON records: where the unread divider sits, which listed
 * message the view opens at, whether sending is allowed, and how records are merged, looked up and
 * built. Lookups by message id go through message_id_of, so merge_by_id, find_message and open_at
 * agree on what counts as the same message. The readers tolerate wrong types, returning empty
 * text, null or nothing instead of failing.
 */
#include "messages/conversation_rules.h"

#include "chats/chat_record.h"
#include "messages/message_view.h"

namespace corvexa::messages {
namespace {

using nlohmann::json;

std::string text_of(const json& object, std::string_view name) {
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Strips spaces, tabs, CR and LF from both ends; "  Ann \n" becomes "Ann", and an all-blank text
// becomes empty.
std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool listed(const json& messages, std::int64_t id) {
    return !find_message(messages, id).is_null();
}

}  // namespace

// Any unread count above zero places the divider at the chat's last message id, which may itself
// be absent.
std::optional<std::int64_t> divider_before(const json& chat, std::int64_t unread) {
    if (unread <= 0) {
        return std::nullopt;
    }
    return chats::last_message_id(chat);
}

// Without a last message id, or with an empty list, nothing is returned even when the address
// names a listed message. One leading '#' is dropped, so "#42" is looked up as "42"; an address
// that does not give a listed id falls back to the last message.
std::optional<std::int64_t> open_at(const json& chat, const json& messages, std::string_view hash) {
    const auto last = chats::last_message_id(chat);
    if (!last || !messages.is_array() || messages.empty()) {
        return std::nullopt;
    }
    std::string_view wanted = hash;
    if (wanted.starts_with('#')) {
        wanted.remove_prefix(1);
    }
    if (const auto id = chats::seconds_of(json(std::string(wanted))); id && listed(messages, *id)) {
        return id;
    }
    if (listed(messages, *last)) {
        return last;
    }
    return std::nullopt;
}

// Membership is checked first, so a non-member of a secure chat gets NotMember, not NoKey.
CanSend can_send(const json& chat, bool key_derived) {
    if (!chats::is_member(chat)) {
        return CanSend::NotMember;
    }
    if (chats::is_secure(chat) && !key_derived) {
        return CanSend::NoKey;
    }
    return CanSend::Yes;
}

std::string_view can_send_name(CanSend value) {
    switch (value) {
        case CanSend::NotMember:
            return "notMember";
        case CanSend::NoKey:
            return "noKey";
        case CanSend::Yes:
            break;
    }
    return "yes";
}

// A non-array list is replaced by an empty array first. A record without a message id never
// matches and is always appended; otherwise only the first listed record with that id is replaced.
bool merge_by_id(json& messages, json record) {
    if (!messages.is_array()) {
        messages = json::array();
    }
    const auto id = message_id_of(record);
    if (id) {
        for (json& listed_record : messages) {
            if (message_id_of(listed_record) == id) {
                listed_record = std::move(record);
                return false;
            }
        }
    }
    messages.push_back(std::move(record));
    return true;
}

json find_message(const json& messages, std::int64_t id) {
    if (messages.is_array()) {
        for (const json& record : messages) {
            if (message_id_of(record) == id) {
                return record;
            }
        }
    }
    return nullptr;
}

// An empty client id never matches; records or contents that are not objects yield empty text and
// are passed over.
json find_by_client_id(const json& messages, std::string_view client_id) {
    if (!messages.is_array() || client_id.empty()) {
        return nullptr;
    }
    for (const json& record : messages) {
        const json& content = record.is_object() ? record.value("content", json()) : json();
        if (text_of(content, "client_id") == client_id) {
            return record;
        }
    }
    return nullptr;
}

// For author "ann" and a profile with first "Ann" and last "Lee" the full name is "@ann Ann Lee";
// with only one of the two names it stays "@ann".
json quote_block(const json& quoted, const json& profile) {
    const std::string author = text_of(quoted, "author");
    const std::string first = trimmed(text_of(profile, "first_name"));
    const std::string last = trimmed(text_of(profile, "last_name"));
    std::string fullname = "@" + author;
    if (!first.empty() && !last.empty()) {
        fullname.append(" ").append(first).append(" ").append(last);
    }
    return json{{"user",
                 {{"username", "@" + author},
                  {"fullname", std::move(fullname)},
                  {"avatar", text_of(quoted, "author_avatar")}}},
                {"message_id", quoted.is_object() ? quoted.value("message_id", json()) : json()},
                {"quote", quoted}};
}

// Non-string parts are skipped and the rest joined by single spaces: " Ann ", null and "Lee" give
// "Ann Lee". A non-string user name or avatar becomes an empty text.
json own_actor(const json& username, const json& first_name, const json& third_name,
               const json& last_name, const json& avatar) {
    std::string fullname;
    for (const json* part : {&first_name, &third_name, &last_name}) {
        const std::string text = part->is_string() ? trimmed(part->get<std::string>()) : "";
        if (!text.empty()) {
            fullname.append(fullname.empty() ? "" : " ").append(text);
        }
    }
    return json{{"username", username.is_string() ? username : json("")},
                {"fullname", std::move(fullname)},
                {"avatar", avatar.is_string() ? avatar : json("")}};
}

json action_content(json actor, std::string_view action, std::int64_t unix_seconds) {
    return json{{"user", std::move(actor)},
                {"action", std::string(action)},
                {"timestamp", std::to_string(unix_seconds)}};
}

}  // namespace corvexa::messages
