// The profile of an account beyond its name and contacts (time zone, week start, flags, avatar),
// the account info record the service answers, and the account's extra e-mails and phones.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "devserver/accounts.h"
#include "devserver/responses.h"

namespace corvexa::devserver {

class Database;

// Gives the account its profile row when it has none. Accounts made by development control have
// been through onboarding already; registered ones have not.
void ensure_profile(Database& db, std::int64_t account_id, bool showed_onboarding = true);

// {username, first_name, last_name, third_name, avatar, custom_status, type, main_email,
//  main_phone, timezone, week_start, date_joined, is_premium, is_specialist, showed_onboarding,
//  is_public_account, is_allowed_direct_chats}; avatar, custom_status and type are null until set.
[[nodiscard]] Json account_info_json(Database& db, const Account& account);

// Another user's profile record: {username, avatar, first_name, last_name, third_name,
//  main_email, main_phone, is_premium, is_specialist, is_verified, last_online}.
[[nodiscard]] Json user_profile_json(Database& db, const Account& account);

// A profile field that PATCH /account/v1/info/edit/ may change, with its value's kind.
enum class ProfileValue { text, week_day, boolean, time_zone };
struct ProfileField {
    std::string_view name;
    ProfileValue value;
};

// The fields kept in the profile row (first and last name live in the accounts table).
[[nodiscard]] std::span<const ProfileField> profile_fields();

// Sets one field of profile_fields() (the name must be one of them; the value already checked).
void set_profile_field(Database& db, std::int64_t account_id, std::string_view field,
                       const Json& value);

// "UTC -12:00" to "UTC +12:00" in whole hours.
[[nodiscard]] bool valid_time_zone(std::string_view text);

// Extra contacts: kind "email" or "phone".
[[nodiscard]] Json extra_contacts_json(Database& db, std::int64_t account_id,
                                       std::string_view kind);
// Adds an unverified contact (or keeps the existing one); its id.
std::int64_t add_extra_contact(Database& db, std::int64_t account_id, std::string_view kind,
                               std::string_view value);
void verify_extra_contact(Database& db, std::int64_t account_id, std::string_view kind,
                          std::string_view value);
// Whether there was such a contact.
bool delete_extra_contact(Database& db, std::int64_t account_id, std::string_view kind,
                          std::string_view value);

}  // namespace corvexa::devserver
