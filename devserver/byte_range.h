// A Range request header for one byte range (RFC 9110): "bytes=a-b", "bytes=a-" or "bytes=-n".
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

namespace corvexa::devserver {

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;  // inclusive
    bool operator==(const ByteRange&) const = default;
};

// No header, or one the server ignores (several ranges, malformed).
struct WholeFile {
    bool operator==(const WholeFile&) const = default;
};
// 416: no byte of the file is in the range.
struct Unsatisfiable {
    bool operator==(const Unsatisfiable&) const = default;
};

using RangeAnswer = std::variant<WholeFile, ByteRange, Unsatisfiable>;

// What to serve of a file of `size` bytes for the header (empty when absent).
[[nodiscard]] RangeAnswer resolve_range(std::string_view header, std::uint64_t size);

}  // namespace corvexa::devserver
