// What the chat list, the search and the chat screen show of chat records: rows with their
// badge, preview, read mark, time label and menu; the segments of the list and the one shown
// first; the chat screen's menu, its call participants, the share link and a call's record name.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "contract/chats.h"
#include "dates/date_labels.h"

namespace corvexa::chats {

namespace api = contract::chats;

struct RowContext {
    std::string username;
    const dates::DateLabels& labels;
};

[[nodiscard]] std::vector<api::ChatAction> row_menu(const nlohmann::json& chat,
                                                    std::string_view username);
[[nodiscard]] api::ChatPreview row_preview(const nlohmann::json& chat);
[[nodiscard]] api::ChatRow chat_row(const nlohmann::json& chat, const RowContext& context);
[[nodiscard]] std::vector<api::ChatRow> chat_rows(const nlohmann::json& list,
                                                  const RowContext& context);

// The lists of the chat list as stored (invitation entries removed, counters merged).
struct ChatLists {
    nlohmann::json personal = nlohmann::json::array();
    nlohmann::json public_chats = nlohmann::json::array();
    nlohmann::json events_future = nlohmann::json::array();
    nlohmann::json events_past = nlohmann::json::array();
    nlohmann::json events_repeatable = nlohmann::json::array();
    nlohmann::json favorites_personal = nlohmann::json::array();
    nlohmann::json favorites_public = nlohmann::json::array();
    nlohmann::json favorites_events = nlohmann::json::array();
    // The unsplit lists, for the segment's presence.
    nlohmann::json events = nlohmann::json::array();
    nlohmann::json favorites = nlohmann::json::array();
};

struct ListOptions {
    bool favorites_first = false;  // stored_settings_replaceFavoriteWithChats
    bool tab = false;              // the address has a tab query parameter
};

[[nodiscard]] api::ChatList chat_list(const ChatLists& lists, const nlohmann::json& counters,
                                      ListOptions options, const RowContext& context);

// The chat screen's menu after Search, Details, Customization and Share.
[[nodiscard]] std::vector<api::ChatAction> screen_menu(const nlohmann::json& chat,
                                                       std::string_view username,
                                                       std::size_t participants);
[[nodiscard]] bool shows_call_button(const nlohmann::json& chat, std::size_t participants);

// The user names of all participants but the user, in list order.
[[nodiscard]] std::vector<std::string> call_participants(const nlohmann::json& participants,
                                                         std::string_view username);

[[nodiscard]] std::vector<api::Participant> participant_rows(const nlohmann::json& participants);

// share_site + "/chat/" + chat id.
[[nodiscard]] std::string share_link(std::string_view share_site, std::string_view chat_id);

// "call_" + milliseconds + "_" + user name + "_" + tail.
[[nodiscard]] std::string call_record_name(std::int64_t milliseconds, std::string_view username,
                                           std::string_view tail);
// A short random tail of base-36 digits.
[[nodiscard]] std::string random_call_tail();

}  // namespace corvexa::chats
