// The rules of the channels that need no connection: addresses, socket kinds and first frames,
// control frames, and the reconnection delays.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "net/channel_address.h"
#include "net/channel_backoff.h"
#include "net/channel_catalogue.h"

namespace corvexa::net {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

TEST(ChannelAddress, FollowsTheServersScheme) {
    struct Case {
        std::string_view server;
        std::string_view expected;
    };
    const Case cases[] = {
        {"https://api-lb.example.com", "wss://api-lb.example.com/ws/counters/"},
        {"http://test-api.localhost:8787", "ws://test-api.localhost:8787/ws/counters/"},
        {"http://127.0.0.1:9000", "ws://127.0.0.1:9000/ws/counters/"},
        // A custom backend written without a scheme is taken as the host.
        {"backend.example.org", "ws://backend.example.org/ws/counters/"},
    };
    for (const auto& [server, expected] : cases) {
        EXPECT_EQ(channel_address(server, "counters"), expected) << server;
    }
    // The channel's name goes into the path as written.
    EXPECT_EQ(channel_address("https://h", "new-timeline-items"), "wss://h/ws/new-timeline-items/");
}

TEST(ChannelCatalogue, EveryChannelHasItsKindAndOthersAreUnknown) {
    const std::pair<std::string_view, SocketKind> expected[] = {
        {"messages", SocketKind::Main},       {"comments", SocketKind::Main},
        {"counters", SocketKind::Main},       {"call", SocketKind::Main},
        {"new-feed-posts", SocketKind::Main}, {"new-moments", SocketKind::Main},
        {"new-blog-posts", SocketKind::Blog}, {"new-timeline-items", SocketKind::Timeline},
        {"qr-login", SocketKind::Public},
    };
    for (const auto& [name, kind] : expected) {
        EXPECT_EQ(socket_kind_of(name), kind) << name;
    }
    // Names outside the list, and the empty name, have no kind at all.
    EXPECT_EQ(socket_kind_of("echo"), std::nullopt);
    EXPECT_EQ(socket_kind_of(""), std::nullopt);
    // The public kind, used by qr-login, goes to the built-in server and needs no token.
    EXPECT_EQ(traits_of(SocketKind::Public).server, ServerChoice::BuiltIn);
    EXPECT_FALSE(traits_of(SocketKind::Public).needs_token);
}

TEST(ChannelCatalogue, FirstFramesCarryTheTokenAndTheKindsArgument) {
    const ChannelRequest blog{.name = "new-blog-posts", .blog_id = 12};
    const ChannelRequest timeline{.name = "new-timeline-items", .tags_list = {"cats", "dogs"}};
    // The main kind sends only the token, whatever the channel's name.
    EXPECT_EQ(json::parse(*first_frame(SocketKind::Main, "T", {.name = "messages"})),
              json({{"token", "T"}}));
    EXPECT_EQ(json::parse(*first_frame(SocketKind::Blog, "T", blog)),
              json({{"token", "T"}, {"blog_id", 12}}));
    EXPECT_EQ(json::parse(*first_frame(SocketKind::Timeline, "T", timeline)),
              json({{"token", "T"}, {"tags_list", {"cats", "dogs"}}}));
    // The public kind has no first frame, even with an empty token.
    EXPECT_EQ(first_frame(SocketKind::Public, "", {.name = "qr-login"}), std::nullopt);
}

TEST(ChannelCatalogue, ControlFramesAreExactlyTheServersThreeTexts) {
    struct Case {
        std::string_view frame;
        bool control;
    };
    // Matching is exact: case, trailing dot, spaces and newlines all count.
    const Case cases[] = {
        {"Authentication successful.", true},
        {"Token is invalid or expired.", true},
        {"[]", true},
        // Near misses are frames like any other.
        {"[ ]", false},
        {"[]\n", false},
        {"authentication successful.", false},
        {"Authentication successful", false},
        {"Token is invalid or expired", false},
        {"{}", false},
        {"", false},
        {R"({"new_posts": 2})", false},
    };
    for (const auto& [frame, control] : cases) {
        EXPECT_EQ(is_control_frame(frame), control) << "'" << frame << "'";
    }
}

TEST(ChannelBackoff, DelaysGrowByThirtyPercentUpToTenSeconds) {
    // Attempt 0 has no delay; attempt n waits min × 1.3^(n-1), rounded to the nearest millisecond:
    // 1000, 1300, 1690, 2197, 2856, then 3712.93 becomes 3713, and 10604 at attempt 10 is capped
    // to 10000.
    const std::vector<milliseconds> expected = {
        milliseconds(0),    milliseconds(1000), milliseconds(1300),  milliseconds(1690),
        milliseconds(2197), milliseconds(2856), milliseconds(3713),  milliseconds(4827),
        milliseconds(6275), milliseconds(8157), milliseconds(10000), milliseconds(10000),
        milliseconds(10000)};
    for (int attempt = 0; attempt < static_cast<int>(expected.size()); ++attempt) {
        EXPECT_EQ(reconnect_delay(milliseconds(1000), attempt), expected[attempt]) << attempt;
    }
    // The largest min reaches the cap sooner; any min stays capped however long it goes on.
    EXPECT_EQ(reconnect_delay(milliseconds(5000), 3), milliseconds(8450));
    EXPECT_EQ(reconnect_delay(milliseconds(5000), 4), milliseconds(10000));
    // At attempt 500 the uncapped value would exceed any millisecond count, yet the result is
    // still the cap.
    EXPECT_EQ(reconnect_delay(milliseconds(1000), 500), milliseconds(10000));
}

TEST(ChannelBackoff, TheMinDelayIsDrawnFromOneToFiveSeconds) {
    // Each call of the returned draw gives a fresh min delay.
    const MinDelayDraw draw = random_min_delay();
    milliseconds lowest = milliseconds::max();
    milliseconds highest = milliseconds::min();
    for (int i = 0; i < 2000; ++i) {
        const milliseconds drawn = draw();
        lowest = std::min(lowest, drawn);
        highest = std::max(highest, drawn);
    }
    // Both ends of the range are inclusive.
    EXPECT_GE(lowest, milliseconds(1000));
    EXPECT_LE(highest, milliseconds(5000));
    // Spread over the range, not one value.
    EXPECT_LT(lowest, milliseconds(1500));
    EXPECT_GT(highest, milliseconds(4500));
}

}  // namespace
}  // namespace corvexa::net
