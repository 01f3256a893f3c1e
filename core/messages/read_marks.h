// Read marks of an open conversation: the last visible message is noted on every change of the
// visible range; after a quiet second the last one noted is reported when it is above every id
// reported during this visit and the user is a member.
#pragma once

#include <cstdint>
#include <optional>

namespace corvexa::messages {

struct ReadMarks {
    std::int64_t reported = 0;  // the highest id reported during this visit
    std::int64_t noted = 0;     // the last visible message noted
    std::uint64_t generation = 0;
};

// Notes a visible message; the debounced step runs with the returned generation.
std::uint64_t note_visible(ReadMarks& marks, std::int64_t message_id);

// After the quiet second: the id to report now, when the generation is still the last one, the
// user is a member and the id rises (then it counts as reported).
std::optional<std::int64_t> due_read_mark(ReadMarks& marks, std::uint64_t generation, bool member);

}  // namespace corvexa::messages
