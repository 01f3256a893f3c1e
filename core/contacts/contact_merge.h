// The address book's merge, the questions it asks the service and the matched users it builds
// from the answer.
#pragma once

#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "contacts/contact_entry.h"

namespace corvexa::contacts {

// Every device's list one after another, numbered from 1 (id) in that order.
[[nodiscard]] std::vector<ContactEntry> numbered(std::span<const std::vector<ContactEntry>> lists);

// Entries that share a name, a phone or an e-mail address, directly or through a chain of
// entries, become one: the first non-empty name in list order, the largest id, and every phone
// and address once, in the order they first appear. Groups keep the order of their first entry.
[[nodiscard]] std::vector<ContactEntry> merge_contacts(std::span<const ContactEntry> entries);

struct DetectionRequest {
    std::vector<std::string> phones;  // each once, in list order
    std::vector<std::string> emails;

    bool operator==(const DetectionRequest&) const = default;
};
[[nodiscard]] DetectionRequest detection_request(std::span<const ContactEntry> entries);

// The matched users from the service's answer ({phones: {phone: user name | null}, emails: ...}):
// one entry per owner (username and name = the user name) with the phones and then the addresses
// they own, owners in the order their first phone or address was asked about.
[[nodiscard]] std::vector<ContactEntry> matched_users(const DetectionRequest& asked,
                                                      const nlohmann::json& answer);

}  // namespace corvexa::contacts
