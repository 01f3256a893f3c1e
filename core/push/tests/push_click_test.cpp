// The click table of push notifications, row by row, and the clicks that do nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/log.h"
#include "push/push_click.h"

namespace corvexa::push {
namespace {

using nlohmann::json;

// A fixed time and a fixed random fraction: 0.5 + 2^-12 is "i0be29" in base 36.
RoomNameSource fixed_room() {
    // With this fraction, base36_digits gives "i0be29". Dropping the first five digits leaves "9",
    // so a call-back room is always "call_1700000000000_<caller>_9".
    return {.now_ms = [] { return std::int64_t{1700000000000}; },
            .random_fraction = [] { return 0.5 + 1.0 / 4096.0; }};
}

// Debug-log lines written while it lives.
class CapturedDebugLog {
  public:
    // Installs a sink that records every line, keeps the sink it replaced and the enabled flag,
    // then forces logging on so debug lines are not dropped during the test.
    CapturedDebugLog()
        : previous_sink_(set_debug_log_sink([this](const DebugLogLine& line) {
              // String values are stored as they are; any other value is stored as its JSON dump.
              lines.push_back(line.value.is_string() ? line.value.get<std::string>()
                                                     : line.value.dump());
          })),
          previous_enabled_(debug_log_enabled()) {
        set_debug_log_enabled(true);
    }
    // Copy and move are deleted because the installed sink captures this; a moved or copied object
    // would leave the sink pointing at the old one.
    CapturedDebugLog(const CapturedDebugLog&) = delete;
    CapturedDebugLog& operator=(const CapturedDebugLog&) = delete;
    CapturedDebugLog(CapturedDebugLog&&) = delete;
    CapturedDebugLog& operator=(CapturedDebugLog&&) = delete;
    // Puts back the previous sink and enabled state, so later tests log as before.
    ~CapturedDebugLog() {
        set_debug_log_sink(previous_sink_);
        set_debug_log_enabled(previous_enabled_);
    }

    std::vector<std::string> lines;

  private:
    DebugLogSink previous_sink_;
    bool previous_enabled_;
};

// Puts the type inside the data and leaves notification_type null. This drives the type through
// read_click's fallback to "notificationType", with the fixed room source.
PushEffect effect_of(std::string_view type, std::optional<std::string> action, const json& data) {
    json full = data;
    full["notificationType"] = type;
    return push_click_effect({.action_id = std::move(action), .data = full}, fixed_room());
}

PushEffect link(std::string path) {
    return {.kind = PushEffectKind::Link, .link = std::move(path)};
}

TEST(PushClick, EveryRowOfTheTable) {
    // Holds every field any pattern uses, with ids as integers. Each Link row can therefore fill
    // completely, and the expected routes show integers written as plain digits.
    const json fields = {{"chat_id", 42},          {"message_id", 7},  {"blog_id", 3},
                         {"post_id", 9},           {"comment_id", 11}, {"event_id", 5},
                         {"sender", "alice"},      {"room_name", "R"}, {"username", "bob"},
                         {"current_user", "carol"}};
    struct Row {
        std::string_view type;
        std::optional<std::string> action;
        PushEffect expected;
    };
    // The call-back row expects "_9", as derived in fixed_room. The last four rows are pairs
    // outside the table: the correctly spelled "incoming_call", a blog button on a message, and
    // one event type's button on the other.
    const Row rows[] = {
        {"new_message", std::nullopt, link("/chats/chat/42")},
        {"new_message", "new_chat_message_go_to_message", link("/chats/chat/42#7")},
        {"new_message",
         "new_chat_message_mark_as_read",
         {.kind = PushEffectKind::MarkRead, .chat_id = "42"}},
        {"new_comment", std::nullopt, link("/blogs/blog/3/post/9")},
        {"new_comment", "new_post_comment_go_to_comment", link("/blogs/blog/3/post/9#11")},
        {"new_invite_blog", std::nullopt, link("/notifications")},
        {"new_invite_blog", "blog_invite_accept", link("/blogs/blog/3")},
        {"new_invite_blog", "blog_invite_decline", {}},
        {"new_invite_event", std::nullopt, link("/notifications")},
        {"new_invite_event", "event_invite_accept", link("/events/event/5")},
        {"new_invite_chat", std::nullopt, link("/notifications")},
        {"new_invite_chat", "chat_invite_accept", link("/chats/chat/42")},
        {"incomming_call", std::nullopt, link("/calls/call?from=alice&crn=R")},
        {"incomming_call", "incoming_call_accept", link("/calls/call?from=alice&crn=R")},
        {"incomming_call", "incoming_call_decline", {}},
        {"missed_call", std::nullopt, link("/calls")},
        {"missed_call", "missed_call_call_back",
         link("/calls/call?to=bob&crn=call_1700000000000_carol_9")},
        {"missed_call", "missed_call_dismiss", {}},
        {"event_will_begin", std::nullopt, link("/events/event/5")},
        {"event_will_begin", "event_start_soon_go_to_event", link("/events/event/5")},
        {"event_will_begin", "event_will_begin_do_not_remind", {}},
        {"event_started", std::nullopt, link("/events/event/5")},
        {"event_started", "go_to_event", link("/events/event/5")},
        // Outside the table.
        {"incoming_call", std::nullopt, {}},
        {"new_message", "blog_invite_accept", {}},
        {"event_started", "event_start_soon_go_to_event", {}},
        {"something_new", std::nullopt, {}},
    };
    for (const auto& [type, action, expected] : rows) {
        EXPECT_EQ(effect_of(type, action, fields), expected) << type << " " << action.value_or("-");
    }
}

TEST(PushClick, AnEmptyButtonIsTheNotificationItselfAndTextIdsWork) {
    // An empty button matches the notification row, and a string chat_id is copied into the route
    // unchanged.
    EXPECT_EQ(effect_of("new_message", "", {{"chat_id", "42"}}), link("/chats/chat/42"));
    // A whole float id is written as an integer, not as "42.0".
    EXPECT_EQ(effect_of("new_message", std::nullopt, {{"chat_id", 42.0}}), link("/chats/chat/42"));
    // Values cannot change the route they go into.
    EXPECT_EQ(effect_of("new_message", std::nullopt, {{"chat_id", "1/../x?y#z"}}),
              link("/chats/chat/1%2F%2E%2E%2Fx%3Fy%23z"));
}

TEST(PushClick, MissingFieldsAndMalformedDataDoNothing) {
    CapturedDebugLog log;
    // Empty data: the link row lacks chat_id, and the mark-read row lacks it too.
    EXPECT_EQ(effect_of("new_message", std::nullopt, json::object()), PushEffect{});
    EXPECT_EQ(effect_of("new_message", "new_chat_message_mark_as_read", json::object()),
              PushEffect{});
    // username is present but current_user is not, so the room name cannot be built and the whole
    // link fails.
    EXPECT_EQ(effect_of("missed_call", "missed_call_call_back", {{"username", "bob"}}),
              PushEffect{});
    // Missing fields are silent; only unparsable text writes to the log.
    EXPECT_TRUE(log.lines.empty());

    // The text is cut off after a key, so it fails to parse and the log gets exactly one line.
    const PushEffect malformed = push_click_effect(
        {.action_id = std::nullopt, .data = R"({"notificationType": "new_message", "chat_id": )"},
        fixed_room());
    EXPECT_EQ(malformed, PushEffect{});
    EXPECT_EQ(log.lines, std::vector<std::string>{"Error during parsing push_event_data"});

    // No additional data: nothing, and nothing logged.
    EXPECT_EQ(push_click_effect({.data = nullptr}, fixed_room()), PushEffect{});
    // Parses, but the notification has no additionalData, so the data ends up null and is rejected
    // without logging.
    EXPECT_EQ(push_click_effect({.data = R"({"notification": {}})"}, fixed_room()), PushEffect{});
    EXPECT_EQ(log.lines.size(), 1U);
}

TEST(PushClick, AWholeEventAsTextIsReadForItsDataAndButton) {
    const json event = {
        {"notification",
         {{"additionalData",
           {{"notificationType", "new_message"}, {"chat_id", 42}, {"message_id", 7}}}}},
        {"result", {{"actionId", "new_chat_message_go_to_message"}}}};
    // The event is passed as text with no explicit button, so both the data and the button come
    // from inside it.
    EXPECT_EQ(push_click_effect({.data = event.dump()}, fixed_room()), link("/chats/chat/42#7"));
    // The type may also come beside the data.
    EXPECT_EQ(push_click_effect({.notification_type = "new_invite_chat", .data = json::object()},
                                fixed_room()),
              link("/notifications"));
}

TEST(PushClick, ACallBackRoomNamesTheCallerThird) {
    const std::string name = call_back_room_name(1700000000123, "carol", 0.123456789);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits on every "_". With a user name free of "_", the name has exactly four parts and the
    // caller is the third.
    for (std::size_t end = name.find('_'); end != std::string::npos; end = name.find('_', start)) {
        parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(name.substr(start));
    ASSERT_EQ(parts.size(), 4U) << name;
    EXPECT_EQ(parts[0], "call");
    EXPECT_EQ(parts[1], "1700000000123");
    EXPECT_EQ(parts[2], "carol");
    // Base-36 digits from the sixth on: 0.123456789 is "4fzzzxjylrx" to 11 digits.
    EXPECT_EQ(parts[3], "xjylrx");
    // Two fractions, two rooms.
    EXPECT_NE(call_back_room_name(1, "c", 0.1), call_back_room_name(1, "c", 0.2));
}

}  // namespace
}  // namespace corvexa::push
