/*
 * Implements the rules declared in management_rules.h over chat records and form data given as
 * JSON or plain values, with no I/O. Helpers in the anonymous namespace read string fields
 * leniently: a missing field, a non-string value or a non-object source gives an empty text. The
 * public functions build creation checks, the details menu, removal checks, member lists, gallery
 * groups and picker rows from those helpers. gallery_days relies on DateLabels to parse, zone and
 * label moments, and pick_contacts filters on a lower-cased term.
 */
#include "chat_management/management_rules.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "account/text_case.h"
#include "chats/chat_record.h"

namespace corvexa::chat_management {
namespace {

using nlohmann::json;

// Returns the named string field, or an empty text when the value is not an object, the field is
// absent or it holds a non-string (a numeric value gives "", not its digits). Callers treat empty
// as missing.
std::string text_of(const json& object, std::string_view name) {
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Items may be plain strings or objects holding the text under `field`. For example, ["a@x",
// {"email":"b@y"}, {"email":5}] with field "email" gives ["a@x","b@y"]. Empty values are dropped,
// and a non-array gives an empty list.
std::vector<std::string> texts_of(const json& list, std::string_view field) {
    std::vector<std::string> out;
    if (!list.is_array()) {
        return out;
    }
    for (const json& item : list) {
        std::string value = item.is_string() ? item.get<std::string>() : text_of(item, field);
        if (!value.empty()) {
            out.push_back(std::move(value));
        }
    }
    return out;
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

api::DetailsAction action(std::string_view name) {
    return {.action = std::string(name)};
}

// An empty own username never matches, so a record with an empty or missing creator does not make
// a user without a name its creator.
bool is_creator(const json& chat, std::string_view own_username) {
    return !own_username.empty() && text_of(chat, "creator") == own_username;
}

// The item's moment: Unix seconds, or an ISO 8601 text.
std::optional<dates::Moment> moment_of(const json& value, const dates::DateLabels& labels) {
    // A string that parse_iso rejects is not given up on: it falls through to chats::seconds_of
    // like any other value.
    if (value.is_string()) {
        if (const auto parsed = labels.parse_iso(value.get<std::string>())) {
            return parsed;
        }
    }
    if (const auto seconds = chats::seconds_of(value)) {
        return dates::moment_of_seconds(static_cast<double>(*seconds));
    }
    return std::nullopt;
}

}  // namespace

// The length limits use account::utf16_length and apply to both kinds before the kind is
// considered. A personal form needs a non-empty pick list without the user, but its name and
// description may be blank. A public form ignores participants and needs a name and a description
// that are non-blank after trimming.
bool can_create(const CreateForm& form, std::string_view own_username) {
    if (account::utf16_length(form.name) > kLongestName ||
        account::utf16_length(form.description) > kLongestDescription) {
        return false;
    }
    if (form.personal) {
        return !form.participants.empty() && !contains(form.participants, own_username);
    }
    return !account::trimmed(form.name).empty() && !account::trimmed(form.description).empty();
}

std::optional<std::vector<std::string>> creation_participants(const CreateForm& form,
                                                              std::string_view own_username) {
    // The user is added only when the form is both personal and secure, so a public secure form
    // passes false.
    return chats::chat_participants(form.participants, own_username, form.personal && form.secure);
}

// share and cancel always come first. For example, the creator of a public, non-saved, two-member
// chat that is a favourite, unmuted and joined gets share, cancel, statistics, makeCall,
// removeFromFavorites, mute, leave, edit, delete, report.
std::vector<api::DetailsAction> details_menu(const json& chat, std::string_view own_username,
                                             std::size_t participants) {
    const bool creator = is_creator(chat, own_username);
    const bool saved = chats::chat_kind(chat) == chats::ChatKind::Saved;
    std::vector<api::DetailsAction> menu = {action("share"), action("cancel")};
    if (creator) {
        menu.push_back(action("statistics"));
    }
    // The count comes from the caller and is not read from the record; makeCall appears for
    // exactly two and no other number.
    if (participants == 2) {
        menu.push_back(action("makeCall"));
    }
    menu.push_back(action(chats::is_favorite(chat) ? "removeFromFavorites" : "addToFavorites"));
    menu.push_back(action(chats::is_muted(chat) ? "unmute" : "mute"));
    // A saved chat offers neither leave/join nor edit/delete, even to its creator.
    if (!saved) {
        menu.push_back(action(chats::is_member(chat) ? "leave" : "join"));
    }
    if (creator && !saved) {
        menu.push_back(action("edit"));
        menu.push_back(action("delete"));
    }
    if (chats::is_public(chat)) {
        menu.push_back(action("report"));
    }
    return menu;
}

// A record without a creator field makes is_creator fail, so nobody is removable. An empty member
// name and the creator's own name are never removable either.
bool removable(std::string_view member, const json& chat, std::string_view own_username) {
    const std::string creator = text_of(chat, "creator");
    return is_creator(chat, own_username) && !member.empty() && member != creator;
}

// Keeps first-seen order and drops duplicates along with every copy of the removed name. For
// example, [ann, cat, ben, ann] without cat gives [ann, ben].
std::vector<std::string> remaining_members(const std::vector<std::string>& members,
                                           std::string_view removed) {
    std::vector<std::string> remaining;
    for (const auto& member : members) {
        if (member != removed && !contains(remaining, member)) {
            remaining.push_back(member);
        }
    }
    return remaining;
}

std::string file_name_of(std::string_view link) {
    link = link.substr(0, std::min(link.find('?'), link.find('#')));
    while (!link.empty() && link.back() == '/') {
        link.remove_suffix(1);
    }
    const auto slash = link.rfind('/');
    return std::string(slash == std::string_view::npos ? link : link.substr(slash + 1));
}

std::vector<api::GalleryDay> gallery_days(const json& items, const dates::DateLabels& labels) {
    struct Dated {
        dates::Moment moment;
        const json* item;
    };
    // Items without a readable creation_datetime, or with an empty file, are skipped. The pointers
    // kept here point into `items` and are used only within this call.
    std::vector<Dated> dated;
    if (items.is_array()) {
        for (const json& item : items) {
            const auto moment = item.is_object()
                                    ? moment_of(item.value("creation_datetime", json()), labels)
                                    : std::nullopt;
            if (moment && !text_of(item, "file").empty()) {
                dated.push_back({*moment, &item});
            }
        }
    }
    // Newest first; stable_sort keeps the input order of items that share a moment.
    std::ranges::stable_sort(dated,
                             [](const Dated& a, const Dated& b) { return a.moment > b.moment; });
    std::vector<api::GalleryDay> days;
    for (const auto& [moment, item] : dated) {
        const dates::ZonedFields zoned = labels.zoned(moment);
        // The day key is YYYY-MM-DD built from the zoned fields, so grouping follows the calendar
        // days of the labels' zone. Because items arrive sorted, comparing with the last group is
        // enough to decide when to start a new one.
        std::array<char, 16> day{};
        std::snprintf(day.data(), day.size(), "%04d-%02d-%02d", zoned.year, zoned.month, zoned.day);
        if (days.empty() || days.back().day != day.data()) {
            days.push_back({.day = day.data(), .label = labels.day_label(moment), .items = {}});
        }
        const std::string file = text_of(*item, "file");
        // id is copied as whatever JSON it holds; name is derived from the file link through
        // file_name_of.
        days.back().items.push_back({.id = item->value("id", json()),
                                     .file = file,
                                     .poster = text_of(*item, "poster"),
                                     .name = file_name_of(file),
                                     .time = dates::rounded_seconds(moment)});
    }
    return days;
}

std::vector<api::PickerContact> pick_contacts(const json& contacts, std::string_view term,
                                              const std::vector<std::string>& excluded,
                                              std::string_view own_username) {
    std::vector<api::PickerContact> picked;
    if (!contacts.is_array()) {
        return picked;
    }
    // The term is trimmed and lower-cased once, and a blank term matches every contact.
    const std::string wanted = account::lower_case(account::trimmed(term));
    for (const json& contact : contacts) {
        const std::string username = text_of(contact, "username");
        // A contact without a username, which includes any non-object entry, is dropped outright.
        // The user and excluded names stay in the list with can_add false.
        if (username.empty()) {
            continue;
        }
        const std::string name = text_of(contact, "name");
        // Only the name is searched, not the phones or emails.
        if (!wanted.empty() && account::lower_case(name).find(wanted) == std::string::npos) {
            continue;
        }
        const json image = contact.is_object() ? contact.value("image", json()) : json();
        picked.push_back({.username = username,
                          .name = name,
                          .phones = texts_of(contact.value("phones", json()), "phone"),
                          .emails = texts_of(contact.value("emails", json()), "email"),
                          .photo = text_of(image, "base64String"),
                          .can_add = username != own_username && !contains(excluded, username)});
    }
    return picked;
}

BackgroundKind background_kind(std::string_view value) {
    if (value.empty()) {
        return BackgroundKind::none;
    }
    return value.find("https://") != std::string_view::npos ? BackgroundKind::image
                                                            : BackgroundKind::colour;
}

}  // namespace corvexa::chat_management
