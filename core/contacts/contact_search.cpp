/*
 * Filters entries with a plain substring test over the name, user name, e-mail addresses and
 * phones. The helpers only wrap string_view::find.
 */
#include "contacts/contact_search.h"

#include <algorithm>

namespace corvexa::contacts {
namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool any_contains(const std::vector<std::string>& values, std::string_view part) {
    return std::ranges::any_of(values,
                               [part](const std::string& value) { return contains(value, part); });
}

}  // namespace

std::vector<ContactEntry> search_entries(std::span<const ContactEntry> entries,
                                         std::string_view text) {
    std::vector<ContactEntry> found;
    // Without this check, an empty text would match every entry, because find("") returns 0.
    if (text.empty()) {
        return found;
    }
    // Phones are compared in their stored E.164 form, so "020 7946" does not find "+442079460018",
    // but "7946" does.
    std::ranges::copy_if(entries, std::back_inserter(found), [text](const ContactEntry& entry) {
        return contains(entry.name, text) || contains(entry.username, text) ||
               any_contains(entry.emails, text) || any_contains(entry.phones, text);
    });
    return found;
}

}  // namespace corvexa::contacts
