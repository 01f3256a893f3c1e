/*
 * Parses ISO 8601 date and date-time text into IsoDateTime fields. A left-to-right Reader cursor
 * is shared by every step. parse_iso8601 runs read_date first. After a 'T' or a space it runs
 * read_time, and then read_offset if any text is left. The individual reads only check the shape
 * and width of each field. Calendar and clock ranges are checked once, in in_range, after the
 * whole text has been consumed. No time zone is applied here: a text without an offset leaves
 * offset_minutes empty.
 */
#include "dates/iso8601.h"

#include <chrono>
#include <cstddef>

namespace corvexa::dates {
namespace {

// Reads the text from left to right; every read either consumes what it wants or fails.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    [[nodiscard]] bool done() const { return at_ == text_.size(); }
    [[nodiscard]] bool next_is(char c) const { return at_ < text_.size() && text_[at_] == c; }

    bool skip(char c) {
        if (!next_is(c)) {
            return false;
        }
        ++at_;
        return true;
    }

    // Exactly `count` digits.
    std::optional<int> number(std::size_t count) {
        // The length is checked before any character is read, so a short tail fails without
        // indexing past the end. A non-digit returns before at_ moves, so a failed read leaves the
        // position unchanged.
        if (at_ + count > text_.size()) {
            return std::nullopt;
        }
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text_[at_ + i];
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        at_ += count;
        return value;
    }

    // One or more digits as milliseconds: ".5" is 500, ".123456" is 123.
    std::optional<int> fraction_milliseconds() {
        // Only the first three digits count; later digits are consumed and dropped, which
        // truncates rather than rounds. Fewer than three digits are scaled up: ".5" gives value 5,
        // and the loop below multiplies twice to give 500.
        int value = 0;
        int digits = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            if (digits < 3) {
                value = value * 10 + (text_[at_] - '0');
            }
            ++digits;
            ++at_;
        }
        if (digits == 0) {
            return std::nullopt;
        }
        for (int missing = digits; missing < 3; ++missing) {
            value *= 10;
        }
        return value;
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// The widths are fixed (a four-digit year, then two-digit month and day), so "2024-3-5" fails.
// Values such as month 13 pass here and are refused later by in_range.
bool read_date(Reader& reader, IsoDateTime& out) {
    const auto year = reader.number(4);
    if (!year || !reader.skip('-')) {
        return false;
    }
    const auto month = reader.number(2);
    if (!month || !reader.skip('-')) {
        return false;
    }
    const auto day = reader.number(2);
    if (!day) {
        return false;
    }
    out.year = *year;
    out.month = *month;
    out.day = *day;
    return true;
}

// Seconds are optional, and a fraction is read only after seconds. Fields that are not read keep
// IsoDateTime's zero defaults.
bool read_time(Reader& reader, IsoDateTime& out) {
    const auto hour = reader.number(2);
    if (!hour || !reader.skip(':')) {
        return false;
    }
    const auto minute = reader.number(2);
    if (!minute) {
        return false;
    }
    out.hour = *hour;
    out.minute = *minute;
    if (reader.skip(':')) {
        const auto second = reader.number(2);
        if (!second) {
            return false;
        }
        out.second = *second;
        if (reader.skip('.') || reader.skip(',')) {
            const auto fraction = reader.fraction_milliseconds();
            if (!fraction) {
                return false;
            }
            out.millisecond = *fraction;
        }
    }
    return true;
}

bool read_offset(Reader& reader, IsoDateTime& out) {
    if (reader.skip('Z')) {
        out.offset_minutes = 0;
        return true;
    }
    // The sign is checked before either skip consumes it, because afterwards the character is
    // gone.
    const bool negative = reader.next_is('-');
    if (!reader.skip('+') && !reader.skip('-')) {
        return false;
    }
    const auto hours = reader.number(2);
    if (!hours) {
        return false;
    }
    int minutes = 0;
    // Minutes may follow with or without a colon. Once anything follows the hours, two digits are
    // required, so a lone ':' or a single digit fails. For "-0430": hours 4, no colon, minutes 30,
    // total 270, stored as -270.
    if (!reader.done()) {
        reader.skip(':');
        const auto read = reader.number(2);
        if (!read) {
            return false;
        }
        minutes = *read;
    }
    constexpr int kMaxOffsetHours = 23;
    if (*hours > kMaxOffsetHours || minutes > 59) {
        return false;
    }
    const int total = *hours * 60 + minutes;
    out.offset_minutes = negative ? -total : total;
    return true;
}

// Hour 24 is accepted only as exactly 24:00:00.000. A second of 60 is refused. date.ok() refuses
// month 13, day 0, and February 29 outside leap years.
bool in_range(const IsoDateTime& value) {
    using namespace std::chrono;
    const year_month_day date{year(value.year), month(static_cast<unsigned>(value.month)),
                              day(static_cast<unsigned>(value.day))};
    const bool end_of_day =
        value.hour == 24 && value.minute == 0 && value.second == 0 && value.millisecond == 0;
    return date.ok() && (value.hour < 24 || end_of_day) && value.minute < 60 && value.second < 60;
}

}  // namespace

std::optional<IsoDateTime> parse_iso8601(std::string_view text) {
    Reader reader(text);
    IsoDateTime value;
    if (!read_date(reader, value)) {
        return std::nullopt;
    }
    // A date alone must end here. After 'T' or a space a time is required, and any text left after
    // the time must parse as an offset.
    if (reader.skip('T') || reader.skip(' ')) {
        if (!read_time(reader, value)) {
            return std::nullopt;
        }
        if (!reader.done() && !read_offset(reader, value)) {
            return std::nullopt;
        }
    }
    // The final done() check also refuses trailing text after a valid offset, such as "Zjunk",
    // because read_offset stops after the offset.
    if (!reader.done() || !in_range(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace corvexa::dates
