// The fields of the registration screen as the person types: the user name (always "@" + a lower
// case name without white space) and the invitation code (upper case, sent only from 3
// characters on), and the checks of "Send code".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "account/contact.h"

namespace corvexa::account {

inline constexpr std::size_t kShortestUsername = 3;
inline constexpr std::size_t kShortestAccessCode = 3;

// "@" in front when the text does not begin with one, every white-space character "_", lower case.
[[nodiscard]] std::string username_field_text(std::string_view typed);

// The user name sent: the field without its first character ("@").
[[nodiscard]] std::string username_of_field(std::string_view field);

// The hint about invitation keys shows while the name has 1 to 3 characters and the invitation
// field is hidden.
[[nodiscard]] bool shows_invitation_hint(std::string_view field, bool invitation_field_shown);

[[nodiscard]] std::string invitation_code_text(std::string_view typed);

// The code as `access_code` when it has at least kShortestAccessCode characters.
[[nodiscard]] std::optional<std::string> access_code_to_send(std::string_view code);

// Why "Send code" sends nothing.
enum class RegistrationProblem { InvalidContact, UsernameTooShort };

struct RegistrationRequest {
    std::string username;
    std::optional<std::string> access_code;
    std::optional<std::string> main_email;  // as typed
    std::optional<std::string> main_phone;
};

// The request "Send code" makes from the fields (the user-name field with its "@"), or why it
// makes none: the contact is checked first, then the name's length.
struct RegistrationCheck {
    std::optional<RegistrationRequest> request;
    std::optional<RegistrationProblem> problem;
};
[[nodiscard]] RegistrationCheck check_registration(std::string_view username_field,
                                                   std::string_view invitation_code,
                                                   std::string_view contact);

}  // namespace corvexa::account
