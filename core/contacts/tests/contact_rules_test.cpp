// The address book's rules: numbers and addresses as entries keep them, the merge of entries that
// share a name, a phone or an address, and the matched users built from the detection answer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "contacts/contact_entry.h"
#include "contacts/contact_merge.h"
#include "contacts/contact_normalisation.h"

namespace corvexa::contacts {
namespace {

using Phones = std::vector<std::string>;

// A national number is placed in its region: the trunk prefix is dropped and the country code is
// added. For example, "0121 234 5678" in GB loses its 0 and gains 44, giving "+441212345678". "8
// (912) 345-67-89" in RU loses its 8 and gains 7.
TEST(ContactNormalisation, PhoneNumbersBecomeInternationalInTheirRegion) {
    struct Case {
        std::string text;
        std::string region;
        std::optional<std::string> phone;
    };
    // With no region, only spaces, brackets, dots, dashes and slashes are removed, so a leading 0
    // survives as "+01212345678". "12 (34) 56" is still refused, so not every arrangement of those
    // signs passes. Digits of another script, letters and an extension all give nullopt.
    const std::vector<Case> cases = {
        {"0121 234 5678", "GB", "+441212345678"},
        {"(201) 555-0123", "US", "+12015550123"},
        {"030 123456", "DE", "+4930123456"},
        {"8 (912) 345-67-89", "RU", "+79123456789"},
        {"01 23 45 67 89", "FR", "+33123456789"},
        // An international number reads the same in any region, or none.
        {"+44 121 234 5678", "US", "+441212345678"},
        {"+7 (912) 345-67-89", "", "+79123456789"},
        {"  +1 201.555.0123 ", "", "+12015550123"},
        // No region to place a national number: reduced to "+" and its digits.
        {"(123) 45-67", "", "+1234567"},
        {"0121 234 5678", "", "+01212345678"},
        {"12/34.56", "", "+123456"},
        // Letters, other signs, nothing of a number.
        {"+44 121 234 CALL", "GB", std::nullopt},
        {"0121 234 5678 ext 9", "GB", std::nullopt},
        {"12 (34) 56", "", std::nullopt},
        {"#12345", "", std::nullopt},
        {"+٢٠١٥٥٥٠١٢٣", "", std::nullopt},
        {"---", "", std::nullopt},
        {"", "GB", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " in " + c.region);
        // Both sides are optionals, so a refused number must come back as nullopt rather than an
        // empty string.
        EXPECT_EQ(normalized_phone(c.text, c.region), c.phone);
    }
}

// The address is trimmed and lower-cased. The part before "@" may hold up to 64 characters, each
// domain label up to 63, and the whole address up to 254.
TEST(ContactNormalisation, EmailAddressesAreCheckedAndLowerCased) {
    // These two strings sit exactly on the limits. The cases below add one character to each to
    // cross them.
    const std::string label63(63, 'a');
    const std::string local64(64, 'b');
    struct Case {
        std::string text;
        std::optional<std::string> email;
    };
    // Refused forms include a doubled or second "@", an empty local part, a label that starts with
    // "-", an empty label between two dots, and a space inside the address.
    const std::vector<Case> cases = {
        {"Ann@Example.COM", "ann@example.com"},
        {" ann.lee+home@mail.example.org\t", "ann.lee+home@mail.example.org"},
        {local64 + "@example.com", local64 + "@example.com"},
        {"x@" + label63 + ".com", "x@" + label63 + ".com"},
        {local64 + "b@example.com", std::nullopt},              // 65 before the "@"
        {"x@" + label63 + "a.com", std::nullopt},               // a label of 64
        {"x@" + std::string(250, 'a') + ".com", std::nullopt},  // over 254 in all
        {"ann@example", std::nullopt},                          // no dot in the domain
        {"ann@example.123", std::nullopt},  // the last label starts with a digit
        {"ann@@example.com", std::nullopt},
        {"ann@x@example.com", std::nullopt},
        {"@example.com", std::nullopt},
        {"ann@-example.com", std::nullopt},
        {"ann@example..com", std::nullopt},
        {"ann lee@example.com", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(normalized_email(c.text), c.email);
    }
}

// Each phone and email goes through the single-value normalisers with the given region. Failures
// and duplicates are dropped after normalisation. In GB, "+44 121 234 5678" and "0121 234 5678"
// both become "+441212345678", so only one remains.
TEST(ContactNormalisation, KeepsNamedContactsWithSomethingToReach) {
    const auto entry =
        normalized_contact({.name = " Ann Lee ",
                            .phones = {"+44 121 234 5678", "0121 234 5678", "call me"},
                            .emails = {"ANN@example.com", "ann@example.com", "not an address"}},
                           "GB");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Ann Lee");
    EXPECT_EQ(entry->phones, Phones{"+441212345678"});
    EXPECT_EQ(entry->emails, Phones{"ann@example.com"});

    // An empty name refuses the entry, even though its phone is valid.
    EXPECT_FALSE(normalized_contact({.name = "", .phones = {"+441212345678"}}, "GB"));
    // With no region, "call me" fails as a phone and "x@y" fails as an email because its domain
    // has no dot. Nothing is left to reach the person by, so the entry is refused.
    EXPECT_FALSE(normalized_contact({.name = "Ann", .phones = {"call me"}, .emails = {"x@y"}}, ""));
}

// Builds an entry with an id and no username, so merge results can be compared by value.
ContactEntry entry(std::int64_t id, std::string name, Phones phones, Phones emails) {
    return {.name = std::move(name),
            .phones = std::move(phones),
            .emails = std::move(emails),
            .id = id};
}

// Entries join when they share a non-empty name, a phone or an email, and joins chain through
// intermediate entries. Each group keeps the first non-empty name and the largest id. Its phones
// and emails are the union, in first-seen order.
TEST(ContactMerge, JoinsEntriesThatShareANamePhoneOrAddressThroughChains) {
    struct Case {
        std::string what;
        std::vector<ContactEntry> entries;
        std::vector<ContactEntry> merged;
    };
    const std::vector<Case> cases = {
        {"a phone links A and B, an address links B and C",
         {entry(1, "A", {"+1"}, {}), entry(2, "B", {"+1"}, {"b@x.org"}),
          entry(3, "C", {}, {"b@x.org", "c@x.org"})},
         {entry(3, "A", {"+1"}, {"b@x.org", "c@x.org"})}},
        {"the same name links entries; the first non-empty name is kept",
         {entry(4, "", {"+2"}, {}), entry(5, "Kim", {"+2"}, {}), entry(2, "Kim", {"+3"}, {})},
         {entry(5, "Kim", {"+2", "+3"}, {})}},
        {"empty names link nothing; groups keep their first entry's place",
         {entry(1, "", {"+1"}, {}), entry(2, "Bo", {"+2"}, {}), entry(3, "", {"+3"}, {}),
          entry(4, "Cy", {"+1"}, {})},
         {entry(4, "Cy", {"+1"}, {}), entry(2, "Bo", {"+2"}, {}), entry(3, "", {"+3"}, {})}},
        {"a name equal to a phone links nothing",
         {entry(1, "+1", {"+9"}, {}), entry(2, "Al", {"+1"}, {})},
         {entry(1, "+1", {"+9"}, {}), entry(2, "Al", {"+1"}, {})}},
        {"a late entry joins two earlier groups",
         {entry(1, "A", {"+1"}, {}), entry(2, "B", {"+2"}, {}), entry(3, "", {"+2", "+1"}, {})},
         {entry(3, "A", {"+1", "+2"}, {})}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole vector is compared, so the order of the groups matters as well as their
        // contents.
        EXPECT_EQ(merge_contacts(c.entries), c.merged);
    }
}

// The lists are flattened in order and ids are assigned from 1 in sequence, overwriting any id
// already set: C's 7 becomes 3. The empty list adds nothing.
TEST(ContactMerge, NumbersEveryDeviceListInOrder) {
    const std::vector<std::vector<ContactEntry>> lists = {
        {entry(0, "A", {"+1"}, {}), entry(0, "B", {"+2"}, {})}, {}, {entry(7, "C", {"+3"}, {})}};
    const auto entries = numbered(lists);
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].id, 1);
    EXPECT_EQ(entries[2].id, 3);
    EXPECT_EQ(entries[2].name, "C");
}

TEST(ContactMerge, MatchedUsersGatherEachOwnersPhonesAndAddresses) {
    const std::vector<ContactEntry> merged = {entry(1, "Kim", {"+1", "+2"}, {"kim@x.org"}),
                                              entry(2, "Bo", {"+3", "+1"}, {"bo@x.org"})};
    // Each distinct phone and email is collected once, in first-seen order. Bo's "+1" is already
    // present, so the phones are "+1", "+2", "+3".
    const auto asked = detection_request(merged);
    EXPECT_EQ(asked, (DetectionRequest{{"+1", "+2", "+3"}, {"kim@x.org", "bo@x.org"}}));

    // The answer maps each asked value to a username or to null. kim collects "+1", "+2" and its
    // address. "+3" maps to null and goes to no one. bo is found only by address, so its phones
    // are empty. Each user's name is its username.
    const nlohmann::json answer = {{"phones", {{"+1", "kim"}, {"+2", "kim"}, {"+3", nullptr}}},
                                   {"emails", {{"kim@x.org", "kim"}, {"bo@x.org", "bo"}}}};
    const std::vector<ContactEntry> users = {
        {.name = "kim", .phones = {"+1", "+2"}, .emails = {"kim@x.org"}, .username = "kim"},
        {.name = "bo", .phones = {}, .emails = {"bo@x.org"}, .username = "bo"},
    };
    EXPECT_EQ(matched_users(asked, answer), users);
    // An answer that is an array rather than an object yields no users.
    EXPECT_TRUE(matched_users(asked, nlohmann::json::array()).empty());
}

TEST(ContactEntries, RoundTripThroughTheStoredShape) {
    const std::vector<ContactEntry> entries = {
        entry(3, "Ann", {"+1"}, {"ann@x.org"}),
        {.name = "kim", .phones = {}, .emails = {"k@x.org"}, .username = "kim"}};
    // Each phone is stored as {"phone": value} and each email as {"email": value}. The entry's id
    // is written alongside.
    const auto json = to_json(entries);
    EXPECT_EQ(json[0], (nlohmann::json{{"name", "Ann"},
                                       {"phones", {{{"phone", "+1"}}}},
                                       {"emails", {{{"email", "ann@x.org"}}}},
                                       {"id", 3}}));
    // Reading the JSON back gives equal entries, and the second entry's username survives too.
    EXPECT_EQ(contact_list_from_json(json), entries);
    // A top-level object is refused outright. An array is accepted, and elements that are not
    // entries are skipped, so {1, "x"} gives an empty list rather than a failure.
    EXPECT_FALSE(contact_list_from_json(nlohmann::json::object()));
    EXPECT_EQ(contact_list_from_json(nlohmann::json{1, "x"}), std::vector<ContactEntry>{});
}

}  // namespace
}  // namespace corvexa::contacts
