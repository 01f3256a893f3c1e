/*
 * Adds a user to the optional address book list and the optional matched users list. add_user
 * first checks that at least one list exists, then searches both with entry_matches, and appends a
 * built entry to each list that exists only when no entry matches.
 */
#include "contacts/contact_addition.h"

#include <algorithm>

namespace corvexa::contacts {
namespace {

// Lowers only ASCII A to Z. Other bytes, including non-ASCII letters, are compared unchanged.
std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

// A list that does not exist matches nothing.
bool list_matches(const std::optional<std::vector<ContactEntry>>& list, const UserToAdd& user) {
    return list && std::ranges::any_of(*list, [&](const ContactEntry& entry) {
               return entry_matches(entry, user);
           });
}

// The address is stored lower case and the phone exactly as given.
ContactEntry entry_for(const UserToAdd& user, std::string name, std::string username) {
    ContactEntry entry{.name = std::move(name), .username = std::move(username)};
    if (!user.main_phone.empty()) {
        entry.phones.push_back(user.main_phone);
    }
    if (!user.main_email.empty()) {
        entry.emails.push_back(lowered(user.main_email));
    }
    return entry;
}

}  // namespace

bool entry_matches(const ContactEntry& entry, const UserToAdd& user) {
    const std::string email = lowered(user.main_email);
    return (!user.main_phone.empty() &&
            std::ranges::find(entry.phones, user.main_phone) != entry.phones.end()) ||
           (!email.empty() &&
            std::ranges::any_of(
                entry.emails, [&](const std::string& known) { return lowered(known) == email; })) ||
           entry.name == user.username || entry.username == user.username;
}

AddOutcome add_user(ContactLists& lists, const UserToAdd& user) {
    // NotSynced is returned before any matching, even for a user who would match.
    if (!lists.system && !lists.users) {
        return AddOutcome::NotSynced;
    }
    if (list_matches(lists.system, user) || list_matches(lists.users, user)) {
        return AddOutcome::Already;
    }
    if (lists.system) {
        // Both names are needed. For example, "Ann" and "Lee" give "Ann Lee", while "Ann" alone
        // falls back to the user name. The address book entry gets no user name.
        const bool both_names = !user.first_name.empty() && !user.last_name.empty();
        lists.system->push_back(entry_for(
            user, both_names ? user.first_name + " " + user.last_name : user.username, {}));
    }
    if (lists.users) {
        lists.users->push_back(entry_for(user, user.username, user.username));
    }
    return AddOutcome::Added;
}

}  // namespace corvexa::contacts
