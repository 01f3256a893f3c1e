// Date labels with ICU: the zone rule, the labels' edge cases and the six languages' conventions.
// The machine's zone and locale are fixed (Berlin, German), so results do not depend on the host.
#include "dates/date_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dates/iso8601.h"
#include "dates/label_items.h"
#include "dates/zone_offset.h"

namespace corvexa::dates {
namespace {

using nlohmann::json;

// The number of seconds in a day, as a double so it mixes with the fractional offsets in the case
// tables.
constexpr double kDay = 86400;

// Tuesday 2024-03-05 15:07:09 UTC (16:07:09 in Berlin).
const Moment kMoment = moment_of_seconds(1709651229);

// A fixed clock is captured by value, so "today" and "yesterday" are judged against `now`. An
// empty `zone` means machine time. The machine is Berlin with German conventions unless the test
// passes another machine zone.
DateLabels labels_at(Moment now, std::string language = "en",
                     std::optional<int> zone = std::nullopt,
                     std::string machine_zone = "Europe/Berlin") {
    return DateLabels(DateConventions{.language = std::move(language),
                                      .zone_offset_minutes = zone,
                                      .machine_zone = std::move(machine_zone),
                                      .machine_locale = "de_DE"},
                      [now] { return now; });
}

// Texts without an offset are read as Berlin time. A parse failure is recorded as a test failure
// and returns the epoch, so the test can keep going.
Moment at(const char* iso) {
    const auto moment = labels_at(kMoment).parse_iso(iso);
    EXPECT_TRUE(moment) << iso;
    return moment.value_or(Moment{});
}

TEST(ZoneOffset, ComesFromTheFirstSignedHoursAndMinutes) {
    struct Case {
        const char* text;
        std::optional<int> minutes;
    };
    // Only a sign followed by two-digit hours, a colon and two-digit minutes counts. A bare sign,
    // single-digit hours, or an unsigned time is skipped or gives none.
    const std::vector<Case> cases = {
        {"UTC -05:30", -330},
        {"UTC +03:00", 180},
        {"UTC +00:00", 0},
        {"UTC+14:00", 840},
        {"GMT +05:45 (was -01:00)", 345},  // the first match counts
        {"x-1 +02:30", 150},               // a sign without "hh:mm" is passed over
        {"UTC", std::nullopt},
        {"UTC +3", std::nullopt},
        {"UTC +3:00", std::nullopt},
        {"UTC 05:30", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zone_offset_minutes(c.text), c.minutes) << c.text;
    }
}

TEST(ZonedTime, AUserZoneShiftsTheWallClockAndNoZoneMeansMachineTime) {
    // With zone -330, 03:00 UTC becomes 21:30 on 4 March. Texts with no usable offset fall back to
    // Berlin, which in March is UTC+1, giving 04:00 on 5 March.
    const Moment three_utc = at("2024-03-05T03:00:00Z");

    const auto west = labels_at(kMoment, "en", zone_offset_minutes("UTC -05:30"));
    // ZonedFields is compared field by field, in declaration order.
    EXPECT_EQ(west.zoned(three_utc), (ZonedFields{2024, 3, 4, 21, 30, 0, 1}));
    EXPECT_EQ(west.formatted(three_utc, "yyyy-MM-dd HH:mm"), "2024-03-04 21:30");

    for (const char* text : {"UTC", "UTC +3", ""}) {
        const auto machine = labels_at(kMoment, "en", zone_offset_minutes(text));
        EXPECT_EQ(machine.zoned(three_utc), (ZonedFields{2024, 3, 5, 4, 0, 0, 2})) << text;
    }
}

TEST(ListTime, TodayYesterdayThisYearAndEarlier) {
    const auto labels = labels_at(kMoment);
    struct Case {
        double seconds_before;
        const char* expected;
    };
    // kMoment is 16:07 in Berlin. 64 days back crosses February's 29 days and January's 31 days.
    // One day more falls in 2023, so the year is added.
    const std::vector<Case> cases = {
        {0, "4:07 PM"},
        {4 * 3600, "12:07 PM"},    // earlier today
        {17 * 3600, "Yesterday"},  // 23:07 the evening before
        {kDay, "Yesterday"},
        {2 * kDay, "Mar 3"},
        {64 * kDay, "Jan 1"},  // 2024-01-01 16:07
        {65 * kDay, "Dec 31, 2023"},
        {366 * kDay, "Mar 5, 2023"},  // the same calendar day last year (2024 is a leap year)
        {-kDay, "Mar 6"},             // tomorrow is neither today nor yesterday
    };
    for (const Case& c : cases) {
        // Seconds are converted to whole milliseconds, so fractional offsets in the table would
        // still be honoured.
        const Moment moment =
            kMoment - std::chrono::milliseconds(static_cast<std::int64_t>(c.seconds_before * 1000));
        EXPECT_EQ(labels.list_time(moment), c.expected) << c.seconds_before;
    }
}

TEST(ListTime, TodayIsTheUserZonesDay) {
    // Now: 03:30 UTC on 5 March, which is 22:00 on 4 March in UTC -05:30.
    const Moment now = at("2024-03-05T03:30:00Z");
    // At -330, now is 22:00 on 4 March, and 20:00 UTC is 14:30 on that same local day. In Berlin,
    // now is 04:30 on 5 March and 20:00 UTC is 21:00 the previous day.
    const auto west = labels_at(now, "en", -330);
    EXPECT_EQ(west.list_time(at("2024-03-04T20:00:00Z")), "2:30 PM");
    EXPECT_EQ(west.list_time(at("2024-03-04T05:00:00Z")), "Yesterday");  // 23:30 on 3 March
    EXPECT_EQ(west.day_label(at("2024-03-04T20:00:00Z")), "Today");
    // In Berlin the same moment is yesterday evening.
    EXPECT_EQ(labels_at(now).list_time(at("2024-03-04T20:00:00Z")), "Yesterday");
}

TEST(AgeInBrackets, PicksTheLargestUnitBelowItsLimit) {
    struct Case {
        double seconds;
        const char* expected;
    };
    // Each unit is floored. 10 days gives 1 whole week. 364 days / 30 gives 12 months. 1000 days /
    // 365 gives 2 years. Minutes carry a leading space inside the bracket.
    const std::vector<Case> cases = {
        {0, "( 0min)"},        {90, "( 1min)"},      {3599, "( 59min)"},   {3600, "(1h)"},
        {7200, "(2h)"},        {kDay - 1, "(23h)"},  {3 * kDay, "(3d)"},   {7 * kDay, "(1w)"},
        {10 * kDay, "(1w)"},   {29 * kDay, "(4w)"},  {30 * kDay, "(1m)"},  {40 * kDay, "(1m)"},
        {364 * kDay, "(12m)"}, {365 * kDay, "(1y)"}, {400 * kDay, "(1y)"}, {1000 * kDay, "(2y)"},
    };
    const double start = 1709651229;
    for (const Case& c : cases) {
        EXPECT_EQ(age_in_brackets(start, start + c.seconds), c.expected) << c.seconds;
        // Swapping the arguments must not change the label, so only the size of the gap counts.
        EXPECT_EQ(age_in_brackets(start + c.seconds, start), c.expected)
            << "reversed " << c.seconds;
    }
}

// One moment in every language: Tuesday 5 March 2024, 16:07:09 in Berlin; now is 18:00 that day.
TEST(Languages, EveryLabelFollowsTheLanguagesConventions) {
    struct Case {
        const char* language;
        const char* list_today;
        const char* list_earlier;
        const char* full;
        const char* search_yesterday;
        const char* compact;
        const char* long_date;
        const char* formatted_long;
    };
    const std::vector<Case> cases = {
        {"en", "4:07 PM", "Jan 30, 2023", "05.03.2024 at 16:07:09", "Yesterday, 04:07 PM",
         "04:07 pm ", "March 5, 2024", "Tuesday, March 5, 2024 at 4:07:09 PM"},
        {"ru", "16:07", "янв. 30, 2023", "05.03.2024 в 16:07:09", "Вчера, 04:07 PM", "04:07 PM ",
         "марта 5, 2024", "вторник, 5 марта 2024 г. в 16:07:09"},
        {"es", "16:07", "ene 30, 2023", "05.03.2024 a las 16:07:09", "Ayer, 04:07 PM",
         "04:07 p. m. ", "marzo 5, 2024", "martes, 5 de marzo de 2024, 16:07:09"},
        {"fr", "16:07", "janv. 30, 2023", "05.03.2024 à 16:07:09", "Hier, 04:07 PM", "04:07 PM ",
         "mars 5, 2024", "mardi 5 mars 2024 à 16:07:09"},
        {"pt", "16:07", "jan. 30, 2023", "05.03.2024 às 16:07:09", "Ontem, 04:07 PM", "04:07 PM ",
         "março 5, 2024", "terça-feira, 5 de março de 2024 às 16:07:09"},
        {"de", "16:07", "Jan. 30, 2023", "05.03.2024 um 16:07:09", "Gestern, 04:07 PM", "04:07 PM ",
         "März 5, 2024", "Dienstag, 5. März 2024 um 16:07:09"},
    };
    // 400 days back passes 29 February 2024: 366 days reach 5 March 2023, and 34 more reach 30
    // January 2023.
    const Moment now = kMoment + std::chrono::hours(2);
    const Moment last_year = kMoment - std::chrono::days(400);
    const Moment yesterday = kMoment - std::chrono::days(1);
    for (const Case& c : cases) {
        const auto labels = labels_at(now, c.language);
        EXPECT_EQ(labels.list_time(kMoment), c.list_today) << c.language;
        EXPECT_EQ(labels.clock(kMoment), c.list_today) << c.language;
        EXPECT_EQ(labels.list_time(last_year), c.list_earlier) << c.language;
        EXPECT_EQ(labels.full_date_time(kMoment), c.full) << c.language;
        // Only the word for yesterday changes across languages; the search time keeps the 12-hour
        // "hh:mm AM/PM" form everywhere.
        EXPECT_EQ(labels.search_time(yesterday), c.search_yesterday) << c.language;
        EXPECT_EQ(labels.compact_time(kMoment), c.compact) << c.language;
        EXPECT_EQ(labels.long_date(kMoment), c.long_date) << c.language;
        // "PPPP" is the locale's full date and "pp" its medium time. Because P is directly
        // followed by p, the two are joined with the locale's date-time pattern.
        EXPECT_EQ(labels.formatted(kMoment, "PPPPpp"), c.formatted_long) << c.language;
    }
}

TEST(Languages, CodesWithoutConventionsUseEnglish) {
    // An unknown code, a placeholder code and an empty code all give the English words and order.
    for (const char* code : {"auto", "it", ""}) {
        const auto labels = labels_at(kMoment, code);
        EXPECT_EQ(labels.list_time(kMoment - std::chrono::days(1)), "Yesterday") << code;
        EXPECT_EQ(labels.long_date(kMoment), "March 5, 2024") << code;
    }
}

TEST(SearchTime, UsesATwelveHourClockWithMidnightAsTwelve) {
    // Now is 18:00 in Berlin. Midnight and noon both read as 12, and days before yesterday switch
    // to "dd.MM.yyyy" with a zero-padded hour.
    const auto labels = labels_at(at("2024-03-05T18:00:00+01:00"));
    EXPECT_EQ(labels.search_time(at("2024-03-05T00:05:00+01:00")), "Today, 12:05 AM");
    EXPECT_EQ(labels.search_time(at("2024-03-05T12:00:00+01:00")), "Today, 12:00 PM");
    EXPECT_EQ(labels.search_time(at("2024-03-04T23:59:00+01:00")), "Yesterday, 11:59 PM");
    EXPECT_EQ(labels.search_time(at("2024-03-03T09:30:00+01:00")), "03.03.2024, 09:30 AM");
}

TEST(MachineTime, TimestampAndIsoTextsKeepTheMachinesOffset) {
    // A +03:00 user zone must not change the timestamp, which stays on Berlin time.
    const auto east = labels_at(kMoment, "en", 180);            // the user's zone: UTC +03:00
    EXPECT_EQ(east.timestamp(kMoment), "05.03.2024 16:07:09");  // Berlin, not +03:00
    EXPECT_EQ(east.zoned_iso(kMoment), "2024-03-05T18:07:09+01:00");
    EXPECT_EQ(east.utc_iso(kMoment), "2024-03-05T15:07:09+01:00");

    // With a UTC machine zone, both ISO texts end in "Z" instead of a numeric offset.
    const auto in_utc = labels_at(kMoment, "en", std::nullopt, "Etc/UTC");
    EXPECT_EQ(in_utc.zoned_iso(kMoment), "2024-03-05T15:07:09Z");
    EXPECT_EQ(in_utc.utc_iso(kMoment), "2024-03-05T15:07:09Z");
    // Summer time moves the machine's offset.
    EXPECT_EQ(labels_at(kMoment).zoned_iso(at("2024-07-01T12:00:00Z")),
              "2024-07-01T14:00:00+02:00");
}

TEST(DayLabel, FallsBackToTheMachinesOwnDateText) {
    const auto labels = labels_at(kMoment, "fr");
    EXPECT_EQ(labels.day_label(kMoment), "Aujourd'hui");
    EXPECT_EQ(labels.day_label(kMoment - std::chrono::days(1)), "Hier");
    // Beyond yesterday, the French words give way to the German machine's own short date format.
    EXPECT_EQ(labels.day_label(kMoment - std::chrono::days(3)), "2.3.2024");  // German machine
}

TEST(AgeTriple, CountsWholeDaysMonthsAndYears) {
    const Moment now = at("2024-03-05T12:00:00Z");
    const auto labels = labels_at(now);
    // From 20 January to 5 March 2024 is 45 whole days, 1 whole month and 0 years. One second less
    // than that makes the day count drop to 44.
    EXPECT_EQ(labels.age_triple(at("2024-01-20T12:00:00Z")), "45/1/0");
    EXPECT_EQ(labels.age_triple(at("2024-01-20T12:00:01Z")), "44/1/0");  // not a whole day
    // The year back spans 29 February, so it is 366 days, 12 months and 1 year.
    EXPECT_EQ(labels.age_triple(at("2023-03-05T12:00:00Z")), "366/12/1");
    EXPECT_EQ(labels.age_triple(now), "0/0/0");
}

TEST(Formatted, AppliesUnicodePatternsWithLocalizedShortcuts) {
    const auto german = labels_at(kMoment, "de");
    EXPECT_EQ(german.formatted(kMoment, "EEEE, d. MMMM"), "Dienstag, 5. März");
    EXPECT_EQ(german.formatted(kMoment, "p"), "16:07");
    EXPECT_EQ(german.formatted(kMoment, "P"), "05.03.24");
    // "p" alone is the German short time and "P" the German short date. Letters in quotes are
    // copied through as text.
    EXPECT_EQ(german.formatted(kMoment, "'p' P"), "p 05.03.24");  // quoted letters stay
    EXPECT_EQ(labels_at(kMoment).formatted(kMoment, "PP p"), "Mar 5, 2024 4:07 PM");
    EXPECT_EQ(german.formatted(kMoment, "do MMMM"), std::nullopt);  // "o" is no field letter
}

TEST(Iso8601, ReadsDatesAndDateTimesAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds;  // machine time: Berlin
    };
    // Seconds are rounded, with halves going up, so ".499" stays on the second and ".5" moves to
    // the next one. Offsets "+03:00", "-0430" and "+03" all resolve to the same instant.
    const std::vector<Case> cases = {
        {"2024-03-05T15:07:09Z", 1709651229},
        {"2024-03-05T15:07:09.499Z", 1709651229},
        {"2024-03-05T15:07:09.5Z", 1709651230},  // rounded, halves up
        {"2024-03-05T18:07:09+03:00", 1709651229},
        {"2024-03-05T10:37:09-0430", 1709651229},
        {"2024-03-05T18:07:09+03", 1709651229},
        {"2024-03-05 16:07:09", 1709651229},  // no offset: machine time
        {"2024-03-05T16:07", 1709651220},
        {"2024-03-05", 1709593200},           // machine midnight
        {"2024-03-31T03:30:00", 1711848600},  // the first hour of summer time
        {"2024-10-27T12:00:00", 1730026800},  // back to winter time
        {"2024-03-05T24:00:00", 1709679600},  // the end of the day
        {"2024-02-29T00:00:00Z", 1709164800},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-03-05T25:00", std::nullopt},
        {"2024-03-05T15:07:09Zjunk", std::nullopt},
        {"2024-3-5", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    const auto labels = labels_at(kMoment);
    for (const Case& c : cases) {
        const auto moment = labels.parse_iso(c.text);
        EXPECT_EQ(moment ? std::optional(rounded_seconds(*moment)) : std::nullopt, c.seconds)
            << c.text;
    }
    // The fraction ".123456" is truncated to 123 milliseconds, and "+05:30" becomes 330 minutes.
    EXPECT_EQ(parse_iso8601("2024-03-05T15:07:09.123456+05:30"),
              (IsoDateTime{2024, 3, 5, 15, 7, 9, 123, 330}));
}

TEST(LabelItems, NamedKindsTakeSecondsIsoTextsOrNothing) {
    const auto labels = labels_at(kMoment + std::chrono::hours(2));
    // An unknown kind records a failure and yields JSON null, so the comparisons below still run.
    const auto label = [&](const char* kind, const json& value, std::string_view pattern = {}) {
        const auto named = label_kind_named(kind);
        EXPECT_TRUE(named) << kind;
        return named ? label_of(labels, *named, value, pattern) : json();
    };
    EXPECT_EQ(label("listTime", 1709651229), "4:07 PM");
    EXPECT_EQ(label("listTime", "1709651229"), "4:07 PM");
    EXPECT_EQ(label("listTime", "2024-03-05T15:07:09Z"), "4:07 PM");
    // A fractional number of seconds is accepted as a moment.
    EXPECT_EQ(label("longDate", 1709651229.9), "March 5, 2024");
    EXPECT_EQ(label("ageInBrackets", json::array({1709651229, 1709658429})), "(2h)");
    EXPECT_EQ(label("isoToSeconds", "2024-03-05T15:07:09.5Z"), 1709651230);
    EXPECT_EQ(label("formatted", 1709651229, "HH:mm"), "16:07");
    // Now is kMoment plus two hours, 17:07:09 UTC, shown as Berlin time at +01:00.
    EXPECT_EQ(label("zonedIso", nullptr), "2024-03-05T18:07:09+01:00");  // now

    // Null is not replaced by now for clock. "soon" is neither seconds nor ISO text, and objects
    // and booleans are not numbers.
    for (const json& bad : {json(nullptr), json("soon"), json::object(), json(true)}) {
        EXPECT_EQ(label("clock", bad), nullptr) << bad;
    }
    // A one-element array is not a pair, and isoToSeconds takes only text, never a number.
    EXPECT_EQ(label("ageInBrackets", json::array({1})), nullptr);
    EXPECT_EQ(label("isoToSeconds", 1709651229), nullptr);
    EXPECT_EQ(label_kind_named("ListTime"), std::nullopt);
}

}  // namespace
}  // namespace corvexa::dates
