/*
 * Converts contact entries to and from the stored JSON shape. Writing leaves out an id of 0 and an
 * empty user name. Reading tolerates stored data of the wrong shape by keeping defaults and
 * skipping bad items rather than failing.
 */
#include "contacts/contact_entry.h"

#include <nlohmann/json.hpp>

namespace corvexa::contacts {
namespace {

// A missing or non-array list gives an empty result. Items that are not objects with a text field
// are skipped. For example, phones [{"phone": "+1"}, {"phone": 5}, "x"] give ["+1"].
std::vector<std::string> texts_of(const nlohmann::json& entry, const char* list,
                                  const char* field) {
    std::vector<std::string> texts;
    const auto found = entry.find(list);
    if (found == entry.end() || !found->is_array()) {
        return texts;
    }
    for (const auto& item : *found) {
        if (item.is_object() && item.contains(field) && item[field].is_string()) {
            texts.push_back(item[field].get<std::string>());
        }
    }
    return texts;
}

nlohmann::json list_of(const std::vector<std::string>& texts, const char* field) {
    auto list = nlohmann::json::array();
    for (const auto& text : texts) {
        list.push_back({{field, text}});
    }
    return list;
}

}  // namespace

nlohmann::json to_json(const ContactEntry& entry) {
    nlohmann::json value{{"name", entry.name},
                         {"phones", list_of(entry.phones, "phone")},
                         {"emails", list_of(entry.emails, "email")}};
    // Reading treats a missing id as 0 and a missing user name as empty, so leaving them out still
    // reads back equal.
    if (entry.id != 0) {
        value["id"] = entry.id;
    }
    if (!entry.username.empty()) {
        value["username"] = entry.username;
    }
    return value;
}

// A name, id or user name that is missing or of the wrong type keeps its default. An id of 3.5 is
// not an integer and is ignored.
std::optional<ContactEntry> contact_entry_from_json(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    ContactEntry entry;
    if (const auto name = value.find("name"); name != value.end() && name->is_string()) {
        entry.name = name->get<std::string>();
    }
    if (const auto id = value.find("id"); id != value.end() && id->is_number_integer()) {
        entry.id = id->get<std::int64_t>();
    }
    if (const auto username = value.find("username");
        username != value.end() && username->is_string()) {
        entry.username = username->get<std::string>();
    }
    entry.phones = texts_of(value, "phones", "phone");
    entry.emails = texts_of(value, "emails", "email");
    return entry;
}

std::optional<std::vector<ContactEntry>> contact_list_from_json(const nlohmann::json& value) {
    // A non-array gives nothing at all, which differs from an empty array giving an empty list.
    // add_user treats nothing as a list never synchronised.
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<ContactEntry> entries;
    for (const auto& item : value) {
        if (auto entry = contact_entry_from_json(item)) {
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

nlohmann::json to_json(const std::vector<ContactEntry>& entries) {
    auto list = nlohmann::json::array();
    for (const auto& entry : entries) {
        list.push_back(to_json(entry));
    }
    return list;
}

}  // namespace corvexa::contacts
