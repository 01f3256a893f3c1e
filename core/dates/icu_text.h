// Text helpers between ICU and the rest of the core (internal to the dates library).
#pragma once

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <optional>
#include <string>
#include <string_view>

namespace corvexa::dates::detail {

[[nodiscard]] inline bool failed(UErrorCode status) {
    return U_FAILURE(status) != 0;
}

[[nodiscard]] icu::UnicodeString to_unicode(std::string_view text);

// UTF-8. The narrow no-break space ICU puts before day periods ("3:07 PM") becomes a plain space,
// so labels read and compare the same whichever ICU version formatted them.
[[nodiscard]] std::string to_utf8(const icu::UnicodeString& text);

// `pattern` with its "p"/"P" runs replaced by the locale's own time/date patterns (one to four
// letters: short, medium, long, full; "P" directly followed by "p" is the locale's date-time
// pattern). Quoted text is kept as it is. None when the locale has no such pattern.
[[nodiscard]] std::optional<icu::UnicodeString> expand_localized_formats(std::string_view pattern,
                                                                         const icu::Locale& locale);

}  // namespace corvexa::dates::detail
