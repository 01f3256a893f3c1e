// The menu of one message: which entries it offers and in which order, from the message record,
// the chat record and the user. Plain functions; the UI shows the entries as they come.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace corvexa::message_actions {

// What the menu depends on, read from the records.
struct MenuFacts {
    bool is_own = false;     // the user wrote it
    bool has_text = false;   // the content has a non-empty text
    bool has_media = false;  // the content has media items
    bool first_media_audio = false;
    bool is_forward = false;  // the content is itself a forward
    bool is_poll = false;     // the message carries a poll
    bool is_edited = false;
    bool is_bookmarked = false;
    bool public_chat = false;
    bool chat_creator = false;  // the user created the chat
    int participants = 0;       // the chat's participant count
    bool poll_voted = false;    // the poll's voted_for is not empty
};

// The facts of a message (decrypted record), its chat record and the user's name.
[[nodiscard]] MenuFacts menu_facts(const nlohmann::json& record, const nlohmann::json& chat,
                                   std::string_view username);

// The bubble's menu ("Actions for the message"): forward first unless the content is a forward,
// then reactions, copy, cancel, and the entries that apply, in order. A poll message gets only
// those and its poll entries.
[[nodiscard]] std::vector<std::string> message_menu(const MenuFacts& facts);

// The menu of a search result: reactions, jump, forward, cancel; in a public chat share, tags
// and the bookmark entry; delete on the user's own results, report on others'.
[[nodiscard]] std::vector<std::string> search_menu(const MenuFacts& facts);

}  // namespace corvexa::message_actions
