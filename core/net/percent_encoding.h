// Percent-encoding of values placed in a path segment or a query.
#pragma once

#include <string>
#include <string_view>

namespace corvexa::net {

// Encodes every byte except ASCII letters, digits, "-", "_" and "~". The dot is encoded too, so
// an encoded value is never the segment "." or ".."; "/", "?", "#" and "%" can never change the
// path it is placed in.
[[nodiscard]] std::string percent_encode(std::string_view value);

}  // namespace corvexa::net
