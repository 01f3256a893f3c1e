/*
 * Scans the zone text for the first signed "hh:mm" group and turns it into signed minutes.
 * Positions are tried from left to right, so the earliest match wins and any later group is
 * ignored.
 */
#include "dates/zone_offset.h"

#include <cstddef>

namespace corvexa::dates {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int two_digits(std::string_view text, std::size_t at) {
    // Assumes both characters are digits, which offset_at checks first; "05" gives 0*10+5 = 5.
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// "+hh:mm" or "-hh:mm" starting at `at`.
bool offset_at(std::string_view text, std::size_t at) {
    constexpr std::size_t kLength = 6;
    // This also keeps substr and the indexing inside the text, so a sign within the last five
    // characters never matches.
    if (at + kLength > text.size()) {
        return false;
    }
    const std::string_view part = text.substr(at, kLength);
    return (part[0] == '+' || part[0] == '-') && is_digit(part[1]) && is_digit(part[2]) &&
           part[3] == ':' && is_digit(part[4]) && is_digit(part[5]);
}

}  // namespace

std::optional<int> zone_offset_minutes(std::string_view zone_text) {
    for (std::size_t at = 0; at < zone_text.size(); ++at) {
        if (offset_at(zone_text, at)) {
            constexpr int kMinutesPerHour = 60;
            const int minutes =
                two_digits(zone_text, at + 1) * kMinutesPerHour + two_digits(zone_text, at + 4);
            // "-05:30" gives 5*60+30 = 330, which the sign turns into -330.
            return zone_text[at] == '-' ? -minutes : minutes;
        }
    }
    return std::nullopt;
}

}  // namespace corvexa::dates
