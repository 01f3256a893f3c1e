// The people of an address-book file the user imports: a vCard file (versions 2.1, 3.0 and 4.0)
// or a CSV file with a header row. Only names, phone numbers and e-mail addresses are read; the
// normalisation decides what is kept.
#pragma once

#include <string_view>
#include <vector>

#include "contacts/contact_normalisation.h"

namespace corvexa::contacts {

// vCard: FN, else N as "given family"; every TEL (a "tel:" address too) and EMAIL; folded lines,
// escapes and quoted-printable values are read.
[[nodiscard]] std::vector<RawContact> read_vcards(std::string_view text);

// CSV (RFC 4180 quoting): the name from a "Name", "Full name" or "Display name" column, else from
// the first and last (or given and family) name columns; every column whose header names a phone,
// mobile or e-mail value (a "type" or "label" column is none), its cell split at ":::".
[[nodiscard]] std::vector<RawContact> read_contacts_csv(std::string_view text);

// A vCard file when its first line is BEGIN:VCARD, else CSV.
[[nodiscard]] std::vector<RawContact> read_contacts_file(std::string_view text);

}  // namespace corvexa::contacts
