// What comes from outside is read with a depth and a size limit: hostile texts fail cleanly,
// without recursing or allocating without bound.
#include "base/bounded_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clipped_text.h"

namespace corvexa {
namespace {

using nlohmann::json;

std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string nested_objects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
        text += R"({"a":)";
    }
    text += "1";
    text += std::string(depth, '}');
    return text;
}

TEST(BoundedJson, HostileTextsReadAsNothing) {
    struct Case {
        std::string name;
        std::string text;
        JsonLimits limits;
    };
    const std::vector<Case> refused = {
        {"100,000 nested arrays", nested_arrays(100'000), {}},
        {"100,000 unclosed arrays", std::string(100'000, '['), {}},
        {"nested objects one past the limit", nested_objects(257), {}},
        {"arrays one past a small limit", nested_arrays(9), {.max_depth = 8}},
        {"larger than the size limit",
         R"({"a":")" + std::string(100, 'x') + R"("})",
         {.max_bytes = 64}},
        {"not JSON", "{'a': 1}", {}},
        {"truncated", R"({"a": [1, 2)", {}},
        {"ill-formed UTF-8", "\"\xC3\x28\"", {}},
        {"empty", "", {}},
    };
    for (const auto& [name, text, limits] : refused) {
        EXPECT_FALSE(parse_untrusted_json(text, limits).has_value()) << name;
        EXPECT_TRUE(parse_untrusted_json_or_discarded(text, limits).is_discarded()) << name;
        EXPECT_FALSE(parse_untrusted_ordered_json(text, limits).has_value()) << name;
    }
}

TEST(BoundedJson, TextsWithinTheLimitsReadWhole) {
    EXPECT_EQ(parse_untrusted_json(nested_arrays(256)).value().dump(), nested_arrays(256));
    EXPECT_EQ(parse_untrusted_json(nested_objects(256)).value().dump(), nested_objects(256));
    // Brackets inside strings do not count, escaped quotes included.
    const std::string brackets = R"({"text":")" + std::string(1000, '[') + R"(\"]]"})";
    EXPECT_EQ(parse_untrusted_json(brackets, {.max_depth = 1}).value()["text"].get<std::string>(),
              std::string(1000, '[') + "\"]]");
    const auto ordered = parse_untrusted_ordered_json(R"({"b":1,"a":2})");
    ASSERT_TRUE(ordered.has_value());
    EXPECT_EQ(ordered->dump(), R"({"b":1,"a":2})");
    EXPECT_FALSE(nests_deeper_than("[[]]", 2));
    EXPECT_TRUE(nests_deeper_than("[[[]]]", 2));
}

TEST(ClippedText, CutsOnACharacterBoundary) {
    struct Case {
        std::string text;
        std::size_t max_bytes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"short", 10, "short"},
        {"exactly", 7, "exactly"},
        {"abcdef", 3, "abc\u2026"},
        // "é" is two bytes: cutting after its first byte keeps neither.
        {"ab\u00e9cd", 3, "ab\u2026"},
        // A four-byte character cut anywhere inside goes whole.
        {"a\U0001F600b", 3, "a\u2026"},
        {"\U0001F600", 0, "\u2026"},
    };
    for (const auto& [text, max_bytes, expected] : cases) {
        const std::string clipped = clipped_text(text, max_bytes);
        EXPECT_EQ(clipped, expected) << text << " to " << max_bytes;
        // Still valid UTF-8: JSON can carry it.
        EXPECT_NO_THROW((void)json(clipped).dump()) << text;
    }
}

}  // namespace
}  // namespace corvexa
