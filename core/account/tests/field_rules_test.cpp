// The rules of the sign-in and registration fields, as the person types and as "Send code" reads
// them.
#include <gtest/gtest.h>

#include <chrono>

#include "account/code_step.h"
#include "account/contact.h"
#include "account/registration_fields.h"

namespace corvexa::account {
namespace {

// Each row pairs a text with the kind classify_contact must return. Any "@" is enough for Email. A
// phone must be a plus sign followed only by ASCII digits: ten or twelve digits pass, nine fail,
// and spaces, letters or a second plus make the text Invalid.
TEST(ContactField, ClassifiesTheTextOnSendCode) {
    struct Case {
        std::string text;
        ContactKind kind;
    };
    const std::vector<Case> cases = {
        {"ann@example.com", ContactKind::Email},
        {"Ann@Example.COM", ContactKind::Email},
        {"@", ContactKind::Email},  // any "@" makes an address; the service checks the rest
        {"+1234567890", ContactKind::Phone},  // exactly ten digits
        {"+380501234567", ContactKind::Phone},
        {"+123456789", ContactKind::Invalid},  // nine digits
        {"1234567890", ContactKind::Invalid},  // no plus sign
        {"+380 50 123 4567", ContactKind::Invalid},
        {"+38050123456x", ContactKind::Invalid},
        {"++1234567890", ContactKind::Invalid},
        {"+", ContactKind::Invalid},
        {"", ContactKind::Invalid},
        {"ann", ContactKind::Invalid},
        {"+١٢٣٤٥٦٧٨٩٠", ContactKind::Invalid},  // only ASCII digits count
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the row's text to any failure inside this iteration, so a failing row
        // can be told apart from the others in the loop.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(classify_contact(c.text), c.kind);
    }
}

TEST(ContactField, TheConfirmationFollowsTheLeadingPlusFirst) {
    EXPECT_EQ(confirmation_kind("+1234567890"), ContactKind::Phone);
    EXPECT_EQ(confirmation_kind("+odd@example.com"), ContactKind::Phone);
    EXPECT_EQ(confirmation_kind("ann@example.com"), ContactKind::Email);
    // A text with neither a leading plus nor an "@" is Invalid.
    EXPECT_EQ(confirmation_kind("ann"), ContactKind::Invalid);
}

// sms_blocked_region gives a region code only when the text parses as a valid international number
// of one of the listed regions. Texts that are too short, lack the plus, are addresses or are
// empty give nullopt, as do valid numbers of regions where SMS are sent.
TEST(ContactField, MarksValidNumbersOfRegionsWithoutSms) {
    struct Case {
        std::string text;
        std::optional<std::string> region;
    };
    const std::vector<Case> cases = {
        {"+79161234567", "RU"},
        {"+7 916 123-45-67", "RU"},  // parsed as typed, separators and all
        {"+447400123456", "GB"},
        {"+12025550123", "US"},
        {"+4915112345678", "DE"},
        {"+33612345678", "FR"},
        {"+380501234567", std::nullopt},  // Ukraine: SMS are sent
        {"+48601234567", std::nullopt},   // Poland
        {"+7916", std::nullopt},          // too short to be valid
        {"79161234567", std::nullopt},    // not international
        {"ann@example.com", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sms_blocked_region(c.text), c.region);
    }
}

// Each row pairs what was typed with what the field must show. One leading "@" is taken in and a
// single "@" put in front. Every white space character becomes "_". Letters are lower-cased.
// Trace: " John Smith" becomes "_john_smith" and then "@_john_smith". "@@ann" keeps its second
// "@".
TEST(RegistrationFields, TheUserNameFieldReadsAsItMust) {
    struct Case {
        std::string typed;
        std::string field;
    };
    const std::vector<Case> cases = {
        {" John Smith", "@_john_smith"},
        {"ann", "@ann"},
        {"@Ann", "@ann"},
        {"@@ann", "@@ann"},
        {"", "@"},
        {"a\tb\nc", "@a_b_c"},
        {"a\u00a0b", "@a_b"},  // a no-break space is white space too
        {"ÄNNE", "@änne"},     // lower case beyond ASCII
        {"ann@", "@ann@"},
    };
    // The second check applies username_field_text to its own output; the result must not change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(username_field_text(c.typed), c.field);
        // Typing on in a field that already reads right changes nothing.
        EXPECT_EQ(username_field_text(c.field), c.field);
    }
    // username_of_field removes only the leading "@" and keeps the underscore that came from the
    // leading space.
    EXPECT_EQ(username_of_field("@_john_smith"), "_john_smith");
}

// The second argument says whether the invitation field is already shown. The hint needs one to
// three characters after "@" and the field not yet shown.
TEST(RegistrationFields, TheInvitationHintShowsForNamesOfOneToThreeCharacters) {
    EXPECT_FALSE(shows_invitation_hint("@", false));
    EXPECT_TRUE(shows_invitation_hint("@a", false));
    EXPECT_TRUE(shows_invitation_hint("@abc", false));
    EXPECT_FALSE(shows_invitation_hint("@abcd", false));
    EXPECT_FALSE(shows_invitation_hint("@ab", true));  // the field is shown already
}

// The typed code is upper-cased. access_code_to_send returns nullopt for fewer than three
// characters and the code itself from three on.
TEST(RegistrationFields, AnInvitationCodeIsSentFromThreeCharacters) {
    EXPECT_EQ(invitation_code_text("we1c"), "WE1C");
    EXPECT_EQ(access_code_to_send(""), std::nullopt);
    EXPECT_EQ(access_code_to_send("WE"), std::nullopt);
    EXPECT_EQ(access_code_to_send("WEL"), "WEL");
}

// Arguments are the username field, the access code and the contact. "nobody" gives InvalidContact
// even though "@ab" is also too short. The contact is checked first, and the name only once the
// contact passes.
TEST(RegistrationFields, SendCodeChecksTheContactThenTheName) {
    auto check = check_registration("@ab", "", "nobody");
    EXPECT_EQ(check.problem, RegistrationProblem::InvalidContact);
    check = check_registration("@ab", "", "Ann@Example.com");
    EXPECT_EQ(check.problem, RegistrationProblem::UsernameTooShort);
    // A problem leaves no request to send.
    EXPECT_FALSE(check.request);

    // "WE" has two characters, so the request carries no access code. An email contact fills
    // main_email and leaves main_phone empty.
    check = check_registration("@ann", "WE", "Ann@Example.com");
    ASSERT_TRUE(check.request);
    EXPECT_EQ(check.request->username, "ann");
    EXPECT_EQ(check.request->main_email, "Ann@Example.com");  // as typed, capitals kept
    EXPECT_EQ(check.request->main_phone, std::nullopt);
    EXPECT_EQ(check.request->access_code, std::nullopt);

    // A phone contact fills main_phone, and the three-character code "WEL" is sent.
    check = check_registration("@ann", "WEL", "+380501234567");
    ASSERT_TRUE(check.request);
    EXPECT_EQ(check.request->main_phone, "+380501234567");
    EXPECT_EQ(check.request->access_code, "WEL");
}

// Surrounding white space is trimmed, including the no-break and ideographic spaces, and the rest
// is upper-cased. Empty text stays empty.
TEST(CodeStep, TheCodeIsSentTrimmedAndUpperCased) {
    EXPECT_EQ(verify_token_text("  ab12cd \n"), "AB12CD");
    EXPECT_EQ(verify_token_text("\u00a0x9\u3000"), "X9");
    EXPECT_EQ(verify_token_text(""), "");
}

TEST(CodeStep, TheSessionNameIsMillisecondsAndTheDeviceId) {
    // The time point is 1700000000123 ms after the epoch. The name is that count, "_", and the
    // device id, unchanged.
    const std::chrono::system_clock::time_point moment{std::chrono::milliseconds(1700000000123)};
    EXPECT_EQ(make_session_name(moment, "uuid_web_X11_Linux"), "1700000000123_uuid_web_X11_Linux");
}

}  // namespace
}  // namespace corvexa::account
