// Adding a user to the local lists.
#include <gtest/gtest.h>

#include "contacts/contact_addition.h"

namespace corvexa::contacts {
namespace {

// A mixed-case address and an international phone, so the cases can check that addresses match
// regardless of case and phones match exactly.
const UserToAdd kKim{.username = "kim",
                     .first_name = "Kim",
                     .last_name = "Bo",
                     .main_email = "Kim@Example.com",
                     .main_phone = "+441212345678"};

TEST(ContactAddition, AnEntryMatchesByPhoneAddressOrName) {
    struct Case {
        std::string what;
        ContactEntry entry;
        bool matches;
    };
    // Each case names the field that should or should not match: phone, address, name equal to the
    // user name, or the username field.
    const std::vector<Case> cases = {
        {"phone", {.name = "x", .phones = {"+441212345678"}}, true},
        {"address in another case", {.name = "x", .emails = {"kim@example.com"}}, true},
        {"name is the user name", {.name = "kim"}, true},
        {"user name", {.name = "Kim B", .username = "kim"}, true},
        {"the full name alone", {.name = "Kim Bo", .phones = {"+1"}}, false},
        {"an empty phone matches nothing", {.name = "x", .phones = {""}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entry_matches(c.entry, kKim), c.matches) << c.what;
    }
    const UserToAdd bare{.username = "bo"};
    // A user with no phone or address must not match an entry holding empty strings, or every
    // blank entry would count as that user.
    EXPECT_FALSE(entry_matches({.name = "x", .phones = {""}, .emails = {""}}, bare));
}

TEST(ContactAddition, AppendsToTheListsThatExist) {
    ContactLists lists{.system = std::vector<ContactEntry>{{.name = "Ann", .phones = {"+1"}}},
                       .users = std::vector<ContactEntry>{}};
    EXPECT_EQ(add_user(lists, kKim), AddOutcome::Added);
    ASSERT_EQ(lists.system->size(), 2U);
    // The new address book entry takes the full name, the phone and the address lowercased.
    EXPECT_EQ(lists.system->back(),
              (ContactEntry{
                  .name = "Kim Bo", .phones = {"+441212345678"}, .emails = {"kim@example.com"}}));
    ASSERT_EQ(lists.users->size(), 1U);
    EXPECT_EQ(lists.users->back().username, "kim");
    // The users list entry is named by the user name, not the full name.
    EXPECT_EQ(lists.users->back().name, "kim");

    // Once in, never twice; the lists stay as they are.
    EXPECT_EQ(add_user(lists, kKim), AddOutcome::Already);
    EXPECT_EQ(lists.system->size(), 2U);
    EXPECT_EQ(lists.users->size(), 1U);

    // Without both names the address book shows the user name; empty contacts are left out.
    ContactLists only_system{.system = std::vector<ContactEntry>{}};
    EXPECT_EQ(add_user(only_system, {.username = "bo", .first_name = "Bo"}), AddOutcome::Added);
    // With only a first name, the entry is named by the user name and carries no empty phone or
    // address.
    EXPECT_EQ(only_system.system->back(), (ContactEntry{.name = "bo"}));
    // A users list that was absent stays absent; only existing lists are appended to.
    EXPECT_FALSE(only_system.users);
}

// Neither list exists, so the user is not added and no list is created.
TEST(ContactAddition, WithNoLocalListNothingChanges) {
    ContactLists none;
    EXPECT_EQ(add_user(none, kKim), AddOutcome::NotSynced);
    EXPECT_FALSE(none.system);
    EXPECT_FALSE(none.users);
}

}  // namespace
}  // namespace corvexa::contacts
