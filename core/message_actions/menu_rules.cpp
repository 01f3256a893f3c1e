/*
 * Reads flags about a message record and its chat out of loosely typed JSON, treating wrongly
 * typed or missing fields as absent. From those flags it builds the ordered entry lists of the
 * message's action menu and of the search result menu.
 */
#include "message_actions/menu_rules.h"

namespace corvexa::message_actions {
namespace {

using nlohmann::json;

// Text counts only when it is a non-empty string; a number or null under "text" does not.
bool non_empty_text(const json& content) {
    const auto text = content.find("text");
    return text != content.end() && text->is_string() &&
           !text->get_ref<const std::string&>().empty();
}

// Only a real boolean true counts; the string "true" or the number 1 does not.
bool truthy(const json& record, std::string_view field) {
    const auto value = record.find(field);
    return value != record.end() && value->is_boolean() && value->get<bool>();
}

// Arrays and objects count when they have members; any other value counts unless it is null, so 0,
// false and "" all count.
bool non_empty(const json& value) {
    return (value.is_array() || value.is_object()) ? !value.empty() : !value.is_null();
}

}  // namespace

// A record that is not an object returns the facts just as they were default-constructed.
MenuFacts menu_facts(const json& record, const json& chat, std::string_view username) {
    MenuFacts facts;
    if (!record.is_object()) {
        return facts;
    }
    const json content = record.value("content", json::object());
    facts.is_own = record.value("author", std::string()) == username;
    if (content.is_object()) {
        facts.has_text = non_empty_text(content);
        const json media = content.value("media", json());
        facts.has_media = media.is_array() && !media.empty();
        // Only the first media item's type is looked at.
        facts.first_media_audio =
            facts.has_media && media[0].is_object() && media[0].value("type", "") == "audio";
        facts.is_forward = non_empty(content.value("forward", json()));
    }
    const json poll = record.value("poll", json());
    facts.is_poll = poll.is_object() && !poll.empty();
    facts.poll_voted = facts.is_poll && non_empty(poll.value("voted_for", json()));
    facts.is_edited = truthy(record, "is_edited");
    facts.is_bookmarked = truthy(record, "is_bookmarked");
    if (chat.is_object()) {
        facts.public_chat = truthy(chat, "is_public");
        // The creator check also requires a non-empty username, so a chat with an empty creator
        // never matches an empty username.
        facts.chat_creator = !username.empty() && chat.value("creator", "") == username;
        const json additional = chat.value("additional_data", json::object());
        // participants is set only when subscribers_count is a number.
        if (additional.is_object() && additional.value("subscribers_count", json()).is_number()) {
            facts.participants = additional["subscribers_count"].get<int>();
        }
    }
    return facts;
}

// Every message gets reactions, copy and cancel. A poll gets only poll entries beyond those.
// Example: an own, unedited, non-forwarded text message in a private chat gives forward,
// reactions, copy, cancel, quote, edit, delete.
std::vector<std::string> message_menu(const MenuFacts& facts) {
    std::vector<std::string> entries{"reactions", "copy", "cancel"};
    const bool full = !facts.is_poll;
    if (full && facts.has_text) {
        entries.emplace_back("quote");
    }
    if (full && !facts.is_own) {
        entries.emplace_back("reply");
    }
    if (full && facts.public_chat) {
        entries.emplace_back("share");
        entries.emplace_back("tags");
        entries.emplace_back(facts.is_bookmarked ? "removeBookmark" : "addBookmark");
    }
    if (full && facts.has_media && !facts.first_media_audio) {
        entries.emplace_back("saveMedia");
    }
    if (full && facts.is_edited) {
        entries.emplace_back("history");
    }
    if (full && facts.is_own && !facts.first_media_audio) {
        entries.emplace_back("edit");
    }
    if (full && facts.is_own) {
        entries.emplace_back("delete");
    }
    if (full && !facts.is_own) {
        entries.emplace_back("report");
    }
    if (facts.is_poll) {
        if (facts.chat_creator) {
            entries.emplace_back("deletePoll");
        }
        // Editing options needs more than two participants: with 3 the entry appears, with 2 it
        // does not.
        if (facts.chat_creator && facts.participants > 2) {
            entries.emplace_back("editPollOptions");
        }
        if (facts.poll_voted) {
            entries.emplace_back("pollResults");
        }
    }
    // Inserted at the front after everything else, so forward always comes first when present; a
    // message that is itself a forward gets no forward entry.
    if (!facts.is_forward) {
        entries.insert(entries.begin(), "forward");
    }
    return entries;
}

// The search menu ignores polls, media and edits. It always offers jump and forward, and exactly
// one of delete or report.
std::vector<std::string> search_menu(const MenuFacts& facts) {
    std::vector<std::string> entries{"reactions", "jump", "forward", "cancel"};
    if (facts.public_chat) {
        entries.emplace_back("share");
        entries.emplace_back("tags");
        entries.emplace_back(facts.is_bookmarked ? "removeBookmark" : "addBookmark");
    }
    entries.emplace_back(facts.is_own ? "delete" : "report");
    return entries;
}

}  // namespace corvexa::message_actions
