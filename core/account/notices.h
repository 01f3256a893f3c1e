// What the sign-in and registration screens tell the person when a step fails: each rule maps a
// failed call (its status and the service's error body) to a notice. The screen shows the notice's
// text from its catalogue; a ServerText notice shows the service's own text unchanged. A failure
// without a server response gives no notice (it goes to the debug log only).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "account/contact.h"
#include "account/registration_fields.h"
#include "base/result.h"

namespace corvexa::account {

enum class Notice {
    EnterEmailOrPhone,    // "Enter your e-mail or phone number."
    NoUserWithEmail,      // "There are no users with that e-mail address."
    NoUserWithPhone,      // "There are no users with that phone number."
    InternalError,        // "Internal server error. Please try again later."
    IncorrectCode,        // "Incorrect validation code."
    InvalidCode,          // "Invalid code. Please try again."
    InvalidPhoneOrEmail,  // "Invalid phone or E-mail."
    UsernameTooShort,     // "Username must be at least 3 characters."
    SessionNotStarted,    // the session could not be started after the code was accepted
    ServerText,           // the service's text, shown unchanged
};

struct ShownNotice {
    Notice notice;
    std::string text;  // ServerText only

    bool operator==(const ShownNotice&) const = default;
};

// The code request of sign-in.
[[nodiscard]] std::optional<ShownNotice> code_request_notice(ContactKind kind, const Error& error);
// Both confirmations of sign-in.
[[nodiscard]] std::optional<ShownNotice> sign_in_confirm_notice(const Error& error);
[[nodiscard]] std::optional<ShownNotice> registration_request_notice(const Error& error);
[[nodiscard]] std::optional<ShownNotice> registration_resend_notice(const Error& error);
[[nodiscard]] std::optional<ShownNotice> registration_confirm_notice(const Error& error);
[[nodiscard]] ShownNotice registration_problem_notice(RegistrationProblem problem);

[[nodiscard]] std::string_view notice_name(Notice notice);
// {"notice": name} and, for ServerText, "text".
[[nodiscard]] nlohmann::json notice_json(const ShownNotice& notice);

}  // namespace corvexa::account
