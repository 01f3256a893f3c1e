// What the profile screen, the global search and the blocked users list show of another user's
// records from the service: display-ready views, links built only from checked values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "contacts/contact_addition.h"
#include "contacts/contact_entry.h"
#include "contract/contacts.h"
#include "dates/date_labels.h"

namespace corvexa::contacts {

namespace api = contract::contacts;

// "mailto:" and the address (its local part percent-encoded) when the text is a valid e-mail
// address; empty otherwise, so no other scheme or header can be slipped in.
[[nodiscard]] std::string mailto_link(std::string_view email);
// "tel:" and the number as "+" and digits when the text is a phone number; empty otherwise.
[[nodiscard]] std::string tel_link(std::string_view phone);

// The user of a profile record ({username, first_name, last_name, main_email, main_phone, ...}),
// for the contact addition. Fields that are not texts count as empty.
[[nodiscard]] UserToAdd user_of_profile(const nlohmann::json& record);

struct ProfileFacts {
    std::string own_username;
    bool blocked = false;
    bool in_contacts = false;
    std::string share_site;
};

// The profile screen's view of a profile record; lastOnline (Unix seconds) as the full date-time
// label, empty when unknown.
[[nodiscard]] api::UserProfileView profile_view(const nlohmann::json& record,
                                                const ProfileFacts& facts,
                                                const dates::DateLabels& labels);

// The photo and names of a digital ID record ({real_photo, first_name, last_name, third_name,
// status}); nothing when it is no record or not approved (status other than 1).
[[nodiscard]] std::optional<api::VerifiedIdentity> verified_identity(const nlohmann::json& record);

// A global search row: the first and last name when both are given, else the user name; whether
// the user matches an entry of the merged address book (none: not in contacts).
[[nodiscard]] api::FoundUser found_user(const nlohmann::json& record, std::string_view own_username,
                                        const std::optional<std::vector<ContactEntry>>& system);

// A blocked users row: the user name and the block's time as the full date-time label (empty when
// the service gave no readable time). Nothing for a record without a user name.
[[nodiscard]] std::optional<api::BlockedUser> blocked_user(const nlohmann::json& record,
                                                           const dates::DateLabels& labels);

// Whether the matched users' list holds the user name.
[[nodiscard]] bool in_matched_users(const std::optional<std::vector<ContactEntry>>& users,
                                    std::string_view username);

}  // namespace corvexa::contacts
