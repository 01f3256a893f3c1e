// Labels by name, for the batch method dates.format and for core areas that label the records
// they hand to the UI:
//
//   const dates::DateLabels labels = co_await dates::current_date_labels(context.store);
//   for (auto& chat : chats) {
//       chat["list_time_label"] = dates::label_of(labels, dates::LabelKind::ListTime,
//                                                 chat["last_message_datetime"]);
//   }
//
// Kinds and what `value` is:
//   listTime fullDateTime searchTime dayLabel clock compactTime longDate timestamp ageTriple
//       a moment: Unix seconds (a number, or a text of digits) or an ISO 8601 text
//   zonedIso utcIso     a moment; absent or null: now
//   ageInBrackets       [start, end] in Unix seconds
//   isoToSeconds        an ISO 8601 text; the label is a number
//   formatted           a moment, with the item's "pattern" (date_labels.h)
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "dates/date_labels.h"

namespace corvexa::dates {

enum class LabelKind {
    ListTime,
    FullDateTime,
    SearchTime,
    DayLabel,
    Clock,
    CompactTime,
    LongDate,
    Timestamp,
    AgeInBrackets,
    AgeTriple,
    ZonedIso,
    UtcIso,
    IsoToSeconds,
    Formatted,
};

[[nodiscard]] std::optional<LabelKind> label_kind_named(std::string_view name);

// The moment a JSON value names (see above); none for anything else.
[[nodiscard]] std::optional<Moment> moment_of(const DateLabels& labels,
                                              const nlohmann::json& value);

// The label of `value`; null when the value is not what the kind takes. `pattern` is for
// Formatted only.
[[nodiscard]] nlohmann::json label_of(const DateLabels& labels, LabelKind kind,
                                      const nlohmann::json& value, std::string_view pattern = {});

}  // namespace corvexa::dates
