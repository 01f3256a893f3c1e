// The name a downloaded media item is saved under: the last path segment of its address,
// decoded and made safe. Never a folder: the save dialog proposes it and the person chooses where.
#pragma once

#include <string>
#include <string_view>

namespace corvexa::message_actions {

// The last segment of the address's path (query and fragment left out), percent-decoded, with
// every character a file name must not hold ("/", "\\", ":", "*", "?", "\"", "<", ">", "|",
// controls) as "_", without leading dots or trailing dots and blanks, at most 120 bytes (cut on
// a character boundary, keeping the extension). `fallback` when nothing is left.
[[nodiscard]] std::string saved_file_name(std::string_view address, std::string_view fallback);

}  // namespace corvexa::message_actions
