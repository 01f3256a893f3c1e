// Reading ISO 8601 date and date-time texts into their fields. Which instant a text without an
// offset means depends on the machine's zone; DateLabels::parse_iso resolves it.
#pragma once

#include <optional>
#include <string_view>

namespace corvexa::dates {

struct IsoDateTime {
    int year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    // Minutes east of Greenwich ("Z" is 0); none: local time.
    std::optional<int> offset_minutes;
    bool operator==(const IsoDateTime&) const = default;
};

// "YYYY-MM-DD", optionally followed by "T" (or a space) and "hh:mm", ":ss", a fraction of a second
// ("." or ","), and "Z", "+hh:mm", "+hhmm" or "+hh". None for anything else, or for fields out of
// range (month 13, February 30, hour 25).
[[nodiscard]] std::optional<IsoDateTime> parse_iso8601(std::string_view text);

}  // namespace corvexa::dates
