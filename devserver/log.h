// The devserver's log on standard error: one line per call, written in one piece so that lines
// from the server thread and others do not interleave.
#pragma once

#include <string_view>

namespace corvexa::devserver {

void log_line(std::string_view text);

}  // namespace corvexa::devserver
