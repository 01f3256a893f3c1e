// Reading JSON that comes from outside the core (server bodies, channel frames, files, decrypted
// contents, stored values): the text is refused before it is parsed when it is larger than a limit
// or nests deeper than one, so that neither parsing nor any later walk over the value recurses or
// allocates without bound. A refused or malformed text reads as nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace corvexa {

struct JsonLimits {
    // Arrays and objects inside one another.
    std::size_t max_depth = 256;
    // Bytes of text.
    std::size_t max_bytes = 16U * 1024U * 1024U;
};

inline constexpr JsonLimits default_json_limits{};

// True when brackets outside strings nest deeper than `limit`. Linear, no recursion.
[[nodiscard]] bool nests_deeper_than(std::string_view text, std::size_t limit);

// The parsed value; nothing when the text is too large, too deep or not JSON.
[[nodiscard]] std::optional<nlohmann::json> parse_untrusted_json(
    std::string_view text, JsonLimits limits = default_json_limits);

// The same for callers that keep the insertion order of names.
[[nodiscard]] std::optional<nlohmann::ordered_json> parse_untrusted_ordered_json(
    std::string_view text, JsonLimits limits = default_json_limits);

// Like parse_untrusted_json, but keeps nlohmann's convention: a discarded value when refused.
[[nodiscard]] nlohmann::json parse_untrusted_json_or_discarded(
    std::string_view text, JsonLimits limits = default_json_limits);

}  // namespace corvexa
