// Links in message text. The text is HTML from the composer's editor and is shown sanitised by
// the UI; this only turns http and https addresses in its text (never inside a tag, never inside
// an existing link) into <a href="..." target="_blank" rel="noopener noreferrer">. Anything else,
// including other schemes, stays exactly as it was.
#pragma once

#include <string>
#include <string_view>

namespace corvexa::messages {

[[nodiscard]] std::string linkify(std::string_view html);

}  // namespace corvexa::messages
