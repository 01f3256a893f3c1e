/*
 * Joins the given names with one space each and skips any part that is empty or only whitespace,
 * so ("Ann", " ", "Lee") gives "Ann Lee".
 */
#include "menus/full_name.h"

#include <array>

namespace corvexa::menus {
namespace {

bool is_blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

}  // namespace

std::string full_name(std::string_view first, std::string_view third, std::string_view last) {
    std::string name;
    for (const std::string_view part : std::array{first, third, last}) {
        if (is_blank(part)) {
            continue;
        }
        if (!name.empty()) {
            name += ' ';
        }
        // A kept part is added untrimmed, so spaces around it stay.
        name += part;
    }
    return name;
}

}  // namespace corvexa::menus
