/*
 * Maps a language tag to the first day of the week. The tag is upper-cased, the part after its
 * first "-" is matched against a region list, and the start of the whole tag is matched against a
 * language list. A match in either gives Monday, otherwise Sunday. An empty tag is read as
 * "en-US", which matches neither list and so gives Sunday.
 */
#include "store/week_start.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace corvexa::store {
namespace {

constexpr std::array<std::string_view, 48> kMondayRegions = {
    "AD", "AL", "AM", "AT", "BA", "BE", "BG", "BY", "CH", "CY", "CZ", "DE", "DK", "EE", "ES", "FI",
    "FO", "FR", "GB", "GE", "GI", "GR", "HR", "HU", "IE", "IS", "IT", "LI", "LT", "LU", "LV", "MC",
    "MD", "MK", "MT", "NL", "NO", "PL", "PT", "RO", "RS", "SE", "SI", "SK", "SM", "TR", "UA", "VA"};

constexpr std::array<std::string_view, 14> kMondayLanguages = {
    "DE", "FR", "RU", "IT", "ES", "PT", "NL", "SV", "FI", "PL", "CS", "SK", "HU", "EL"};

constexpr std::string_view kTagWhenNone = "en-US";

}  // namespace

int first_day_of_week(std::string_view language_tag) {
    std::string tag(language_tag.empty() ? kTagWhenNone : language_tag);
    std::transform(tag.begin(), tag.end(), tag.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });

    // For example "de-AT" becomes "DE-AT" with region "AT". A tag with no dash has an empty
    // region, which no entry of the region list matches.
    const std::size_t dash = tag.find('-');
    const std::string_view region =
        dash == std::string::npos ? std::string_view() : std::string_view(tag).substr(dash + 1);
    const bool monday_region =
        std::find(kMondayRegions.begin(), kMondayRegions.end(), region) != kMondayRegions.end();
    const bool monday_language =
        std::any_of(kMondayLanguages.begin(), kMondayLanguages.end(),
                    [&](std::string_view language) { return tag.starts_with(language); });
    return monday_region || monday_language ? kWeekStartsMonday : kWeekStartsSunday;
}

}  // namespace corvexa::store
