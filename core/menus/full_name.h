// The name the side menu's header shows: first, third and last name joined by one space, empty or
// blank parts left out. A user with a digital ID is shown by the real names it holds.
#pragma once

#include <string>
#include <string_view>

namespace corvexa::menus {

[[nodiscard]] std::string full_name(std::string_view first, std::string_view third,
                                    std::string_view last);

}  // namespace corvexa::menus
