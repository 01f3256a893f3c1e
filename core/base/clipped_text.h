// Cutting outside text (server bodies, notices) down to a bound without splitting a UTF-8
// character, so that what is kept still serialises as JSON.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvexa {

// `text` when it fits in `max_bytes`; otherwise its longest prefix that fits and ends on a
// character boundary, followed by "…" (which is not counted).
[[nodiscard]] std::string clipped_text(std::string_view text, std::size_t max_bytes);

}  // namespace corvexa
