// The rules of the screens around one chat: creation, the details menu, removal and the members a
// replaced key is wrapped for, the gallery's days across a zone offset, the contact picker and the
// local background.
#include <gtest/gtest.h>

#include "chat_management/management_rules.h"

namespace corvexa::chat_management {
namespace {

using nlohmann::json;

// Each case checks both whether the form can be created and the participant list built for it,
// always with "me" as the user.
TEST(ManagementRules, ACreationNeedsItsFieldsAndNeverOnlyTheUser) {
    using Names = std::vector<std::string>;
    struct Case {
        std::string name;
        CreateForm form;
        bool can;
        std::optional<std::vector<std::string>> participants;
    };
    const std::vector<Case> cases = {
        {"personal with someone", {.participants = {"bob"}}, true, Names{"bob"}},
        {"personal, secure: the creator is added",
         {.secure = true, .participants = {"bob", "cy", "bob"}},
         true,
         Names{"bob", "cy", "me"}},
        {"personal with nobody", {}, false, Names{}},
        {"personal with only the user", {.participants = {"me"}}, false, std::nullopt},
        {"personal with the user among others: never listed",
         {.participants = {"bob", "me"}},
         false,
         Names{"bob"}},
        {"secure with the user among others: listed once",
         {.secure = true, .participants = {"me", "bob"}},
         false,
         Names{"bob", "me"}},
        {"public with name and description",
         {.personal = false, .name = "Climbing", .description = "Walls"},
         true,
         Names{}},
        {"public without a description",
         {.personal = false, .name = "Climbing", .description = "  "},
         false,
         Names{}},
        {"public, secure asked: not personal, nobody added",
         {.personal = false, .secure = true, .name = "C", .description = "D"},
         true,
         Names{}},
        {"name too long",
         {.participants = {"bob"}, .name = std::string(51, 'x')},
         false,
         Names{"bob"}},
        {"fifty characters of two bytes each",
         {.participants = {"bob"},
          .name =
              [] {
                  // Builds 50 two-byte characters, 100 bytes in all, so the case passes only if
                  // the length limit counts characters, not bytes.
                  std::string name;
                  for (int i = 0; i < 50; ++i) {
                      name += "\xc3\xa9";
                  }
                  return name;
              }()},
         true,
         Names{"bob"}},
    };
    // Listed participants are deduplicated; a secure personal chat lists the user once, at the
    // end; a list holding only the user yields nullopt; a non-secure personal chat never lists the
    // user; a public chat lists nobody.
    for (const auto& item : cases) {
        EXPECT_EQ(can_create(item.form, "me"), item.can) << item.name;
        EXPECT_EQ(creation_participants(item.form, "me"), item.participants) << item.name;
    }
}

// Reduces a menu to its action names in order so whole menus compare as lists.
std::vector<std::string> actions(const std::vector<api::DetailsAction>& menu) {
    std::vector<std::string> out;
    for (const auto& entry : menu) {
        out.push_back(entry.action);
    }
    return out;
}

// The creator of a subscribed favourite chat, with 2 as the third argument, gets statistics, a
// call, leave, edit and delete next to the common entries.
TEST(ManagementRules, TheDetailsMenuFollowsTheUsersRoleAndTheChat) {
    const json personal = {{"chat_name", "Climbing"},
                           {"creator", "me"},
                           {"is_public", false},
                           {"additional_data", {{"is_subscribed", true}, {"is_favorite", true}}}};
    EXPECT_EQ(actions(details_menu(personal, "me", 2)),
              (std::vector<std::string>{"share", "cancel", "statistics", "makeCall",
                                        "removeFromFavorites", "mute", "leave", "edit", "delete"}));
    json open = personal;
    open["is_public"] = true;
    open["additional_data"] = {{"is_subscribed", false}, {"is_muted", true}};
    // A non-creator of a public chat it is not subscribed to gets join and report instead of
    // leave, edit and delete, and the favourite and mute entries flip with the flags.
    EXPECT_EQ(actions(details_menu(open, "bob", 5)),
              (std::vector<std::string>{"share", "cancel", "addToFavorites", "unmute", "join",
                                        "report"}));
    json saved = personal;
    saved["chat_name"] = "cx_sm_title";
    // With this chat name and 1 as the third argument, the menu stops after mute: no call, leave,
    // edit or delete.
    EXPECT_EQ(
        actions(details_menu(saved, "me", 1)),
        (std::vector<std::string>{"share", "cancel", "statistics", "removeFromFavorites", "mute"}));
}

TEST(ManagementRules, OnlyTheCreatorRemovesAndNeverThemselves) {
    const json chat = {{"creator", "me"}};
    // removable takes the member, the chat and the user: only the creator may remove, and never
    // themselves.
    EXPECT_TRUE(removable("bob", chat, "me"));
    EXPECT_FALSE(removable("me", chat, "me"));
    EXPECT_FALSE(removable("cy", chat, "bob"));
    // With no creator and an empty user, nobody is removable.
    EXPECT_FALSE(removable("bob", json::object(), ""));
    // The removed member is dropped and the duplicate "bob" appears once, in order of first
    // appearance.
    EXPECT_EQ(remaining_members({"me", "bob", "cy", "bob"}, "cy"),
              (std::vector<std::string>{"me", "bob"}));
}

// The machine zone is UTC, so only zone_offset_minutes moves an item to another day.
dates::DateLabels labels_in(int zone_offset_minutes) {
    // "Now" is 2024-03-05 12:00 UTC.
    return dates::DateLabels({.language = "en",
                              .zone_offset_minutes = zone_offset_minutes,
                              .machine_zone = "UTC",
                              .machine_locale = "en_US"},
                             [] { return dates::Moment(std::chrono::seconds(1709640000)); });
}

TEST(ManagementRules, TheGalleryGroupsByTheZonedDayNewestFirst) {
    const json items = json::array({
        {{"id", 1}, {"file", "https://f/x/a.webp"}, {"creation_datetime", 1709591400}},
        {{"id", 2}, {"file", "https://f/b.pdf?x=1"}, {"creation_datetime", "2024-03-05T01:00:00Z"}},
        {{"id", 3}, {"file", ""}, {"creation_datetime", 1709600000}},
        {{"id", 4}, {"file", "https://f/c.mp3"}, {"creation_datetime", "yesterday"}},
    });
    struct Case {
        int offset;
        std::vector<std::string> days;
    };
    // At +120, item 1 (22:30 UTC on 03-04) becomes 00:30 on 03-05, giving one day; at -300, item 2
    // (01:00 UTC on 03-05) becomes 20:00 on 03-04.
    for (const auto& item : std::vector<Case>{
             {0, {"2024-03-05", "2024-03-04"}}, {120, {"2024-03-05"}}, {-300, {"2024-03-04"}}}) {
        const auto labels = labels_in(item.offset);
        const auto days = gallery_days(items, labels);
        std::vector<std::string> keys;
        for (const auto& day : days) {
            keys.push_back(day.day);
        }
        EXPECT_EQ(keys, item.days) << item.offset;
        ASSERT_FALSE(days.empty());
        // Item 2 is the newest dated item in every zone, so it heads the newest day.
        EXPECT_EQ(days.front().items.front().id, 2) << item.offset;
        // The name is the last path segment with the query string dropped.
        EXPECT_EQ(days.front().items.front().name, "b.pdf");
    }
    // A trailing slash yields the last non-empty segment; a string without a slash is its own
    // name.
    EXPECT_EQ(file_name_of("https://f/dir/"), "dir");
    EXPECT_EQ(file_name_of("plain"), "plain");
}

TEST(ManagementRules, ThePickerFiltersByNameAndOffersAddOnlyToNewPeople) {
    const json contacts = json::array({
        {{"name", "Bob Stone"},
         {"username", "bob"},
         {"phones", {{{"phone", "+1 555"}}}},
         {"emails", {{{"email", "bob@x.org"}}}},
         {"image", {{"base64String", "data:image/png;base64,AA"}}}},
        {{"name", "Émile"}, {"username", "emile"}},
        {{"name", "Me"}, {"username", "me"}},
        {{"name", "No user name"}},
        "garbage",
    });
    const auto usernames = [](const std::vector<api::PickerContact>& picked) {
        std::vector<std::string> out;
        for (const auto& contact : picked) {
            out.push_back(contact.username + (contact.can_add ? "+" : ""));
        }
        return out;
    };
    // Entries without a username and non-object entries are left out; emile is already a member
    // and "me" is the user, so only bob is addable.
    EXPECT_EQ(usernames(pick_contacts(contacts, "", {"emile"}, "me")),
              (std::vector<std::string>{"bob+", "emile", "me"}));
    EXPECT_EQ(usernames(pick_contacts(contacts, " STO", {}, "me")),
              (std::vector<std::string>{"bob+"}));
    // Matching ignores case for accented letters too, so "émi" finds "Émile".
    EXPECT_EQ(usernames(pick_contacts(contacts, "émi", {}, "me")),
              (std::vector<std::string>{"emile+"}));
    // Phones and emails are flattened from their nested objects, and the photo comes from the
    // image's base64String.
    const auto bob = pick_contacts(contacts, "bob", {}, "me").front();
    EXPECT_EQ(bob.phones, std::vector<std::string>{"+1 555"});
    EXPECT_EQ(bob.emails, std::vector<std::string>{"bob@x.org"});
    EXPECT_EQ(bob.photo, "data:image/png;base64,AA");
    // Contacts that are not an array give an empty pick.
    EXPECT_TRUE(pick_contacts(json::object(), "", {}, "me").empty());
}

TEST(ManagementRules, ABackgroundWithAnHttpsLinkIsAnImage) {
    // Only an https link counts as an image; an empty value is none, and anything else, including
    // an http link, is a colour.
    EXPECT_EQ(background_kind(""), BackgroundKind::none);
    EXPECT_EQ(background_kind("https://cdn/bg.webp"), BackgroundKind::image);
    EXPECT_EQ(background_kind("#ff8800"), BackgroundKind::colour);
    EXPECT_EQ(background_kind("http://cdn/bg.webp"), BackgroundKind::colour);
}

}  // namespace
}  // namespace corvexa::chat_management
