/*
 * Tests the UpdateHub: each update reaches every subscriber as a JSON-RPC "update" notification,
 * and ended or moved subscriptions behave. Other tests check that a sink may end another
 * mid-publish, that a subscription may outlive its hub, and that updates without a string type are
 * dropped and logged.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/log.h"
#include "bridge/update_hub.h"

namespace corvexa::bridge {
namespace {

using nlohmann::json;

TEST(UpdateHub, EverySubscriberGetsTheUpdateNotification) {
    UpdateHub hub;
    std::vector<std::string> first;
    std::vector<std::string> second;
    auto subscription_1 = hub.subscribe([&](const std::string& text) { first.push_back(text); });
    auto subscription_2 = hub.subscribe([&](const std::string& text) { second.push_back(text); });
    hub.publish({{"type", "counters"}, {"unread", 3}});
    const auto expected = json::parse(
        R"({"jsonrpc":"2.0","method":"update","params":{"type":"counters","unread":3}})");
    ASSERT_EQ(first.size(), 1u);
    // Comparing parsed JSON means the order of keys in the sent text does not matter.
    EXPECT_EQ(json::parse(first[0]), expected);
    EXPECT_EQ(second, first);
}

TEST(UpdateHub, EndedSubscriptionsReceiveNothing) {
    UpdateHub hub;
    int received = 0;
    auto subscription = hub.subscribe([&](const std::string&) { ++received; });
    // The move leaves subscription holding nothing, while moved keeps the sink subscribed, so the
    // first publish still arrives.
    auto moved = std::move(subscription);
    hub.publish({{"type", "a"}});
    // After reset the sink is erased, so the second publish reaches no one and the count falls to
    // 0.
    moved.reset();
    hub.publish({{"type", "b"}});
    EXPECT_EQ(received, 1);
    EXPECT_EQ(hub.subscriber_count(), 0u);
}

TEST(UpdateHub, SinkMayEndAnotherSubscriptionWhileAnUpdateIsSent) {
    UpdateHub hub;
    std::optional<UpdateHub::Subscription> second;
    int second_received = 0;
    // The first sink subscribes with the lower id and runs first; it ends the second, whose id
    // publish then finds gone, so the second sink is never called.
    auto first = hub.subscribe([&](const std::string&) { second.reset(); });
    second = hub.subscribe([&](const std::string&) { ++second_received; });
    hub.publish({{"type", "a"}});
    EXPECT_EQ(second_received, 0);
}

TEST(UpdateHub, SubscriptionMayOutliveTheHub) {
    // Assigned inside the block; once the hub is destroyed, reset finds its weak pointer expired
    // and erases nothing.
    UpdateHub::Subscription subscription;
    {
        UpdateHub hub;
        subscription = hub.subscribe([](const std::string&) {});
    }
    subscription.reset();
}

TEST(UpdateHub, UpdatesWithoutATypeAreDroppedAndLogged) {
    UpdateHub hub;
    int received = 0;
    auto subscription = hub.subscribe([&](const std::string&) { ++received; });
    std::vector<std::string> errors;
    // set_error_sink returns the sink it replaces, restored below so that later tests log as
    // before.
    const auto previous =
        set_error_sink([&](std::string_view text, std::string_view) { errors.emplace_back(text); });
    // A string, an array, an object without type and an object with a numeric type: each is
    // refused and logs one error.
    for (const json& update :
         {json("counters"), json::array({1}), json::object(), json{{"type", 3}}}) {
        hub.publish(update);
    }
    set_error_sink(previous);
    EXPECT_EQ(received, 0);
    EXPECT_EQ(errors.size(), 4u);
}

}  // namespace
}  // namespace corvexa::bridge
