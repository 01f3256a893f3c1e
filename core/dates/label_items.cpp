/*
 * Turns JSON label requests into texts through DateLabels. A kind name is looked up in the kKinds
 * table. A JSON value (a number, a text of digits, or an ISO 8601 text) is resolved into a Moment.
 * label_of then dispatches to the matching DateLabels method. ageInBrackets and isoToSeconds take
 * different inputs, so label_of handles them before any moment is resolved. A value the kind
 * cannot use yields JSON null rather than an error.
 */
#include "dates/label_items.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace corvexa::dates {
namespace {

using json = nlohmann::json;

struct NamedKind {
    std::string_view name;
    LabelKind kind;
};

// The table is searched linearly by exact name. Names are case-sensitive, so "ListTime" is not
// found.
constexpr std::array kKinds{
    NamedKind{"listTime", LabelKind::ListTime},
    NamedKind{"fullDateTime", LabelKind::FullDateTime},
    NamedKind{"searchTime", LabelKind::SearchTime},
    NamedKind{"dayLabel", LabelKind::DayLabel},
    NamedKind{"clock", LabelKind::Clock},
    NamedKind{"compactTime", LabelKind::CompactTime},
    NamedKind{"longDate", LabelKind::LongDate},
    NamedKind{"timestamp", LabelKind::Timestamp},
    NamedKind{"ageInBrackets", LabelKind::AgeInBrackets},
    NamedKind{"ageTriple", LabelKind::AgeTriple},
    NamedKind{"zonedIso", LabelKind::ZonedIso},
    NamedKind{"utcIso", LabelKind::UtcIso},
    NamedKind{"isoToSeconds", LabelKind::IsoToSeconds},
    NamedKind{"formatted", LabelKind::Formatted},
};

std::optional<double> seconds_in_text(std::string_view text) {
    double seconds = 0;
    // std::from_chars does not skip whitespace or accept a leading '+'. The end check demands that
    // the whole text is a number. "1709651229.9" passes, while "2024-03-05" stops at '-' and fails
    // here.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return seconds;
}

std::optional<double> seconds_in(const json& value) {
    // nlohmann::json does not count booleans as numbers, so true yields none.
    if (value.is_number()) {
        return value.get<double>();
    }
    return value.is_string() ? seconds_in_text(value.get_ref<const std::string&>()) : std::nullopt;
}

json age_label(const json& value) {
    // Exactly two elements are required, each a number or a numeric text. The order of the two
    // does not matter, because age_in_brackets gives the same label for a reversed pair.
    if (!value.is_array() || value.size() != 2) {
        return nullptr;
    }
    const auto start = seconds_in(value[0]);
    const auto end = seconds_in(value[1]);
    if (!start || !end) {
        return nullptr;
    }
    return age_in_brackets(*start, *end);
}

}  // namespace

std::optional<LabelKind> label_kind_named(std::string_view name) {
    const auto* found = std::ranges::find(kKinds, name, &NamedKind::name);
    return found == kKinds.end() ? std::nullopt : std::optional(found->kind);
}

std::optional<Moment> moment_of(const DateLabels& labels, const json& value) {
    // Seconds are tried first, so a digit-only text such as "2024" means 2024 seconds after the
    // epoch, not a year.
    if (const auto seconds = seconds_in(value)) {
        return moment_of_seconds(*seconds);
    }
    return value.is_string() ? labels.parse_iso(value.get_ref<const std::string&>()) : std::nullopt;
}

json label_of(const DateLabels& labels, LabelKind kind, const json& value,
              std::string_view pattern) {
    // These two kinds do not take a single moment: one takes a pair, and the other takes only an
    // ISO text. They therefore return before moment_of runs.
    if (kind == LabelKind::AgeInBrackets) {
        return age_label(value);
    }
    if (kind == LabelKind::IsoToSeconds) {
        // A number is refused here even though moment_of would accept it: only a string is parsed.
        const auto moment = value.is_string()
                                ? labels.parse_iso(value.get_ref<const std::string&>())
                                : std::nullopt;
        return moment ? json(rounded_seconds(*moment)) : json(nullptr);
    }
    // The current time replaces only a JSON null, and only for the two ISO kinds. For every other
    // kind a null fails moment_of and the label becomes null.
    const bool now_when_absent = kind == LabelKind::ZonedIso || kind == LabelKind::UtcIso;
    const auto moment =
        value.is_null() && now_when_absent ? std::optional(labels.now()) : moment_of(labels, value);
    if (!moment) {
        return nullptr;
    }
    switch (kind) {
        case LabelKind::ListTime:
            return labels.list_time(*moment);
        case LabelKind::FullDateTime:
            return labels.full_date_time(*moment);
        case LabelKind::SearchTime:
            return labels.search_time(*moment);
        case LabelKind::DayLabel:
            return labels.day_label(*moment);
        case LabelKind::Clock:
            return labels.clock(*moment);
        case LabelKind::CompactTime:
            return labels.compact_time(*moment);
        case LabelKind::LongDate:
            return labels.long_date(*moment);
        case LabelKind::Timestamp:
            return labels.timestamp(*moment);
        case LabelKind::AgeTriple:
            return labels.age_triple(*moment);
        case LabelKind::ZonedIso:
            return labels.zoned_iso(*moment);
        case LabelKind::UtcIso:
            return labels.utc_iso(*moment);
        case LabelKind::Formatted: {
            // formatted returns none when the pattern is refused, and that none becomes JSON null.
            auto text = labels.formatted(*moment, pattern);
            return text ? json(std::move(*text)) : json(nullptr);
        }
        // These cases are listed only so the switch names every enumerator; both already returned
        // above.
        case LabelKind::AgeInBrackets:
        case LabelKind::IsoToSeconds:
            break;
    }
    return nullptr;
}

}  // namespace corvexa::dates
