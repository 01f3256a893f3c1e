// The profile as the account screens read it from the stored account keys, and the stored lists
// of extra e-mail addresses and phone numbers. Plain functions over JSON values; the store reads
// and writes are the service's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/contact.h"

namespace corvexa::account {

// "email" or "phone" (an extra contact is never Invalid): the field an extra contact record names
// its value with, and the argument name of the extra contact requests.
[[nodiscard]] std::string_view contact_field(ContactKind kind);

// The stored account values the profile screens show (stored_account_* key -> value).
struct StoredProfile {
    nlohmann::json values = nlohmann::json::object();

    // A text value; "" for null or anything but a text.
    [[nodiscard]] std::string text(std::string_view key) const;
    // true only for a stored true.
    [[nodiscard]] bool flag(std::string_view key) const;
    // The stored first day of the week; Monday (1) when unset or not 1 … 7.
    [[nodiscard]] std::int64_t week_start() const;
    // An approved specialist: is_specialist and is_specialist_approved both true.
    [[nodiscard]] bool specialist_approved() const;
};

// The keys StoredProfile reads.
[[nodiscard]] const std::vector<std::string_view>& stored_profile_keys();

struct ExtraContactEntry {
    std::string value;
    bool verified = false;

    bool operator==(const ExtraContactEntry&) const = default;
};

// A stored list of extra contacts as the editor lists them; entries without a text value are
// left out, anything but a list is empty.
[[nodiscard]] std::vector<ExtraContactEntry> extra_contact_entries(const nlohmann::json& stored,
                                                                   ContactKind kind);

// The stored list after an add: the service's record without its verify_id (the challenge stays
// in the core's memory), replacing an entry of the same value.
[[nodiscard]] nlohmann::json with_added_contact(const nlohmann::json& stored, ContactKind kind,
                                                const nlohmann::json& record);
// The stored list with the entry of `value` marked verified.
[[nodiscard]] nlohmann::json with_verified_contact(const nlohmann::json& stored, ContactKind kind,
                                                   std::string_view value);
// The stored list without the entry of `value`.
[[nodiscard]] nlohmann::json without_contact(const nlohmann::json& stored, ContactKind kind,
                                             std::string_view value);

// The PATCH body of a profile update: each field from `given` when present, else the stored
// value; nulls are left for the request to drop. `given` and the result use the service's field
// names (first_name, timezone, week_start, avatar …).
[[nodiscard]] nlohmann::json profile_edit(const nlohmann::json& given, const StoredProfile& stored);

}  // namespace corvexa::account
