// What the screens are shown of other users and of the local lists: the contact search, the links
// of a profile, the profile, search and blocked-user rows, and the region of the user's own phone.
#include <gtest/gtest.h>

#include "contacts/contact_normalisation.h"
#include "contacts/contact_search.h"
#include "contacts/user_views.h"

namespace corvexa::contacts {
namespace {

using nlohmann::json;

// Keeps the names in result order, so a search result compares as one vector.
std::vector<std::string> names_of(const std::vector<ContactEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

TEST(ContactSearch, ContainsIsCaseSensitiveOverWhatAnEntryShows) {
    const std::vector<ContactEntry> entries = {
        {.name = "Ann Lee", .phones = {"+441212345678"}, .emails = {"ann@example.com"}},
        {.name = "bob", .phones = {}, .emails = {"robert@work.example"}, .username = "bobby"},
        {.name = "Cat", .phones = {"+15550100"}, .emails = {}},
    };
    const struct {
        std::string text;
        std::vector<std::string> found;
    } cases[] = {
        {"", {}},          {"Ann", {"Ann Lee"}}, {"ann", {"Ann Lee"}},  // the address, not the name
        {"ANN", {}},       {"bobby", {"bob"}},                          // the user name
        {"work", {"bob"}}, {"555", {"Cat"}},     {"+44", {"Ann Lee"}}, {"e", {"Ann Lee", "bob"}},
        {"zz", {}},
    };
    for (const auto& c : cases) {
        // Streaming the text into the failure message shows which query failed.
        EXPECT_EQ(names_of(search_entries(entries, c.text)), c.found) << c.text;
    }
}

// A mailto link is made only from a value that passes the email check. The address is lower-cased,
// and "+", "&" and "=" are percent-encoded. A tel link uses phone normalisation with no region, so
// "(123) 45-67" becomes "tel:+1234567". A value with "?cc=" fails the email check, so no header
// can reach the link. Every refused value gives an empty string.
TEST(ProfileLinks, OnlyCheckedValuesBecomeLinks) {
    const struct {
        std::string value;
        std::string mailto;
        std::string tel;
    } cases[] = {
        {"Ann@Example.com", "mailto:ann@example.com", ""},
        {"a+b&c=d@example.com", "mailto:a%2Bb%26c%3Dd@example.com", ""},
        {"ann@example.com?cc=x@evil.example", "", ""},
        {"javascript:alert(1)", "", ""},
        {"+44 121 234 5678", "", "tel:+441212345678"},
        {"(123) 45-67", "", "tel:+1234567"},
        {"+44 121 CALL", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Each value is tried as both kinds of link. In these cases at most one of the two is
        // non-empty.
        EXPECT_EQ(mailto_link(c.value), c.mailto) << c.value;
        EXPECT_EQ(tel_link(c.value), c.tel) << c.value;
    }
}

TEST(ProfileView, TheRecordAndWhatIsKnownOfTheUser) {
    // The language, zone and locale are fixed, and the expected time is made by the same labels,
    // so the check is about which moment is shown, not how the text is formatted.
    const dates::DateLabels labels({.language = "en",
                                    .zone_offset_minutes = 0,
                                    .machine_zone = "UTC",
                                    .machine_locale = "en_GB"});
    const json record = {{"username", "bob"},
                         {"avatar", "https://files.example/a.png"},
                         {"first_name", "Bob"},
                         {"last_name", "Stone"},
                         {"third_name", nullptr},
                         {"main_email", "bob@example.com"},
                         {"main_phone", "+447700900001"},
                         {"is_premium", true},
                         {"is_specialist", false},
                         {"is_verified", true},
                         {"last_online", 1700000000}};
    const auto view = profile_view(record,
                                   {.own_username = "ann",
                                    .blocked = true,
                                    .in_contacts = false,
                                    .share_site = "https://share.example/"},
                                   labels);
    EXPECT_EQ(view.username, "bob");
    // A null third_name becomes an empty string.
    EXPECT_EQ(view.third_name, "");
    EXPECT_EQ(view.mailto, "mailto:bob@example.com");
    EXPECT_EQ(view.tel, "tel:+447700900001");
    // A share site ending in "/" still gives a single slash before "user/bob".
    EXPECT_EQ(view.share_link, "https://share.example/user/bob");
    EXPECT_TRUE(view.is_premium);
    EXPECT_TRUE(view.verified);
    EXPECT_TRUE(view.blocked);
    // self is false because the record's username differs from own_username.
    EXPECT_FALSE(view.self);
    EXPECT_EQ(view.last_online, labels.full_date_time(dates::moment_of_seconds(1700000000)));

    // This record holds only a username. Without last_online the time is empty, and without
    // main_email there is no mailto link.
    const auto own = profile_view({{"username", "ann"}}, {.own_username = "ann"}, labels);
    EXPECT_TRUE(own.self);
    EXPECT_EQ(own.last_online, "") << "no time known";
    EXPECT_EQ(own.mailto, "");
}

// An identity comes back only when status is the integer 1. The number 0, the string "1", null and
// an array all give none.
TEST(VerifiedIdentity, OnlyAnApprovedDigitalIdShowsItsPhotoAndNames) {
    const json approved = {{"real_photo", "https://files.example/id.jpg"},
                           {"first_name", "Bob"},
                           {"last_name", "Stone"},
                           {"third_name", "J"},
                           {"status", 1}};
    const auto identity = verified_identity(approved);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->photo, "https://files.example/id.jpg");
    EXPECT_EQ(identity->third_name, "J");
    // A copy of the approved record, so each check below differs from it only in status.
    json processing = approved;
    processing["status"] = 0;
    EXPECT_FALSE(verified_identity(processing));
    processing["status"] = "1";
    EXPECT_FALSE(verified_identity(processing));
    EXPECT_FALSE(verified_identity(nullptr));
    EXPECT_FALSE(verified_identity(json::array()));
}

// The name joins first and last names with a space. With only a first name, it falls back to the
// username: "cat", not "Cat". in_contacts is true when main_phone appears among the phones of the
// system list. A missing list means the book was never synchronised.
TEST(FoundUser, NameAndWhetherTheAddressBookHoldsTheUser) {
    // The entry is named "Work", not "Bob", so a match here can only come from the phone.
    const std::optional<std::vector<ContactEntry>> system =
        std::vector<ContactEntry>{{.name = "Work", .phones = {"+447700900001"}}};
    const auto both = found_user({{"username", "bob"},
                                  {"first_name", "Bob"},
                                  {"last_name", "Stone"},
                                  {"main_phone", "+447700900001"}},
                                 "ann", system);
    EXPECT_EQ(both.name, "Bob Stone");
    EXPECT_TRUE(both.in_contacts);
    EXPECT_FALSE(both.self);
    const auto first_only = found_user({{"username", "cat"}, {"first_name", "Cat"}}, "cat", system);
    EXPECT_EQ(first_only.name, "cat");
    EXPECT_FALSE(first_only.in_contacts);
    EXPECT_TRUE(first_only.self);
    EXPECT_FALSE(
        found_user({{"username", "bob"}, {"main_phone", "+447700900001"}}, "ann", std::nullopt)
            .in_contacts)
        << "never synchronised";
}

// "blocked" gives the username and "creation_datetime" gives the moment of the block. An
// unparseable time leaves since empty but keeps the row. A missing "blocked" refuses the row.
TEST(BlockedUserRow, UserNameAndTheTimeOfTheBlock) {
    const dates::DateLabels labels({.language = "en",
                                    .zone_offset_minutes = 0,
                                    .machine_zone = "UTC",
                                    .machine_locale = "en_GB"});
    const auto row =
        blocked_user({{"blocked", "bob"}, {"creation_datetime", "2024-03-05T10:00:00Z"}}, labels);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->username, "bob");
    EXPECT_EQ(row->since, labels.full_date_time(*labels.parse_iso("2024-03-05T10:00:00Z")));
    EXPECT_EQ(blocked_user({{"blocked", "bob"}, {"creation_datetime", "yesterday"}}, labels)->since,
              "");
    EXPECT_FALSE(blocked_user({{"creation_datetime", "2024-03-05T10:00:00Z"}}, labels));
}

// Only a valid number in international form gets a region. The national form, the too-short "+999"
// and empty text all give "".
TEST(PhoneRegion, TheRegionOfAValidInternationalNumber) {
    const struct {
        std::string number;
        std::string region;
    } cases[] = {
        {"+441212345678", "GB"},
        {"+12015550123", "US"},
        {"+4930123456", "DE"},
        {"+79123456789", "RU"},
        {"0121 234 5678", ""},
        {"+999", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(phone_region(c.number), c.region) << c.number;
    }
}

}  // namespace
}  // namespace corvexa::contacts
