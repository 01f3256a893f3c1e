/*
 * Maps a failed sign-in or registration call to the notice its screen shows. Each rule checks the
 * status and the error body in its own order. Rules written as a series of ifs let the last
 * matching check win. Rules that return early let the first match win. Server text is joined and
 * clipped before it is shown, and notice_json turns the result into the bridge's answer.
 */
#include "account/notices.h"

#include "base/clipped_text.h"

namespace corvexa::account {
namespace {

using nlohmann::json;

constexpr int kInternalServerError = 500;

// True only when the field is present and not null; a body that is not an object has no fields at
// all.
bool has_field(const Error& error, std::string_view field) {
    if (!error.body.is_object()) {
        return false;
    }
    const auto found = error.body.find(field);
    return found != error.body.end() && !found->is_null();
}

// A server's text shown in a notice is cut to this many bytes.
constexpr std::size_t kMaxShownTextBytes = 1000;

// A field's value as a web page would print it: a text as it is, a list of texts joined by ",".
std::string joined_text(const json& value) {
    // ["a","b"] gives "a,b", [1,"x"] gives "1,x", a number 5 gives "5", and null gives "null".
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_array()) {
        std::string text;
        bool first = true;
        for (const auto& item : value) {
            text += first ? "" : ",";
            text += item.is_string() ? item.get<std::string>() : item.dump();
            first = false;
        }
        return text;
    }
    return value.dump();
}

std::string shown_text(const json& value) {
    // Texts longer than kMaxShownTextBytes are cut to that many bytes by clipped_text.
    return clipped_text(joined_text(value), kMaxShownTextBytes);
}

bool has_error_code(const Error& error, std::string_view code) {
    // The body is indexed only after has_field confirmed the key, and the code must match exactly.
    return has_field(error, "ERR_CODE") && error.body["ERR_CODE"] == code;
}

ShownNotice plain(Notice notice) {
    return {.notice = notice, .text = {}};
}

}  // namespace

std::optional<ShownNotice> code_request_notice(ContactKind kind, const Error& error) {
    // Status 0 means no server response, which gives no notice.
    if (error.status == 0) {
        return std::nullopt;
    }
    if (kind == ContactKind::Email) {
        // By e-mail the first match wins, in this order: non_field_errors, then status 500, then
        // the "email" field.
        if (has_field(error, "non_field_errors")) {
            return plain(Notice::NoUserWithEmail);
        }
        if (error.status == kInternalServerError) {
            return plain(Notice::InternalError);
        }
        if (has_field(error, "email")) {
            return ShownNotice{Notice::ServerText, shown_text(error.body["email"])};
        }
        return std::nullopt;
    }
    // By phone every check runs, and the last that applies wins.
    std::optional<ShownNotice> notice;
    // For example, a 500 body carrying both non_field_errors and "phone" ends as ServerText with
    // the phone text.
    if (has_field(error, "non_field_errors")) {
        notice = plain(Notice::NoUserWithPhone);
    }
    if (error.status == kInternalServerError) {
        notice = plain(Notice::InternalError);
    }
    if (has_field(error, "phone")) {
        notice = ShownNotice{Notice::ServerText, shown_text(error.body["phone"])};
    }
    return notice;
}

std::optional<ShownNotice> sign_in_confirm_notice(const Error& error) {
    // A status-0 error gives nothing here too, since its body has no fields and its status is not
    // 500.
    std::optional<ShownNotice> notice;
    if (has_field(error, "non_field_errors")) {
        notice = plain(Notice::IncorrectCode);
    }
    if (error.status == kInternalServerError) {
        notice = plain(Notice::InternalError);
    }
    return notice;
}

std::optional<ShownNotice> registration_request_notice(const Error& error) {
    if (error.status == 0) {
        return std::nullopt;
    }
    if (error.status == kInternalServerError) {
        return plain(Notice::InternalError);
    }
    if (has_field(error, "email")) {
        return ShownNotice{Notice::ServerText, shown_text(error.body["email"])};
    }
    if (has_field(error, "non_field_errors")) {
        const auto& texts = error.body["non_field_errors"];
        // Shows only the first element of a list ["A","B"] as "A". A non-list is shown whole, and
        // an empty list joins to an empty text.
        const json first = texts.is_array() && !texts.empty() ? texts.front() : texts;
        return ShownNotice{Notice::ServerText, shown_text(first)};
    }
    return std::nullopt;
}

std::optional<ShownNotice> registration_resend_notice(const Error& error) {
    std::optional<ShownNotice> notice;
    if (error.status == kInternalServerError) {
        notice = plain(Notice::InternalError);
    }
    // BODY_NOT_VALID overrides the internal-error notice when both apply.
    if (has_error_code(error, "BODY_NOT_VALID")) {
        notice = plain(Notice::InvalidCode);
    }
    return notice;
}

std::optional<ShownNotice> registration_confirm_notice(const Error& error) {
    std::optional<ShownNotice> notice;
    if (has_field(error, "non_field_errors")) {
        notice = plain(Notice::IncorrectCode);
    }
    if (error.status == kInternalServerError) {
        notice = plain(Notice::InternalError);
    }
    // Precedence runs from lowest to highest: non_field_errors, then 500, then BODY_NOT_VALID.
    if (has_error_code(error, "BODY_NOT_VALID")) {
        notice = plain(Notice::InvalidCode);
    }
    return notice;
}

ShownNotice registration_problem_notice(RegistrationProblem problem) {
    // Any problem other than InvalidContact maps to UsernameTooShort.
    return plain(problem == RegistrationProblem::InvalidContact ? Notice::InvalidPhoneOrEmail
                                                                : Notice::UsernameTooShort);
}

std::string_view notice_name(Notice notice) {
    switch (notice) {
        case Notice::EnterEmailOrPhone:
            return "enter_email_or_phone";
        case Notice::NoUserWithEmail:
            return "no_user_with_email";
        case Notice::NoUserWithPhone:
            return "no_user_with_phone";
        case Notice::InternalError:
            return "internal_error";
        case Notice::IncorrectCode:
            return "incorrect_code";
        case Notice::InvalidCode:
            return "invalid_code";
        case Notice::InvalidPhoneOrEmail:
            return "invalid_phone_or_email";
        case Notice::UsernameTooShort:
            return "username_too_short";
        case Notice::SessionNotStarted:
            return "session_not_started";
        case Notice::ServerText:
            break;
    }
    // ServerText falls through to here, as would any value outside the listed cases.
    return "server_text";
}

json notice_json(const ShownNotice& notice) {
    json shown{{"notice", notice_name(notice.notice)}};
    // "text" is added only for ServerText; other notices carry just their name.
    if (notice.notice == Notice::ServerText) {
        shown["text"] = notice.text;
    }
    return shown;
}

}  // namespace corvexa::account
