/*
 * A table test of is_allowed_bridge_origin on port 43123: only the exact http loopback and
 * localhost origins on that port pass.
 */
#include <gtest/gtest.h>

#include <optional>

#include "bridge/origin_policy.h"

namespace corvexa::bridge {
namespace {

TEST(OriginPolicy, OnlyThisServersOwnPages) {
    constexpr std::uint16_t port = 43123;
    struct Case {
        std::optional<std::string_view> origin;
        bool allowed;
    };
    // The near misses fail: another or shorter port, no port, https, text after the port or after
    // "localhost", "null", an empty origin and no header at all.
    const Case cases[] = {
        {std::nullopt, false},
        {"http://127.0.0.1:43123", true},
        {"http://localhost:43123", true},
        {"http://127.0.0.1:43124", false},
        {"http://localhost:4312", false},
        {"http://127.0.0.1", false},
        {"https://127.0.0.1:43123", false},
        {"http://127.0.0.1:43123.evil.example", false},
        {"http://evil.example", false},
        {"http://localhost.evil.example:43123", false},
        {"null", false},
        {"", false},
    };
    for (const auto& [origin, allowed] : cases) {
        EXPECT_EQ(is_allowed_bridge_origin(origin, port), allowed) << origin.value_or("(none)");
    }
}

}  // namespace
}  // namespace corvexa::bridge
