/*
 * Classifies a typed contact as e-mail, phone or neither. classify_contact checks the phone form
 * fully, while confirmation_kind only looks at the leading "+".
 */
#include "account/contact.h"

#include <algorithm>

namespace corvexa::account {
namespace {

constexpr std::size_t kShortestPhoneDigits = 10;

bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

ContactKind classify_contact(std::string_view text) {
    // An "@" anywhere wins before the phone check, so "+1234567890@x" is Email.
    if (text.find('@') != std::string_view::npos) {
        return ContactKind::Email;
    }
    if (text.starts_with('+')) {
        const auto digits = text.substr(1);
        // Only ASCII digits after the "+": "+1234567890" (ten digits) is Phone, while "+123 456
        // 7890" is Invalid because of its spaces.
        if (digits.size() >= kShortestPhoneDigits &&
            std::ranges::all_of(digits, is_decimal_digit)) {
            return ContactKind::Phone;
        }
    }
    return ContactKind::Invalid;
}

ContactKind confirmation_kind(std::string_view text) {
    // Checked in the opposite order from classify_contact: "+1@x" is Phone here but Email there.
    if (text.starts_with('+')) {
        return ContactKind::Phone;
    }
    if (text.find('@') != std::string_view::npos) {
        return ContactKind::Email;
    }
    return ContactKind::Invalid;
}

std::string_view contact_kind_name(ContactKind kind) {
    switch (kind) {
        case ContactKind::Email:
            return "email";
        case ContactKind::Phone:
            return "phone";
        case ContactKind::Invalid:
            break;
    }
    return "invalid";
}

}  // namespace corvexa::account
