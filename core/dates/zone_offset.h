// The user zone text and the offset it names.
//
// The zone text is the account's time zone ("UTC +03:00") when the user asked for times in it,
// otherwise empty. Its offset comes from the first sign ("+" or "-") followed by two digits of
// hours, ":" and two digits of minutes; a text without such a part names no offset, and times are
// then shown in the machine's own zone.
#pragma once

#include <optional>
#include <string_view>

namespace corvexa::dates {

// Offset minutes east of Greenwich ("UTC -05:30" gives -330), or none.
[[nodiscard]] std::optional<int> zone_offset_minutes(std::string_view zone_text);

}  // namespace corvexa::dates
