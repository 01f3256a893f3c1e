// What a failed step tells the person, and the texts of QR sign-in on both devices.
#include <gtest/gtest.h>

#include "account/notices.h"
#include "account/qr_sign_in.h"

namespace corvexa::account {
namespace {

using nlohmann::json;

// The message is the same in every row, so only the status and the JSON body differ between cases.
Error failed(int status, json body) {
    return Error{.status = status, .message = "failed", .body = std::move(body)};
}

// The text defaults to empty for notices that carry no server text.
ShownNotice shown(Notice notice, std::string text = {}) {
    return {.notice = notice, .text = std::move(text)};
}

// A body whose non_field_errors list has one entry; several tests reuse it.
const json kNoUser = {{"non_field_errors", {"No active account."}}};

// Email rules in the order the rows prove. A non_field_errors key gives NoUserWithEmail, even at
// status 500. Otherwise status 500 gives InternalError. Otherwise field texts give ServerText. A
// bare string body, or status 0 with a null body, gives no notice.
TEST(Notices, CodeRequestsByEmailTakeTheFirstRuleThatApplies) {
    struct Case {
        std::string name;
        Error error;
        std::optional<ShownNotice> notice;
    };
    const std::vector<Case> cases = {
        {"no such user", failed(400, kNoUser), shown(Notice::NoUserWithEmail)},
        {"500 with non_field_errors", failed(500, kNoUser), shown(Notice::NoUserWithEmail)},
        {"500", failed(500, json::object()), shown(Notice::InternalError)},
        {"field text", failed(400, {{"email", {"Enter a valid email address."}}}),
         shown(Notice::ServerText, "Enter a valid email address.")},
        {"field texts", failed(400, {{"email", {"One.", "Two."}}}),
         shown(Notice::ServerText, "One.,Two.")},
        {"nothing readable", failed(400, "Bad Request"), std::nullopt},
        {"no server response", failed(0, nullptr), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(code_request_notice(ContactKind::Email, c.error), c.notice);
    }
}

// For a phone the later rules win. At 400, non_field_errors gives NoUserWithPhone. Status 500
// outranks non_field_errors. A phone field text outranks status 500.
TEST(Notices, CodeRequestsByPhoneTakeTheLastRuleThatApplies) {
    // Carries both a non_field_errors list and a phone field text, to show which one prevails at
    // status 500.
    const json both = {{"non_field_errors", {"x"}}, {"phone", {"Enter a valid phone number."}}};
    EXPECT_EQ(code_request_notice(ContactKind::Phone, failed(400, kNoUser)),
              shown(Notice::NoUserWithPhone));
    EXPECT_EQ(code_request_notice(ContactKind::Phone, failed(500, kNoUser)),
              shown(Notice::InternalError));
    EXPECT_EQ(code_request_notice(ContactKind::Phone, failed(500, both)),
              shown(Notice::ServerText, "Enter a valid phone number."));
    // With no server response (status 0) there is no notice for a phone either.
    EXPECT_EQ(code_request_notice(ContactKind::Phone, failed(0, nullptr)), std::nullopt);
}

TEST(Notices, ConfirmationsAndRegistrationCallsFollowTheirOwnRules) {
    const json body_not_valid = {{"ERR_CODE", "BODY_NOT_VALID"}, {"verify_id", {"gone"}}};
    // The text the sign-in and registration confirmations map to IncorrectCode.
    const json wrong_code = {{"non_field_errors", {"Incorrect verification code."}}};

    // The incorrect-code text gives IncorrectCode at 400. Status 500 outranks it. An empty body
    // gives no notice.
    EXPECT_EQ(sign_in_confirm_notice(failed(400, wrong_code)), shown(Notice::IncorrectCode));
    EXPECT_EQ(sign_in_confirm_notice(failed(500, wrong_code)), shown(Notice::InternalError));
    EXPECT_EQ(sign_in_confirm_notice(failed(400, json::object())), std::nullopt);

    // Registration requests: status 500 outranks non_field_errors. A field text is chosen over
    // non_field_errors. Only the first text of a list is shown, while the email code request joins
    // all of them.
    EXPECT_EQ(registration_request_notice(failed(500, kNoUser)), shown(Notice::InternalError));
    EXPECT_EQ(registration_request_notice(
                  failed(400, {{"email", {"Taken."}}, {"non_field_errors", {"Other."}}})),
              shown(Notice::ServerText, "Taken."));
    EXPECT_EQ(
        registration_request_notice(failed(400, {{"non_field_errors", {"First.", "Second."}}})),
        shown(Notice::ServerText, "First."));

    // An ERR_CODE of BODY_NOT_VALID gives InvalidCode on a resend. Status 500 with an empty body
    // gives InternalError.
    EXPECT_EQ(registration_resend_notice(failed(400, body_not_valid)), shown(Notice::InvalidCode));
    EXPECT_EQ(registration_resend_notice(failed(500, json::object())),
              shown(Notice::InternalError));

    EXPECT_EQ(registration_confirm_notice(failed(400, wrong_code)), shown(Notice::IncorrectCode));
    // A copy of body_not_valid with a non_field_errors list added. For a registration
    // confirmation, BODY_NOT_VALID outranks the other key.
    json both = body_not_valid;
    both["non_field_errors"] = {"x"};
    EXPECT_EQ(registration_confirm_notice(failed(400, both)), shown(Notice::InvalidCode));

    // notice_json writes the notice as a snake_case name. A "text" key appears for ServerText and
    // not for IncorrectCode.
    EXPECT_EQ(notice_json(shown(Notice::IncorrectCode)), (json{{"notice", "incorrect_code"}}));
    EXPECT_EQ(notice_json(shown(Notice::ServerText, "Taken.")),
              (json{{"notice", "server_text"}, {"text", "Taken."}}));
}

// The QR text is the client id, the device id and the session name, joined by "$" in that order.
TEST(QrSignIn, TheShownTextJoinsClientIdDeviceAndSession) {
    EXPECT_EQ(login_qr_text("c1", "uuid_web_X11", "1700000000000_uuid_web_X11"),
              "c1$uuid_web_X11$1700000000000_uuid_web_X11");
}

// The two status texts and "[]" are ignored only when they match exactly. A JSON object with the
// token keys becomes Tokens. Other plain texts become a client id. "refresh me" is the one plain
// text shown that the test expects to be Ignored.
TEST(QrSignIn, ChannelFramesAreReadByTheirText) {
    EXPECT_EQ(read_qr_frame("Authentication successful.").kind, QrFrame::Kind::Ignored);
    EXPECT_EQ(read_qr_frame("[]").kind, QrFrame::Kind::Ignored);
    EXPECT_EQ(read_qr_frame("Token is invalid or expired.").kind, QrFrame::Kind::Ignored);

    const auto first = read_qr_frame("a1b2c3");
    EXPECT_EQ(first.kind, QrFrame::Kind::ClientId);
    EXPECT_EQ(first.client_id, "a1b2c3");
    // Close to, but not, the ignored text: a client id like any other.
    EXPECT_EQ(read_qr_frame("Authentication successful").kind, QrFrame::Kind::ClientId);

    const auto tokens = read_qr_frame(R"({"refresh": "r", "access": "a", "enterprise_token": ""})");
    EXPECT_EQ(tokens.kind, QrFrame::Kind::Tokens);
    // The tokens are kept as JSON, so each token is looked up by its key.
    EXPECT_EQ(tokens.tokens["access"], "a");
    EXPECT_EQ(read_qr_frame("refresh me").kind, QrFrame::Kind::Ignored);  // not JSON
}

// The text is split at "$" and only the first three parts are used; a fourth part is dropped. When
// any of the three is empty, or a part is missing, the kind stays SignInRequest but no request is
// built.
TEST(QrSignIn, ScannedTextsAreSplitAtTheDollarSign) {
    struct Case {
        std::string text;
        ScannedKind kind;
        std::optional<QrSignInRequest> request;
    };
    const std::vector<Case> cases = {
        {"c1$dev$sess", ScannedKind::SignInRequest, QrSignInRequest{"c1", "dev", "sess"}},
        {"c1$dev$sess$extra", ScannedKind::SignInRequest, QrSignInRequest{"c1", "dev", "sess"}},
        {"c1$$sess", ScannedKind::SignInRequest, std::nullopt},
        {"$dev$sess", ScannedKind::SignInRequest, std::nullopt},
        {"c1$dev", ScannedKind::SignInRequest, std::nullopt},
        {"c1$dev$", ScannedKind::SignInRequest, std::nullopt},
        {"U2FsdGVkX1abc$def", ScannedKind::DigitalId, std::nullopt},
        {"https://example.com", ScannedKind::Other, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto scanned = read_scanned_text(c.text);
        EXPECT_EQ(scanned.kind, c.kind);
        // ASSERT stops this row before the dereferences below when only one side has a request.
        ASSERT_EQ(scanned.request.has_value(), c.request.has_value());
        if (c.request) {
            EXPECT_EQ(scanned.request->client_id, c.request->client_id);
            EXPECT_EQ(scanned.request->device_id, c.request->device_id);
            EXPECT_EQ(scanned.request->session_name, c.request->session_name);
        }
    }
}

}  // namespace
}  // namespace corvexa::account
