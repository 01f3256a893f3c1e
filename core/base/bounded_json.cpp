/*
 * Outside JSON text is checked against a byte limit and a bracket-depth limit before nlohmann's
 * parser sees it. The parser runs with exceptions off, so every refusal or malformed text ends as
 * an empty optional, or as a discarded value in the last variant. One template serves both the
 * plain and the order-keeping value types.
 */
#include "base/bounded_json.h"

namespace corvexa {
namespace {

bool within_limits(std::string_view text, JsonLimits limits) {
    // The size test comes first and short-circuits, so oversized text is never scanned for depth.
    return text.size() <= limits.max_bytes && !nests_deeper_than(text, limits.max_depth);
}

template <class Json>
std::optional<Json> parse_bounded(std::string_view text, JsonLimits limits) {
    if (!within_limits(text, limits)) {
        return std::nullopt;
    }
    // No callback, and no exceptions: malformed text comes back as a discarded value instead of
    // throwing.
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

// One pass with a depth counter and string state, so brackets inside string literals never count.
// For example, ["[[["] reaches depth 1.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            // The byte after a backslash is skipped, so \" does not end the string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Returns at the first bracket past the limit. With limit 2, the third '[' of "[[[]]]"
            // makes depth 3 and the result is true.
            if (++depth > limit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    // Unclosed brackets within the limit still pass here and are left for the parser to refuse.
    return false;
}

std::optional<nlohmann::json> parse_untrusted_json(std::string_view text, JsonLimits limits) {
    return parse_bounded<nlohmann::json>(text, limits);
}

std::optional<nlohmann::ordered_json> parse_untrusted_ordered_json(std::string_view text,
                                                                   JsonLimits limits) {
    return parse_bounded<nlohmann::ordered_json>(text, limits);
}

nlohmann::json parse_untrusted_json_or_discarded(std::string_view text, JsonLimits limits) {
    auto parsed = parse_untrusted_json(text, limits);
    if (!parsed) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return std::move(*parsed);
}

}  // namespace corvexa
