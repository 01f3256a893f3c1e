// Lower-case hexadecimal text of bytes, and back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crypto/bytes.h"

namespace corvexa::crypto {

[[nodiscard]] std::string to_hex(ByteView bytes);

// Accepts upper and lower case; nothing when the text has an odd length or a non-hex character.
[[nodiscard]] std::optional<Bytes> from_hex(std::string_view text);

}  // namespace corvexa::crypto
