// The one "E-mail or Phone" field of sign-in and the contact field of registration: which kind of
// address a text is, and whether it is a phone number of a region the service sends no SMS to.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace corvexa::account {

enum class ContactKind { Email, Phone, Invalid };

// Any text with "@" is an e-mail address; "+" followed by ten or more decimal digits and nothing
// else is a phone number; anything else is neither.
[[nodiscard]] ContactKind classify_contact(std::string_view text);

// The confirmation a code is confirmed with: a text starting with "+" by phone, otherwise one
// with "@" by e-mail (Invalid for neither).
[[nodiscard]] ContactKind confirmation_kind(std::string_view text);

[[nodiscard]] std::string_view contact_kind_name(ContactKind kind);  // "email", "phone", "invalid"

// Regions the service cannot send SMS to.
inline constexpr std::array<std::string_view, 19> kSmsBlockedRegions = {
    "AU", "US", "CA", "CN", "DE", "IN", "JP", "MY", "NZ", "NG",
    "NO", "RO", "RU", "SG", "ZA", "TR", "AE", "GB", "FR"};

// The region code of `text` when it parses as an international number (E.164, with its region's
// metadata), is a valid number, and its region is one of kSmsBlockedRegions; nothing otherwise.
[[nodiscard]] std::optional<std::string> sms_blocked_region(std::string_view text);

}  // namespace corvexa::account
