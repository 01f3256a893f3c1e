// The contact search over the two local lists: a case-sensitive "contains" on what an entry shows.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "contacts/contact_entry.h"

namespace corvexa::contacts {

// The entries whose name, user name (matched users only: the address book's entries have none),
// one of whose e-mail addresses or one of whose phones contains `text`, case-sensitively, in list
// order. Nothing for an empty text.
[[nodiscard]] std::vector<ContactEntry> search_entries(std::span<const ContactEntry> entries,
                                                       std::string_view text);

}  // namespace corvexa::contacts
