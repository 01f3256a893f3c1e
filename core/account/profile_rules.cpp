/*
 * Pure profile-screen rules with no store or network access: whole-hour time zone labels, week day
 * bounds, the specialist entry choice, the main-contact deletion outcome and the share link.
 */
#include "account/profile_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace corvexa::account {
namespace {

constexpr int kLowestOffset = -12;
constexpr int kHighestOffset = 12;

}  // namespace

std::vector<std::string> time_zone_choices() {
    std::vector<std::string> zones;
    for (int offset = kLowestOffset; offset <= kHighestOffset; ++offset) {
        // Always two digits: offset -5 gives UTC -05:00, and offset 0 gives UTC +00:00.
        std::string zone = offset < 0 ? "UTC -" : "UTC +";
        const int hours = std::abs(offset);
        zone += static_cast<char>('0' + hours / 10);
        zone += static_cast<char>('0' + hours % 10);
        zone += ":00";
        zones.push_back(std::move(zone));
    }
    return zones;
}

bool is_time_zone_choice(std::string_view text) {
    // Rebuilds the 25 labels on each call and needs an exact match, so UTC +5:00 is rejected.
    const auto zones = time_zone_choices();
    return std::ranges::find(zones, text) != zones.end();
}

bool is_week_day(int day) {
    constexpr int kMonday = 1;
    constexpr int kSunday = 7;
    return day >= kMonday && day <= kSunday;
}

SpecialistEntry specialist_entry(bool premium, bool has_digital_id, bool approved_specialist) {
    if (!premium || !has_digital_id) {
        return SpecialistEntry::Sheet;
    }
    return approved_specialist ? SpecialistEntry::Card : SpecialistEntry::Create;
}

MainContactDeletion main_contact_deletion(std::string_view stored, std::string_view other_stored) {
    if (stored.empty()) {
        return MainContactDeletion::ClearField;
    }
    return other_stored.empty() ? MainContactDeletion::Refused : MainContactDeletion::Delete;
}

std::string profile_share_link(std::string_view share_site, std::string_view username) {
    std::string link(share_site);
    // Trailing slashes are stripped so the join has one slash: a site ending in // plus the user
    // u1 gives the site followed by /user/u1.
    while (link.ends_with('/')) {
        link.pop_back();
    }
    return link.append("/user/").append(username);
}

}  // namespace corvexa::account
