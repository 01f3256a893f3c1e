/*
 * Reads and reshapes the account profile as JSON values. StoredProfile wraps the stored
 * key-to-value object with typed getters that fall back to defaults. The list helpers take a
 * stored list of extra contacts and return a new list without changing their input. Anything that
 * is not an array is treated as an empty list, and entries are matched by the text in the kind's
 * field, email or phone. The store reads and writes happen elsewhere; these functions only shape
 * the values.
 */
#include "account/profile_fields.h"

#include <array>

#include "account/profile_rules.h"
#include "store/keys/account.h"

namespace corvexa::account {
namespace {

using nlohmann::json;
namespace keys = store::keys::account;

// True only for an object whose field holds a text equal to value, so a number 12 never matches
// the text 12.
bool same_value(const json& entry, std::string_view field, std::string_view value) {
    if (!entry.is_object()) {
        return false;
    }
    const auto found = entry.find(field);
    return found != entry.end() && found->is_string() && found->get<std::string>() == value;
}

json as_list(const json& stored) {
    return stored.is_array() ? stored : json::array();
}

}  // namespace

std::string_view contact_field(ContactKind kind) {
    return kind == ContactKind::Email ? "email" : "phone";
}

std::string StoredProfile::text(std::string_view key) const {
    const auto found = values.find(key);
    return found != values.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool StoredProfile::flag(std::string_view key) const {
    const auto found = values.find(key);
    // Compared with JSON true, so a stored 1 or the text true both read as false.
    return found != values.end() && *found == json(true);
}

std::int64_t StoredProfile::week_start() const {
    const auto found = values.find(keys::kWeekStart);
    // Example: 3 gives 3, while 9, 0, 3.5 or the text 3 give the default 1.
    if (found != values.end() && found->is_number_integer() &&
        is_week_day(static_cast<int>(found->get<std::int64_t>()))) {
        return found->get<std::int64_t>();
    }
    return 1;
}

bool StoredProfile::specialist_approved() const {
    return flag(keys::kIsSpecialist) && flag(keys::kIsSpecialistApproved);
}

const std::vector<std::string_view>& stored_profile_keys() {
    static const std::vector<std::string_view> kKeys{
        keys::kUsername,
        keys::kAvatar,
        keys::kFirstName,
        keys::kLastName,
        keys::kThirdName,
        keys::kMainEmail,
        keys::kMainPhone,
        keys::kTimezone,
        keys::kWeekStart,
        keys::kIsPremium,
        keys::kIsEnterprise,
        keys::kIsSpecialist,
        keys::kIsSpecialistApproved,
        keys::kHasDigitalId,
        keys::kIsPublicAccount,
        keys::kIsAllowedDirectChats,
    };
    return kKeys;
}

std::vector<ExtraContactEntry> extra_contact_entries(const json& stored, ContactKind kind) {
    std::vector<ExtraContactEntry> entries;
    const std::string field(contact_field(kind));
    for (const auto& entry : as_list(stored)) {
        if (!entry.is_object() || !entry.contains(field) || !entry[field].is_string()) {
            continue;
        }
        entries.push_back({.value = entry[field].get<std::string>(),
                           .verified = entry.value("is_verified", json(false)) == json(true)});
    }
    return entries;
}

// Re-adding a value removes its old entries and appends the new one, so the entry moves to the end
// of the list. A record without the field gives an empty value and removes entries whose field is
// empty.
json with_added_contact(const json& stored, ContactKind kind, const json& record) {
    const std::string field(contact_field(kind));
    json entry = record.is_object() ? record : json::object();
    entry.erase("verify_id");
    if (!entry.contains("is_verified")) {
        entry["is_verified"] = false;
    }
    const std::string value = entry.value(field, "");
    json list = without_contact(stored, kind, value);
    list.push_back(std::move(entry));
    return list;
}

json with_verified_contact(const json& stored, ContactKind kind, std::string_view value) {
    json list = as_list(stored);
    // Every matching entry is marked, not just the first.
    for (auto& entry : list) {
        if (same_value(entry, contact_field(kind), value)) {
            entry["is_verified"] = true;
        }
    }
    return list;
}

json without_contact(const json& stored, ContactKind kind, std::string_view value) {
    json list = json::array();
    for (const auto& entry : as_list(stored)) {
        if (!same_value(entry, contact_field(kind), value)) {
            list.push_back(entry);
        }
    }
    return list;
}

json profile_edit(const json& given, const StoredProfile& stored) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kFields{{
        {"avatar", keys::kAvatar},
        {"timezone", keys::kTimezone},
        {"week_start", keys::kWeekStart},
        {"first_name", keys::kFirstName},
        {"last_name", keys::kLastName},
        {"third_name", keys::kThirdName},
    }};
    json edit = json::object();
    for (const auto& [field, key] : kFields) {
        const std::string name(field);
        // An explicit null in given counts as absent, so the stored value is used instead.
        if (given.is_object() && given.contains(name) && !given[name].is_null()) {
            edit[name] = given[name];
            continue;
        }
        const auto found = stored.values.find(key);
        // The body uses the service's field names, while the stored values are looked up by the
        // store keys in the table. A field with no stored value is sent as null.
        edit[name] = found != stored.values.end() ? *found : json(nullptr);
    }
    return edit;
}

}  // namespace corvexa::account
