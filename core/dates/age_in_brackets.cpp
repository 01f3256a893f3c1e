/*
 * Formats the absolute gap between two times, in seconds, as a bracketed whole count in the
 * largest fitting unit, rounded down. kUnits is scanned in ascending order and the first unit
 * whose bound exceeds the gap is used. Gaps of 365 days or more fall through to years.
 */
#include <cmath>
#include <string>

#include "dates/date_labels.h"

namespace corvexa::dates {
namespace {

struct AgeUnit {
    double below;    // the unit applies to differences under this many seconds
    double seconds;  // one unit
    const char* open;
    const char* suffix;
};

constexpr double kHour = 3600;
constexpr double kDay = 86400;
constexpr double kWeek = 604800;
constexpr double kMonth = 2592000;  // 30 days
constexpr double kYear = 31536000;  // 365 days

constexpr AgeUnit kUnits[] = {
    {kHour, 60, "( ", "min)"},  {kDay, kHour, "(", "h)"},   {kWeek, kDay, "(", "d)"},
    {kMonth, kWeek, "(", "w)"}, {kYear, kMonth, "(", "m)"},
};
constexpr AgeUnit kYears{0, kYear, "(", "y)"};

}  // namespace

std::string age_in_brackets(double start_seconds, double end_seconds) {
    const double difference = std::fabs(end_seconds - start_seconds);
    const AgeUnit* unit = &kYears;
    for (const AgeUnit& candidate : kUnits) {
        if (difference < candidate.below) {
            unit = &candidate;
            break;
        }
    }
    // Example: 5400 seconds is not under an hour but is under a day, so hours are used and
    // floor(1.5) gives "(1h)". A gap of 90 seconds gives "( 1min)".
    const auto whole = static_cast<long long>(std::floor(difference / unit->seconds));
    return std::string(unit->open) + std::to_string(whole) + unit->suffix;
}

}  // namespace corvexa::dates
