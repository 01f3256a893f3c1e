// Percent-encoding of values placed in a path segment or a query.
#pragma once

#include <string>
#include <string_view>

namespace corvexa::net {

// Encodes every byte except ASCII letters, digits, "-", "_" and "~". The dot is encoded too, so
// an encoded value is never the segment "." or ".."; "/", "?", "#" and "%" can never change the
// path it is placed in.
[[nodiscard]] std::string percent_encode(std::string_view value);

enum class PlusAs { Plus, Space };

// Decodes "%XX" escapes (a "%" not followed by two hex digits stays as it is); in a query "+"
// stands for a space.
[[nodiscard]] std::string percent_decode(std::string_view value, PlusAs plus = PlusAs::Plus);

}  // namespace corvexa::net
