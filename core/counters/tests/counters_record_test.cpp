// The counters record: its start, the merge of an answer, and the in-app notifications flag.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "counters/counters_record.h"

namespace corvexa::counters {
namespace {

using nlohmann::json;

// Checks the 14 numbers are zero and each_chat is empty. Size 15 is those 14 plus each_chat, which
// proves there are no other members.
TEST(CountersRecord, StartsAtZeroWithNoChats) {
    const json record = empty_counters();
    for (const char* name : {"notifications", "timeline", "chats", "chats_personal", "chats_public",
                             "chats_events", "chats_favorite", "events", "events_personal",
                             "events_public", "blogs", "blogs_feed", "blogs_moments", "calls"}) {
        EXPECT_EQ(record[name], 0) << name;
    }
    EXPECT_EQ(record["each_chat"], json::object());
    EXPECT_EQ(record.size(), 15U);
}

// Chat "9" is not in the answer and keeps its entry; chat "7" takes the answer's entry.
TEST(CountersRecord, AnAnswerWithOneChatKeepsTheOtherChatsEntries) {
    json record = empty_counters();
    record["chats"] = 4;
    record["each_chat"] = {{"7", {{"messages", 1}}}, {"9", {{"messages", 3}}}};

    const json answer = {
        {"chats", 2},
        {"notifications", 0},
        {"streak", 5},
        {"each_chat", {{"7", {{"messages", 6}, {"last_message", {{"content", "hi"}}}}}}}};
    const json merged = merge_counters(record, answer);
    EXPECT_EQ(merged["chats"], 2);
    EXPECT_EQ(merged["streak"], 5);  // members the record does not list are copied as well
    EXPECT_EQ(merged["calls"], 0);   // members the answer lacks stay
    EXPECT_EQ(merged["each_chat"],
              json({{"7", {{"messages", 6}, {"last_message", {{"content", "hi"}}}}},
                    {"9", {{"messages", 3}}}}));
}

// null, text and array answers return the record unchanged. An each_chat of null is skipped, so
// calls is copied while the record's map stays.
TEST(CountersRecord, AnswersThatAreNotObjectsOrHaveNoChatMapChangeOnlyWhatTheyHold) {
    json record = empty_counters();
    record["each_chat"] = {{"9", {{"messages", 3}}}};
    for (const json& answer : {json(nullptr), json("text"), json::array({1, 2})}) {
        EXPECT_EQ(merge_counters(record, answer), record) << answer;
    }
    const json no_map = merge_counters(record, {{"calls", 1}, {"each_chat", nullptr}});
    EXPECT_EQ(no_map["calls"], 1);
    EXPECT_EQ(no_map["each_chat"], record["each_chat"]);
}

// 0.5 counts because the comparison is made on a double. "x" fails to parse, null is neither a
// number nor text, and an answer without notifications, or one that is not an object, gives false.
TEST(CountersRecord, InAppNotificationsAreThereWhenTheCountIsAboveZero) {
    struct Case {
        json answer;
        bool expected;
    };
    const Case cases[] = {
        {{{"notifications", 0}}, false},   {{{"notifications", 3}}, true},
        {{{"notifications", -1}}, false},  {{{"notifications", 0.5}}, true},
        {{{"notifications", "2"}}, true},  {{{"notifications", "0"}}, false},
        {{{"notifications", "x"}}, false}, {{{"notifications", nullptr}}, false},
        {{{"chats", 3}}, false},           {json::array(), false},
    };
    for (const auto& [answer, expected] : cases) {
        EXPECT_EQ(has_inapp_notifications(answer), expected) << answer;
    }
}

}  // namespace
}  // namespace corvexa::counters
