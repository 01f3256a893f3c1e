// A tag as the person types it: the form shown ("#my_tag") and the form sent ("my tag"), and
// whether it may be added. Unicode-aware lower case.
#pragma once

#include <string>
#include <string_view>

namespace corvexa::message_actions {

// The longest tag the input takes, in characters.
inline constexpr std::size_t kLongestTag = 42;

struct TagForm {
    std::string shown;  // one leading "#", white space as "_", lower case
    std::string sent;   // without the leading "#", lower case
    bool can_add =
        false;  // sent not empty (nor only white space), shown longer than "#", not too long
};

[[nodiscard]] TagForm tag_form(std::string_view typed);

}  // namespace corvexa::message_actions
