// The rules of the screens around one chat apart from I/O: when a chat may be created and whom it
// is created with, the details menu, who may be removed, the members a new chat key is wrapped
// for, the gallery's days, the contact picker and the local background.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "chats/chat_record.h"
#include "contract/chat_management.h"
#include "dates/date_labels.h"

namespace corvexa::chat_management {

namespace api = contract::chat_management;

inline constexpr std::size_t kLongestName = chats::kLongestChatName;
inline constexpr std::size_t kLongestDescription = chats::kLongestChatDescription;

struct CreateForm {
    bool personal = true;
    bool secure = false;
    std::vector<std::string> participants;  // picked user names
    std::string name;
    std::string description;
};

// Personal: someone picked and the user not among them; public: a name and a description. Names
// and descriptions within their limits (counted in characters).
[[nodiscard]] bool can_create(const CreateForm& form, std::string_view own_username);

// Whom the chat is created with (chats::chat_participants): the picked names, each once; a
// secure chat adds the user, any other never lists the user. None when the only one picked is
// the user: nothing is created.
[[nodiscard]] std::optional<std::vector<std::string>> creation_participants(
    const CreateForm& form, std::string_view own_username);

// The details menu "Actions for the chat", in display order, for the chat record as the user
// sees it and its participant count.
[[nodiscard]] std::vector<api::DetailsAction> details_menu(const nlohmann::json& chat,
                                                           std::string_view own_username,
                                                           std::size_t participants);

// The creator may remove any member but themself; nobody else may remove anyone.
[[nodiscard]] bool removable(std::string_view member, const nlohmann::json& chat,
                             std::string_view own_username);

// The members a replaced chat key is wrapped for: everyone listed but the removed one.
[[nodiscard]] std::vector<std::string> remaining_members(const std::vector<std::string>& members,
                                                         std::string_view removed);

// The gallery items newest first, grouped by the date of their zoned time; a file's name is the
// last path segment of its link. creation_datetime may be Unix seconds or an ISO 8601 text.
[[nodiscard]] std::vector<api::GalleryDay> gallery_days(const nlohmann::json& items,
                                                        const dates::DateLabels& labels);

// The last path segment of a link, without its query or fragment.
[[nodiscard]] std::string file_name_of(std::string_view link);

// The stored contacts whose name contains the term (both lower-cased; a blank term keeps all);
// canAdd false for the user and for anyone in `excluded`.
[[nodiscard]] std::vector<api::PickerContact> pick_contacts(
    const nlohmann::json& contacts, std::string_view term, const std::vector<std::string>& excluded,
    std::string_view own_username);

// A stored background containing "https://" is an image, anything else a colour.
enum class BackgroundKind { none, image, colour };
[[nodiscard]] BackgroundKind background_kind(std::string_view value);

}  // namespace corvexa::chat_management
