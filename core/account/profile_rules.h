// The profile screens' rules: the time zones offered, where the specialist entry leads, when a
// main contact may be deleted, and the profile's share link.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvexa::account {

// "UTC -12:00" … "UTC +12:00" in whole hours (25; zero is "UTC +00:00").
[[nodiscard]] std::vector<std::string> time_zone_choices();
[[nodiscard]] bool is_time_zone_choice(std::string_view text);
// 1 (Monday) … 7 (Sunday).
[[nodiscard]] bool is_week_day(int day);

// The account panel's specialist entry: the card creation for a premium user with a digital ID
// who is not an approved specialist yet, the card once approved, else the requirement sheet.
enum class SpecialistEntry { Create, Card, Sheet };
[[nodiscard]] SpecialistEntry specialist_entry(bool premium, bool has_digital_id,
                                               bool approved_specialist);

// What deleting a main contact does: the service deletes it (only while the other main contact
// exists, so one always remains to sign in with), the field is only cleared (nothing was stored
// yet), or nothing (refused).
enum class MainContactDeletion { Delete, ClearField, Refused };
[[nodiscard]] MainContactDeletion main_contact_deletion(std::string_view stored,
                                                        std::string_view other_stored);

// The share site followed by "/user/" and the user name.
[[nodiscard]] std::string profile_share_link(std::string_view share_site,
                                             std::string_view username);

}  // namespace corvexa::account
