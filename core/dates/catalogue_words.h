// The three words of the date labels that come from the interface's message catalogues:
// components.date_formatter.today, .yesterday and .at. The UI's catalogues
// (ui/src/locales/<language>/*.json) carry the same words under those keys; the core keeps its own
// copy because it builds the labels before the UI sees them.
#pragma once

#include <string_view>

namespace corvexa::dates {

struct DateWords {
    std::string_view today;
    std::string_view yesterday;
    std::string_view at;
};

// The words of `language` ("en", "ru", "es", "fr", "pt", "de"); English for any other code.
[[nodiscard]] const DateWords& date_words(std::string_view language);

}  // namespace corvexa::dates
