/*
 * Turns a yyyy-mm-dd day into a long localized date, with the month written in full, using a
 * locale picked from a language code. number accepts only text that is wholly an integer, and
 * parse_day checks the day's shape and ranges. long_build_date formats the day as midnight UTC in
 * that locale and returns the input text unchanged when parsing or any ICU step fails.
 */
#include "app/about_date.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <utility>

namespace corvexa::app {
namespace {

struct CalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;
};

std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The parse must consume every character, so "1a" or an empty part is rejected.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<CalendarDay> parse_day(std::string_view text) {
    constexpr std::size_t kLength = 10;  // yyyy-mm-dd
    // Dashes must sit at positions 4 and 7. The month must lie in 1..12 and the day in 1..31,
    // without checking the month's own length.
    if (text.size() != kLength || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const auto year = number(text.substr(0, 4));
    const auto month = number(text.substr(5, 2));
    const auto day = number(text.substr(8, 2));
    constexpr int kLastMonth = 12;
    constexpr int kLastDay = 31;
    if (!year || !month || !day || *month < 1 || *month > kLastMonth || *day < 1 ||
        *day > kLastDay) {
        return std::nullopt;
    }
    return CalendarDay{.year = *year, .month = *month, .day = *day};
}

}  // namespace

// Only an exact two-letter match counts, so "en-GB" or an empty code falls back to "en-US".
std::string_view date_locale(std::string_view language) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kLocales{{
        {"en", "en-US"},
        {"ru", "ru-RU"},
        {"es", "es-ES"},
        {"fr", "fr-FR"},
        {"de", "de-DE"},
        {"pt", "pt-PT"},
    }};
    for (const auto& [code, locale] : kLocales) {
        if (code == language) {
            return locale;
        }
    }
    return "en-US";
}

std::string long_build_date(std::string_view iso_date, std::string_view language) {
    const auto day = parse_day(iso_date);
    if (!day) {
        return std::string(iso_date);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale =
        icu::Locale::forLanguageTag(std::string(date_locale(language)), status);
    // A calendar day, so written in UTC: no zone moves it to the day before or after.
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    icu::GregorianCalendar calendar(*utc, locale, status);
    // clear() drops the fields taken from the current time. The month is zero-based, so
    // "2024-03-05" sets month 2.
    calendar.clear();
    calendar.set(day->year, day->month - 1, day->day);
    const UDate moment = calendar.getTime(status);
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton("yMMMMd", locale, status));
    // status gathers every ICU step above, from the locale to the formatter. Any failure returns
    // the input text as it was.
    if (U_FAILURE(status) != 0 || !format) {
        return std::string(iso_date);
    }
    // The formatter reads the moment in UTC, the zone that set it, so midnight stays on the same
    // calendar day.
    format->setTimeZone(*utc);
    icu::UnicodeString written;
    format->format(moment, written);
    // ICU's narrow no-break space (before "г.") becomes a plain space, as in every date label.
    constexpr char16_t kNarrowNoBreakSpace = u'\u202F';
    written.findAndReplace(icu::UnicodeString(kNarrowNoBreakSpace), icu::UnicodeString(u' '));
    std::string text;
    written.toUTF8String(text);
    return text;
}

}  // namespace corvexa::app
