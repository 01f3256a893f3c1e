// What the call screen gives the meeting service's IFrame API: the name the user is shown by and
// the whole configuration of the meeting frame (no token, no tenant prefix).
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace corvexa::calls {

// "@" + user name, followed by " " + first name + " " + last name when both are known.
[[nodiscard]] std::string meeting_display_name(std::string_view username,
                                               std::string_view first_name,
                                               std::string_view last_name);

// The options of the API's constructor apart from the parent element and the size: roomName,
// userInfo {displayName, email} and configOverwrite.
[[nodiscard]] nlohmann::json meeting_options(std::string_view room_name,
                                             std::string_view display_name, std::string_view email);

}  // namespace corvexa::calls
