// The about screen's "Last updated": the build's date written in long form (month name, day,
// year) in the locale of the interface language.
#pragma once

#include <string>
#include <string_view>

namespace corvexa::app {

// The locale a language's dates are written in: en-US, ru-RU, es-ES, fr-FR, de-DE, pt-PT;
// anything else en-US.
[[nodiscard]] std::string_view date_locale(std::string_view language);

// `iso_date` ("2026-12-16", a calendar day) in long form in `language`'s locale ("December 16,
// 2026"); the text as given when it is no such date.
[[nodiscard]] std::string long_build_date(std::string_view iso_date, std::string_view language);

}  // namespace corvexa::app
