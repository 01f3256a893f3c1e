/*
 * Notes visible messages and decides, by generation, when one is due to be reported.
 */
#include "messages/read_marks.h"

namespace corvexa::messages {

std::uint64_t note_visible(ReadMarks& marks, std::int64_t message_id) {
    marks.noted = message_id;
    return ++marks.generation;
}

std::optional<std::int64_t> due_read_mark(ReadMarks& marks, std::uint64_t generation, bool member) {
    // A later note makes this call stale; e.g. reported 5 and noted 5 gives nothing.
    if (generation != marks.generation || !member || marks.noted <= marks.reported) {
        return std::nullopt;
    }
    marks.reported = marks.noted;
    return marks.reported;
}

}  // namespace corvexa::messages
