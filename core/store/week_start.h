// The first day of the week from the location, given by a language tag such as "de-AT" (the
// web view's first preferred language; "en-US" when there is none): Monday for the regions and
// languages that start the week on Monday, otherwise Sunday.
#pragma once

#include <string_view>

namespace corvexa::store {

inline constexpr int kWeekStartsMonday = 1;
inline constexpr int kWeekStartsSunday = 7;

// 1 (Monday) or 7 (Sunday). The tag is upper-cased; its region is everything after the first
// "-". Monday when that region is a Monday region, or when the tag begins with a Monday language.
[[nodiscard]] int first_day_of_week(std::string_view language_tag);

}  // namespace corvexa::store
