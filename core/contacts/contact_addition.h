// Adding a user (from their profile) to the local lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "contacts/contact_entry.h"

namespace corvexa::contacts {

struct UserToAdd {
    std::string username;
    std::string first_name;
    std::string last_name;
    std::string main_email;
    std::string main_phone;
};

// Added: appended to every list that exists; Already: an entry of an existing list matches the
// user, nothing changed; NotSynced: neither list exists (the contacts were never synchronised),
// nothing changed.
enum class AddOutcome { Added, Already, NotSynced };

struct ContactLists {
    std::optional<std::vector<ContactEntry>> system;  // the merged address book
    std::optional<std::vector<ContactEntry>> users;   // the matched users
};

// Whether an entry is the user: a phone equal to the main phone, an address equal to the main
// address (ignoring case), or the name or user name equal to the user name.
[[nodiscard]] bool entry_matches(const ContactEntry& entry, const UserToAdd& user);

// The address book gets the user's name (first and last name when both are given, else the user
// name), the matched users the user name; both get the main phone and address when not empty.
[[nodiscard]] AddOutcome add_user(ContactLists& lists, const UserToAdd& user);

}  // namespace corvexa::contacts
