// The date and time labels every screen shows, in the interface language's conventions (ICU) and
// in the zone the user chose (the machine's own unless the account's zone is asked for).
//
// Moments are Unix milliseconds; times from the server are Unix seconds (moment_of_seconds).
// "Today" is the calendar day of now in the shown zone and "yesterday" the day before it.
// Labels are built on the core's loop; a DateLabels keeps its ICU formatters between calls, so a
// list is best labelled with one object.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvexa::dates {

using Moment = std::chrono::sys_time<std::chrono::milliseconds>;

[[nodiscard]] Moment moment_of_seconds(double unix_seconds);

struct DateConventions {
    // The interface language; a code other than "en", "ru", "es", "fr", "pt", "de" uses English.
    std::string language = "en";
    // The user zone's offset (zone_offset.h); none: the machine's zone.
    std::optional<int> zone_offset_minutes;
    // The machine's zone (an IANA id such as "Europe/Berlin") and locale ("de_DE"); empty: the
    // system's own. Tests fix them.
    std::string machine_zone;
    std::string machine_locale;
};

using CurrentMoment = std::function<Moment()>;
[[nodiscard]] CurrentMoment system_now();

// The wall-clock fields of a moment in the shown zone: the zoned time.
struct ZonedFields {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0;  // 1 Monday to 7 Sunday
    bool operator==(const ZonedFields&) const = default;
};

class DateLabels {
  public:
    explicit DateLabels(DateConventions conventions, CurrentMoment clock = system_now());
    DateLabels(const DateLabels&) = delete;
    DateLabels& operator=(const DateLabels&) = delete;
    DateLabels(DateLabels&&) noexcept;
    DateLabels& operator=(DateLabels&&) noexcept;
    ~DateLabels();

    [[nodiscard]] const DateConventions& conventions() const;
    [[nodiscard]] Moment now() const;
    [[nodiscard]] ZonedFields zoned(Moment moment) const;

    // Today: the short time ("3:07 PM"); yesterday: "Yesterday"; this year: "MMM d" ("Mar 5");
    // earlier: "MMM d, y" ("Mar 5, 2023").
    [[nodiscard]] std::string list_time(Moment moment) const;
    // "dd.LL.yyyy at HH:mm:ss", with the catalogue's "at".
    [[nodiscard]] std::string full_date_time(Moment moment) const;
    // "Today, 03:07 PM", "Yesterday, 03:07 PM" or "05.03.2024, 03:07 PM" (always AM/PM).
    [[nodiscard]] std::string search_time(Moment moment) const;
    // "Today" or "Yesterday", otherwise the machine's own date text in its zone and locale.
    [[nodiscard]] std::string day_label(Moment moment) const;
    // The short time ("3:07 PM", "15:07").
    [[nodiscard]] std::string clock(Moment moment) const;
    // "hh:mm" and the narrow day period, each followed by a space: English writes "am"/"pm"
    // ("09:05 pm "), other languages their own narrow period.
    [[nodiscard]] std::string compact_time(Moment moment) const;
    // "MMMM d, yyyy" ("March 5, 2024").
    [[nodiscard]] std::string long_date(Moment moment) const;
    // "dd.MM.yyyy HH:mm:ss" in the machine's zone, whatever zone the user chose.
    [[nodiscard]] std::string timestamp(Moment moment) const;
    // Whole days, months and years from the moment to now, "45/1/0".
    [[nodiscard]] std::string age_triple(Moment moment) const;
    // The zoned wall-clock time as ISO 8601 followed by the machine's offset ("Z" when it is 0):
    // "2024-03-04T21:30:00+01:00".
    [[nodiscard]] std::string zoned_iso(Moment moment) const;
    // The moment's UTC wall-clock time written the same way.
    [[nodiscard]] std::string utc_iso(Moment moment) const;
    // `pattern` in Unicode date-field letters ("EEEE d MMMM"), formatted in the shown zone with
    // the language's conventions. "p" to "pppp" stand for the language's time format and "P" to
    // "PPPP" for its date format (short to full), "Pp" for both. None for an invalid pattern.
    [[nodiscard]] std::optional<std::string> formatted(Moment moment,
                                                       std::string_view pattern) const;

    // An ISO 8601 date or date-time ("2024-03-05", "2024-03-05T15:07:00.250+03:00"); without an
    // offset it is machine time. None when the text is not one.
    [[nodiscard]] std::optional<Moment> parse_iso(std::string_view text) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// From the absolute difference in seconds: "( 1min)", "(2h)", "(3d)", "(1w)", "(1m)" (months of
// 30 days) or "(1y)" (years of 365 days).
[[nodiscard]] std::string age_in_brackets(double start_seconds, double end_seconds);

// The moment in Unix seconds, rounded to the nearest (halves upwards).
[[nodiscard]] std::int64_t rounded_seconds(Moment moment);

}  // namespace corvexa::dates
