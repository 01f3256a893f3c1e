/*
 * Normalises the registration screen's fields as they are typed and checks them for "Send code".
 * Lengths are counted with utf16_length, not in bytes. check_registration strips the "@" with
 * username_of_field and filters the invitation code with access_code_to_send. It then checks the
 * contact before the name's length.
 */
#include "account/registration_fields.h"

#include "account/text_case.h"

namespace corvexa::account {

std::string username_field_text(std::string_view typed) {
    // The "@" is added before white space is replaced, so " Bob" becomes "@_bob".
    std::string field = typed.starts_with('@') ? std::string(typed) : "@" + std::string(typed);
    return lower_case(replace_white_space(field, '_'));
}

std::string username_of_field(std::string_view field) {
    // Drops the first character without checking that it is "@"; an empty field gives an empty
    // name.
    return field.empty() ? std::string() : std::string(field.substr(1));
}

bool shows_invitation_hint(std::string_view field, bool invitation_field_shown) {
    const std::size_t length = utf16_length(username_of_field(field));
    // Example: "@ab" counts 2, so the hint shows while the invitation field is hidden; "@abcd"
    // counts 4 and does not.
    return !invitation_field_shown && length >= 1 && length <= kShortestUsername;
}

std::string invitation_code_text(std::string_view typed) {
    return upper_case(typed);
}

std::optional<std::string> access_code_to_send(std::string_view code) {
    // Example: "AB" sends no access_code; "ABC" is sent as it is.
    if (utf16_length(code) < kShortestAccessCode) {
        return std::nullopt;
    }
    return std::string(code);
}

RegistrationCheck check_registration(std::string_view username_field,
                                     std::string_view invitation_code, std::string_view contact) {
    RegistrationRequest request{.username = username_of_field(username_field),
                                .access_code = access_code_to_send(invitation_code)};
    switch (classify_contact(contact)) {
        case ContactKind::Email:
            request.main_email = std::string(contact);
            break;
        case ContactKind::Phone:
            request.main_phone = std::string(contact);
            break;
        case ContactKind::Invalid:
            // Returns before the name is checked, so a short name with a bad contact reports
            // InvalidContact.
            return {.problem = RegistrationProblem::InvalidContact};
    }
    if (utf16_length(request.username) < kShortestUsername) {
        return {.problem = RegistrationProblem::UsernameTooShort};
    }
    return {.request = std::move(request)};
}

}  // namespace corvexa::account
