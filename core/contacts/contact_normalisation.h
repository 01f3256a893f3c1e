// How a contact read from a file or a decrypted list becomes an entry: its phone numbers in
// international form, its e-mail addresses checked and lower-cased, and nothing kept that has no
// name or nothing to reach.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact_entry.h"

namespace corvexa::contacts {

// A phone number as entries keep it; nothing when the text holds a letter (any character outside
// ASCII counts as one) or is no number.
// libphonenumber reads it first, national numbers in `default_region` (an ISO 3166 code such as
// "GB"; empty: international numbers only): a valid number becomes E.164 ("020 7946 0018" in GB:
// "+442079460018"). Otherwise a text of an optional "+", an optional "(", one to four digits, an
// optional ")" and then only digits, spaces, "-", "." or "/" is reduced to "+" and its digits.
[[nodiscard]] std::optional<std::string> normalized_phone(std::string_view text,
                                                          std::string_view default_region);

// A syntactically valid e-mail address, lower-cased: at most 254 characters, at most 64 before
// the one "@", a dotted domain of labels of letters, digits and inner "-" (each at most 63) whose
// last label starts with a letter. Spaces around it are dropped; nothing otherwise.
[[nodiscard]] std::optional<std::string> normalized_email(std::string_view text);

// The region (ISO 3166 code) of a valid international number ("+442079460018": "GB"); empty
// for anything else. The user's own main phone tells where their national numbers are from.
[[nodiscard]] std::string phone_region(std::string_view international);

struct RawContact {
    std::string name;
    std::vector<std::string> phones;
    std::vector<std::string> emails;
};

// The entry of a raw contact: its numbers and addresses normalised (each once, in their order);
// nothing when the name is empty or nothing is left to reach.
[[nodiscard]] std::optional<ContactEntry> normalized_contact(const RawContact& raw,
                                                             std::string_view default_region);

}  // namespace corvexa::contacts
