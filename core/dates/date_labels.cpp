/*
 * Turns Moments into the screen's date and time strings with ICU, in the shown zone and the
 * interface language's locale. DateLabels forwards every call to one Impl, built once from
 * DateConventions and a clock. The Impl holds the machine and shown zones, one Gregorian calendar
 * in the shown zone for reading fields, and formatters it creates on first use and keeps for later
 * calls. Field reads move that shared calendar, and calls share this mutable state without
 * locking. Built-in patterns that fail throw, while formatted and parse_iso report bad input as
 * none.
 */
#include "dates/date_labels.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

#include "dates/catalogue_words.h"
#include "dates/icu_text.h"
#include "dates/iso8601.h"

namespace corvexa::dates {
namespace {

using detail::to_unicode;
using detail::to_utf8;

// Languages that get their own locale; the same six codes as the catalogue words table.
constexpr std::array kLanguagesWithConventions{std::string_view{"en"}, std::string_view{"ru"},
                                               std::string_view{"es"}, std::string_view{"fr"},
                                               std::string_view{"pt"}, std::string_view{"de"}};

// Returns a view into the static array or a literal, so Impl::language stays valid for the
// object's life; any unknown code becomes "en".
std::string_view conventions_language(std::string_view language) {
    for (const std::string_view known : kLanguagesWithConventions) {
        if (known == language) {
            return known;
        }
    }
    return "en";
}

icu::Locale locale_of_language(std::string_view language) {
    // English follows the US conventions ("3:07 PM", "Mar 5").
    return language == "en" ? icu::Locale("en", "US") : icu::Locale(std::string(language).c_str());
}

constexpr std::int64_t kMillisecondsPerMinute = 60'000;

// ICU's UDate is milliseconds since the Unix epoch as a double, the same unit as Moment.
UDate udate_of(Moment moment) {
    return static_cast<UDate>(moment.time_since_epoch().count());
}

// An empty id takes the system's default zone; a nonempty one is passed to ICU as given.
std::unique_ptr<icu::TimeZone> machine_zone_of(const std::string& id) {
    if (id.empty()) {
        return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    }
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(to_unicode(id)));
}

// 0 to 99 with a leading zero.
std::string two_digits(int value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// No offset means a copy of the machine's zone. Otherwise it is a fixed zone with no daylight
// time, named from the offset: -330 minutes gives "GMT-05:30" and a raw offset of -19,800,000 ms.
std::unique_ptr<icu::TimeZone> shown_zone_of(const std::optional<int>& offset_minutes,
                                             const icu::TimeZone& machine) {
    if (!offset_minutes) {
        return std::unique_ptr<icu::TimeZone>(machine.clone());
    }
    const int minutes = std::abs(*offset_minutes);
    const std::string id = std::string("GMT") + (*offset_minutes < 0 ? "-" : "+") +
                           two_digits(minutes / 60) + ":" + two_digits(minutes % 60);
    return std::make_unique<icu::SimpleTimeZone>(
        static_cast<std::int32_t>(*offset_minutes * kMillisecondsPerMinute), to_unicode(id));
}

// The calendar takes ownership of its own clone of the zone and uses US English rules; throws when
// ICU cannot make it.
std::unique_ptr<icu::Calendar> gregorian_in(const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(zone.clone(), icu::Locale("en", "US"), status));
    if (detail::failed(status)) {
        throw std::runtime_error("ICU calendar unavailable");
    }
    return calendar;
}

// "+01:00", or "Z" for no offset.
std::string offset_suffix(std::int32_t offset_milliseconds) {
    if (offset_milliseconds == 0) {
        return "Z";
    }
    // Seconds are dropped, and the sign is taken from the milliseconds: -3,600,000 ms gives 60
    // minutes and "-01:00".
    const int minutes = std::abs(offset_milliseconds) / static_cast<int>(kMillisecondsPerMinute);
    return std::string(offset_milliseconds < 0 ? "-" : "+") + two_digits(minutes / 60) + ":" +
           two_digits(minutes % 60);
}

// The machine's numeric date, as its own date settings write it ("3/5/2024" in the US).
std::unique_ptr<icu::SimpleDateFormat> machine_date_format(const icu::Locale& locale,
                                                           const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    // Asks the locale for its own arrangement of numeric year, month and day.
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    icu::UnicodeString pattern;
    if (!detail::failed(status)) {
        pattern = generator->getBestPattern(u"yMd", status);
    }
    // If either the generator or the pattern lookup failed, fall back to ISO order and clear the
    // error so the format can still be built.
    if (detail::failed(status)) {
        pattern = u"yyyy-MM-dd";
        status = U_ZERO_ERROR;
    }
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (detail::failed(status)) {
        throw std::runtime_error("ICU date format unavailable");
    }
    format->setTimeZone(zone);
    return format;
}

using FormatCache = std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>, std::less<>>;

}  // namespace

// Rounds to the nearest millisecond, halves away from zero, so fractional server seconds keep
// millisecond precision.
Moment moment_of_seconds(double unix_seconds) {
    constexpr double kMillisecondsPerSecond = 1000;
    return Moment(std::chrono::milliseconds(
        static_cast<std::int64_t>(std::llround(unix_seconds * kMillisecondsPerSecond))));
}

// Each call of the returned function reads the system clock, truncated to milliseconds.
CurrentMoment system_now() {
    return [] {
        return std::chrono::time_point_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now());
    };
}

std::int64_t rounded_seconds(Moment moment) {
    constexpr std::int64_t kHalfSecond = 500;
    constexpr std::int64_t kSecond = 1000;
    // Adding half a second and then flooring rounds halves upwards: 1500 ms gives 2000 / 1000 = 2,
    // and -1500 ms gives -1000, which floors to -1.
    const std::int64_t shifted = moment.time_since_epoch().count() + kHalfSecond;
    // Floor division, so that moments before 1970 round the same way.
    return shifted >= 0 ? shifted / kSecond : -((-shifted + kSecond - 1) / kSecond);
}

// The per-object state: the two zones and locales, the shared calendar, and formatters created on
// first use and kept.
struct DateLabels::Impl {
    // Members are initialized in declaration order, and later ones read earlier ones. language
    // needs conventions, locale needs language, shown_zone needs machine_zone and shown_calendar
    // needs shown_zone. Reordering the fields below would read members not yet built.
    Impl(DateConventions conventions_in, CurrentMoment clock_in)
        : conventions(std::move(conventions_in)),
          clock(std::move(clock_in)),
          language(conventions_language(conventions.language)),
          locale(locale_of_language(language)),
          machine_locale(conventions.machine_locale.empty()
                             ? icu::Locale::getDefault()
                             : icu::Locale(conventions.machine_locale.c_str())),
          machine_zone(machine_zone_of(conventions.machine_zone)),
          shown_zone(shown_zone_of(conventions.zone_offset_minutes, *machine_zone)),
          shown_calendar(gregorian_in(*shown_zone)) {}

    // Kept whole so conventions() can return it.
    DateConventions conventions;
    CurrentMoment clock;
    // Points into kLanguagesWithConventions, not into conventions.language.
    std::string_view language;
    // Locale of the interface language, used by every shown format and by timestamp.
    icu::Locale locale;
    // Machine locale, used only by day_label's numeric date.
    icu::Locale machine_locale;
    std::unique_ptr<icu::TimeZone> machine_zone;
    std::unique_ptr<icu::TimeZone> shown_zone;
    std::unique_ptr<icu::Calendar> shown_calendar;
    // Keyed by the caller's raw pattern before expansion; std::less<> lets a string_view look up
    // without building a string.
    FormatCache shown_formats;
    // Formats in the machine's zone, used by timestamp.
    FormatCache machine_formats;
    // This and the next three are created on first use by iso_fields, short_time_text and
    // day_label.
    std::unique_ptr<icu::SimpleDateFormat> shown_iso;
    std::unique_ptr<icu::SimpleDateFormat> utc_iso;
    std::unique_ptr<icu::DateFormat> short_time;
    std::unique_ptr<icu::DateFormat> machine_date;

    // The formatter of `pattern` (Unicode date-field letters) in `zone` and `with`, made once.
    icu::SimpleDateFormat* format(FormatCache& cache, std::string_view pattern,
                                  const icu::TimeZone& zone, const icu::Locale& with) {
        // A pattern that failed to expand or build is not stored, so it is retried on every call
        // and yields null each time.
        if (const auto found = cache.find(pattern); found != cache.end()) {
            return found->second.get();
        }
        // Replaces p/P runs with the locale's own patterns before ICU sees the text.
        const auto expanded = detail::expand_localized_formats(pattern, with);
        if (!expanded) {
            return nullptr;
        }
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(*expanded, with, status);
        if (detail::failed(status)) {
            return nullptr;
        }
        made->setTimeZone(zone);
        return cache.emplace(std::string(pattern), std::move(made)).first->second.get();
    }

    std::string shown(Moment moment, std::string_view pattern) {
        // A null formatter makes apply throw; shown only receives built-in patterns.
        return apply(format(shown_formats, pattern, *shown_zone, locale), moment);
    }

    // None when the pattern holds a letter that is no date field.
    static std::optional<std::string> try_apply(const icu::DateFormat* formatter, Moment moment) {
        if (formatter == nullptr) {
            return std::nullopt;
        }
        icu::UnicodeString text;
        UErrorCode status = U_ZERO_ERROR;
        formatter->format(udate_of(moment), text, nullptr, status);
        if (detail::failed(status)) {
            return std::nullopt;
        }
        return to_utf8(text);
    }

    // For built-in patterns, where failure means a wrong pattern in this code rather than bad
    // input.
    static std::string apply(const icu::DateFormat* formatter, Moment moment) {
        auto text = try_apply(formatter, moment);
        if (!text) {
            throw std::logic_error("a built-in date pattern is invalid");
        }
        return std::move(*text);
    }

    // Moves the shared calendar to the moment. The status from setTime carries into get, so a
    // failure in either call throws here.
    std::int32_t field(Moment moment, UCalendarDateFields which) {
        UErrorCode status = U_ZERO_ERROR;
        shown_calendar->setTime(udate_of(moment), status);
        const std::int32_t value = shown_calendar->get(which, status);
        if (detail::failed(status)) {
            throw std::runtime_error("ICU calendar field unavailable");
        }
        return value;
    }

    enum class Day { Today, Yesterday, Other };

    // Compares Julian day numbers in the shown zone, so midnight follows the user's zone. With
    // today at day 2460375, a moment on 2460374 is Yesterday, and any other day, tomorrow
    // included, is Other.
    Day day_of(Moment moment) {
        // The clock is read on every call, so labels made across midnight can differ.
        const std::int32_t today = field(clock(), UCAL_JULIAN_DAY);
        const std::int32_t day = field(moment, UCAL_JULIAN_DAY);
        if (day == today) {
            return Day::Today;
        }
        return day == today - 1 ? Day::Yesterday : Day::Other;
    }

    // The locale's short time style, built once and set to the shown zone.
    std::string short_time_text(Moment moment) {
        if (!short_time) {
            short_time.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
            short_time->setTimeZone(*shown_zone);
        }
        return apply(short_time.get(), moment);
    }

    // Two-digit 12-hour clock with AM or PM, whatever the language.
    std::string clock12(Moment moment) {
        // Hour 0 shows as 12 AM and hour 12 as 12 PM: 15:07 gives 3 on the dial and "03:07 PM".
        const int hour = field(moment, UCAL_HOUR_OF_DAY);
        const int minute = field(moment, UCAL_MINUTE);
        constexpr int kHalfDay = 12;
        const int on_dial = hour % kHalfDay == 0 ? kHalfDay : hour % kHalfDay;
        return two_digits(on_dial) + ":" + two_digits(minute) + (hour < kHalfDay ? " AM" : " PM");
    }

    // Whole units of `which` from `moment` to now in the shown zone.
    std::int32_t whole_units(Moment moment, UCalendarDateFields which) {
        UErrorCode status = U_ZERO_ERROR;
        // Works on a clone so the shared calendar's time is left alone; fieldDifference moves the
        // clone forward as it counts.
        std::unique_ptr<icu::Calendar> walker(shown_calendar->clone());
        walker->setTime(udate_of(moment), status);
        const std::int32_t units = walker->fieldDifference(udate_of(clock()), which, status);
        if (detail::failed(status)) {
            throw std::runtime_error("ICU field difference unavailable");
        }
        return units;
    }

    // The machine zone's total offset at that moment, daylight time included; a failure counts as
    // 0 and so prints "Z".
    std::int32_t machine_offset(Moment moment) {
        std::int32_t raw = 0;
        std::int32_t daylight = 0;
        UErrorCode status = U_ZERO_ERROR;
        machine_zone->getOffset(udate_of(moment), false, raw, daylight, status);
        return detail::failed(status) ? 0 : raw + daylight;
    }

    // "2024-03-05T15:07:00": the wall-clock fields in the shown zone, or in UTC.
    std::string iso_fields(Moment moment, bool in_utc) {
        // A reference to the member pointer, so the formatter made here is kept for the next call
        // in the same mode.
        std::unique_ptr<icu::SimpleDateFormat>& formatter = in_utc ? utc_iso : shown_iso;
        if (!formatter) {
            UErrorCode status = U_ZERO_ERROR;
            // en_US_POSIX keeps the digits ASCII and the calendar Gregorian whatever the user's
            // locale.
            formatter = std::make_unique<icu::SimpleDateFormat>(u"yyyy-MM-dd'T'HH:mm:ss",
                                                                icu::Locale("en_US_POSIX"), status);
            if (detail::failed(status)) {
                throw std::runtime_error("ICU ISO format unavailable");
            }
            formatter->setTimeZone(in_utc ? *icu::TimeZone::getGMT() : *shown_zone);
        }
        return apply(formatter.get(), moment);
    }
};

// Can throw when ICU cannot make the shown calendar.
DateLabels::DateLabels(DateConventions conventions, CurrentMoment clock)
    : impl_(std::make_unique<Impl>(std::move(conventions), std::move(clock))) {}

// Defaulted here, where Impl is complete, as unique_ptr<Impl> needs; a moved-from DateLabels holds
// no Impl and must not be used.
DateLabels::DateLabels(DateLabels&&) noexcept = default;
DateLabels& DateLabels::operator=(DateLabels&&) noexcept = default;
DateLabels::~DateLabels() = default;

const DateConventions& DateLabels::conventions() const {
    return impl_->conventions;
}

Moment DateLabels::now() const {
    return impl_->clock();
}

// ICU numbers weekdays from Sunday 1 to Saturday 7, so Sunday becomes 7 and the rest move down one
// (Monday 2 becomes 1). ICU months are zero-based, hence the +1. The extended year counts on past
// year 1 without an era, so 1 BC is 0.
ZonedFields DateLabels::zoned(Moment moment) const {
    constexpr int kIcuSunday = UCAL_SUNDAY;
    const int icu_weekday = impl_->field(moment, UCAL_DAY_OF_WEEK);
    return ZonedFields{.year = impl_->field(moment, UCAL_EXTENDED_YEAR),
                       .month = impl_->field(moment, UCAL_MONTH) + 1,
                       .day = impl_->field(moment, UCAL_DATE),
                       .hour = impl_->field(moment, UCAL_HOUR_OF_DAY),
                       .minute = impl_->field(moment, UCAL_MINUTE),
                       .second = impl_->field(moment, UCAL_SECOND),
                       .weekday = icu_weekday == kIcuSunday ? 7 : icu_weekday - 1};
}

std::string DateLabels::list_time(Moment moment) const {
    // Today and yesterday are handled before the year test.
    switch (impl_->day_of(moment)) {
        case Impl::Day::Today:
            return impl_->short_time_text(moment);
        case Impl::Day::Yesterday:
            return std::string(date_words(impl_->language).yesterday);
        case Impl::Day::Other:
            break;
    }
    // Year of the moment and year of now, both in the shown zone.
    const bool this_year = impl_->field(moment, UCAL_EXTENDED_YEAR) ==
                           impl_->field(impl_->clock(), UCAL_EXTENDED_YEAR);
    return impl_->shown(moment, this_year ? "MMM d" : "MMM d, y");
}

std::string DateLabels::full_date_time(Moment moment) const {
    // Two cached formats joined by the catalogue word: "05.03.2024 at 15:07:00" in English.
    return impl_->shown(moment, "dd.LL.yyyy") + " " + std::string(date_words(impl_->language).at) +
           " " + impl_->shown(moment, "HH:mm:ss");
}

std::string DateLabels::search_time(Moment moment) const {
    const DateWords& words = date_words(impl_->language);
    switch (impl_->day_of(moment)) {
        case Impl::Day::Today:
            // clock12 is used in every case, so languages with a 24-hour clock still get AM/PM
            // here.
            return std::string(words.today) + ", " + impl_->clock12(moment);
        case Impl::Day::Yesterday:
            return std::string(words.yesterday) + ", " + impl_->clock12(moment);
        case Impl::Day::Other:
            break;
    }
    const ZonedFields fields = zoned(moment);
    // Day and month are padded and the year is not: 5 March 2024 gives "05.03.2024".
    return two_digits(fields.day) + "." + two_digits(fields.month) + "." +
           std::to_string(fields.year) + ", " + impl_->clock12(moment);
}

std::string DateLabels::day_label(Moment moment) const {
    const DateWords& words = date_words(impl_->language);
    switch (impl_->day_of(moment)) {
        case Impl::Day::Today:
            return std::string(words.today);
        case Impl::Day::Yesterday:
            return std::string(words.yesterday);
        case Impl::Day::Other:
            break;
    }
    // The numeric date is written in the machine's locale and zone, built once on first need.
    if (!impl_->machine_date) {
        impl_->machine_date = machine_date_format(impl_->machine_locale, *impl_->machine_zone);
    }
    return Impl::apply(impl_->machine_date.get(), moment);
}

std::string DateLabels::clock(Moment moment) const {
    return impl_->short_time_text(moment);
}

std::string DateLabels::compact_time(Moment moment) const {
    // The 12-hour digits and the narrow day period come from two cached formats.
    const std::string digits = impl_->shown(moment, "hh:mm");
    const std::string period = impl_->shown(moment, "aaaaa");
    // English's narrow period is a single letter, so "m" completes it: 21:05 gives "09:05", "p"
    // and then "09:05 pm ".
    if (impl_->language == "en") {
        return digits + " " + period + "m ";
    }
    return digits + " " + period + " ";
}

std::string DateLabels::long_date(Moment moment) const {
    return impl_->shown(moment, "MMMM d, yyyy");
}

std::string DateLabels::timestamp(Moment moment) const {
    // Goes through machine_formats, so it never shares a cached formatter with the same pattern in
    // the shown zone.
    return Impl::apply(impl_->format(impl_->machine_formats, "dd.MM.yyyy HH:mm:ss",
                                     *impl_->machine_zone, impl_->locale),
                       moment);
}

std::string DateLabels::age_triple(Moment moment) const {
    // Each unit is counted on its own from the moment, not as a remainder: 45 days back gives 45
    // days, 1 month and 0 years.
    return std::to_string(impl_->whole_units(moment, UCAL_DATE)) + "/" +
           std::to_string(impl_->whole_units(moment, UCAL_MONTH)) + "/" +
           std::to_string(impl_->whole_units(moment, UCAL_YEAR));
}

std::string DateLabels::zoned_iso(Moment moment) const {
    // The fields are read in the shown zone and the suffix comes from the machine's offset at that
    // moment.
    return impl_->iso_fields(moment, false) + offset_suffix(impl_->machine_offset(moment));
}

std::string DateLabels::utc_iso(Moment moment) const {
    return impl_->iso_fields(moment, true) + offset_suffix(impl_->machine_offset(moment));
}

std::optional<std::string> DateLabels::formatted(Moment moment, std::string_view pattern) const {
    // The pattern comes from the caller, so failure returns none instead of throwing.
    return Impl::try_apply(
        impl_->format(impl_->shown_formats, pattern, *impl_->shown_zone, impl_->locale), moment);
}

std::optional<Moment> DateLabels::parse_iso(std::string_view text) const {
    const auto fields = parse_iso8601(text);
    if (!fields) {
        return std::nullopt;
    }
    using namespace std::chrono;
    const sys_days date =
        year_month_day{year(fields->year), month(static_cast<unsigned>(fields->month)),
                       day(static_cast<unsigned>(fields->day))};
    const milliseconds time_of_day = hours(fields->hour) + minutes(fields->minute) +
                                     seconds(fields->second) + milliseconds(fields->millisecond);
    if (fields->offset_minutes) {
        // With an offset, the instant is the wall time minus the offset: 15:07 at +03:00 is 12:07
        // UTC.
        return Moment(date.time_since_epoch() + time_of_day - minutes(*fields->offset_minutes));
    }
    // Local wall-clock time of the machine's zone.
    UErrorCode status = U_ZERO_ERROR;
    // A fresh calendar in the machine's zone, so the shared shown calendar is not moved.
    std::unique_ptr<icu::Calendar> local = gregorian_in(*impl_->machine_zone);
    // clear drops the current-time fields a new calendar starts with, so fields not set below do
    // not carry over.
    local->clear();
    // ICU months are zero-based, hence month - 1.
    local->set(fields->year, fields->month - 1, fields->day, fields->hour, fields->minute,
               fields->second);
    local->set(UCAL_MILLISECOND, fields->millisecond);
    const UDate instant = local->getTime(status);
    if (detail::failed(status)) {
        return std::nullopt;
    }
    return Moment(milliseconds(static_cast<std::int64_t>(instant)));
}

}  // namespace corvexa::dates
