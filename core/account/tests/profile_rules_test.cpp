// The profile screens' rules.
#include <gtest/gtest.h>

#include "account/profile_rules.h"

namespace corvexa::account {
namespace {

TEST(ProfileRules, TimeZonesAreWholeHoursFromMinusToPlusTwelve) {
    // There are 25 whole hours from -12 to +12, so index 12 is "+00:00".
    const auto zones = time_zone_choices();
    ASSERT_EQ(zones.size(), 25U);
    EXPECT_EQ(zones.front(), "UTC -12:00");
    EXPECT_EQ(zones[11], "UTC -01:00");
    EXPECT_EQ(zones[12], "UTC +00:00");
    EXPECT_EQ(zones.back(), "UTC +12:00");
    // The refused texts show the exact form: "UTC", a space, a sign, two-digit hours and ":00".
    // Half hours and hours past 12 are refused. Zero is accepted only as "+00:00", not as
    // "-00:00".
    for (const char* refused : {"UTC +13:00", "UTC +05:30", "UTC -00:00", "UTC+01:00", ""}) {
        EXPECT_FALSE(is_time_zone_choice(refused)) << refused;
    }
    EXPECT_TRUE(is_time_zone_choice("UTC -05:00"));
    // Week days are 1 through 7; 0 and 8 are out of range.
    EXPECT_FALSE(is_week_day(0));
    EXPECT_TRUE(is_week_day(1));
    EXPECT_TRUE(is_week_day(7));
    EXPECT_FALSE(is_week_day(8));
}

// With premium and a digital id, approval decides between Create (not yet approved) and Card
// (approved). When either premium or the digital id is missing, the entry is Sheet whatever the
// approval.
TEST(ProfileRules, SpecialistEntryNeedsPremiumAndADigitalId) {
    struct Case {
        bool premium, digital_id, approved;
        SpecialistEntry entry;
    };
    const std::vector<Case> cases = {
        {true, true, false, SpecialistEntry::Create},  {true, true, true, SpecialistEntry::Card},
        {true, false, true, SpecialistEntry::Sheet},   {false, true, true, SpecialistEntry::Sheet},
        {false, false, false, SpecialistEntry::Sheet},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(specialist_entry(c.premium, c.digital_id, c.approved), c.entry)
            << c.premium << c.digital_id << c.approved;
    }
}

// Arguments are the stored contact and the other main contact. A stored contact is deleted only
// when the other is non-empty, and refused otherwise. With nothing stored, only the field is
// cleared, whatever the other holds.
TEST(ProfileRules, AMainContactIsDeletedOnlyWhileTheOtherExists) {
    struct Case {
        std::string stored, other;
        MainContactDeletion deletion;
    };
    const std::vector<Case> cases = {
        {"ann@example.com", "+441212345678", MainContactDeletion::Delete},
        {"ann@example.com", "", MainContactDeletion::Refused},
        {"", "+441212345678", MainContactDeletion::ClearField},
        {"", "", MainContactDeletion::ClearField},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(main_contact_deletion(c.stored, c.other), c.deletion)
            << c.stored << " / " << c.other;
    }
}

TEST(ProfileRules, ShareLinkIsTheSiteAndTheUserName) {
    // A trailing slash on the site is dropped, so both bases give the same link without "//".
    EXPECT_EQ(profile_share_link("https://share.example", "ann"), "https://share.example/user/ann");
    EXPECT_EQ(profile_share_link("https://share.example/", "ann"),
              "https://share.example/user/ann");
}

}  // namespace
}  // namespace corvexa::account
