// A contact entry of the two local lists (the matched users and the merged address book), as the
// store keeps it: {name, phones: [{phone}], emails: [{email}], id?, username?}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace corvexa::contacts {

struct ContactEntry {
    std::string name;
    std::vector<std::string> phones;  // "+" and digits
    std::vector<std::string> emails;  // lower case
    std::int64_t id = 0;              // the merged address book's numbering; 0: none
    std::string username;             // the matched users' list only

    bool operator==(const ContactEntry&) const = default;
};

[[nodiscard]] nlohmann::json to_json(const ContactEntry& entry);
// Nothing when the value is not an entry of that shape; phones and e-mail addresses that are not
// texts are left out.
[[nodiscard]] std::optional<ContactEntry> contact_entry_from_json(const nlohmann::json& value);
// A stored list; nothing when it is not a list. Elements that are not entries are left out.
[[nodiscard]] std::optional<std::vector<ContactEntry>> contact_list_from_json(
    const nlohmann::json& value);
[[nodiscard]] nlohmann::json to_json(const std::vector<ContactEntry>& entries);

}  // namespace corvexa::contacts
