// Chats and messages on the devserver: who sees what, each member's own key map, unread counts,
// read marks and readers, the counters and the `messages` frames that follow a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devserver/ops/chat_events.h"
#include "devserver/tests/pipeline_test.h"

namespace corvexa::devserver {
namespace {

const std::string kChats = "/api-general/chats/v1/";

std::string chat_path(const std::string& chat_id, const std::string& rest = "") {
    return kChats + "chat/" + chat_id + "/" + rest;
}
std::string history_path(const std::string& chat_id) {
    return kMessages + chat_id + "/all/";
}
std::string send_path(const std::string& chat_id) {
    return kMessages + "message/" + chat_id + "/create/";
}
std::string read_path(const std::string& chat_id) {
    return kMessages + chat_id + "/last-read/";
}

std::vector<std::string> chat_ids(const Json& list) {
    std::vector<std::string> ids;
    for (const Json& chat : list) {
        ids.push_back(chat["chat_id"]);
    }
    return ids;
}

class Chats : public PipelineTest {
  protected:
    Chats() : ann_(sign_in("ann")), bob_(sign_in("bob")), cy_(sign_in("cy")) {}

    // A personal chat of ann and the others; its id.
    std::string personal_chat(const std::vector<std::string>& others, const Json& extra = {}) {
        Json body = {{"chat_name", "Plans"}, {"participants", others}, {"is_public", false}};
        if (extra.is_object()) {
            body.update(extra);
        }
        const auto answer = send(Method::post, kChats + "chat/create/", body, ann_);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return answer.body.value("chat_id", "");
    }

    Json post_text(const std::string& chat_id, const std::string& text, const std::string& token) {
        const auto answer =
            send(Method::post, send_path(chat_id), {{"content", {{"text", text}}}}, token);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return answer.body;
    }

    int read_up_to(const std::string& chat_id, std::int64_t message_id, const std::string& token) {
        return send(Method::patch, read_path(chat_id), {{"last_message_read", message_id}}, token)
            .status;
    }

    std::string ann_;
    std::string bob_;
    std::string cy_;
};

TEST_F(Chats, OnlyMembersReachAPersonalChatAndEveryoneAPublicOne) {
    const auto plans = personal_chat({"bob"});
    post_text(plans, "hello", ann_);

    struct Case {
        Method method;
        std::string path;
        Json body;
        int member;    // bob
        int stranger;  // cy
    };
    const Case cases[] = {
        {Method::get, chat_path(plans), nullptr, 200, 404},
        {Method::get, chat_path(plans, "participants/"), nullptr, 200, 404},
        {Method::get, chat_path(plans, "info/"), nullptr, 200, 404},
        {Method::get, history_path(plans), nullptr, 200, 404},
        {Method::get, kMessages + plans + "/message/1/", nullptr, 200, 404},
        {Method::post, send_path(plans), {{"content", {{"text", "x"}}}}, 201, 404},
        {Method::post, chat_path(plans, "join/"), nullptr, 200, 404},
        {Method::get, chat_path(plans, "add-to-favorites/"), nullptr, 200, 404},
        {Method::get, chat_path("1"), nullptr, 200, 200},
        {Method::get, history_path("1"), nullptr, 200, 200},
        {Method::get, chat_path("1", "participants/"), nullptr, 200, 200},
        // Public chats are read by anyone, written and marked read by members only.
        {Method::post, send_path("1"), {{"content", {{"text", "x"}}}}, 403, 403},
        {Method::get, chat_path("1", "mark-as-read/"), nullptr, 403, 403},
        {Method::get, chat_path("999"), nullptr, 404, 404},
    };
    for (const auto& [method, path, body, member, stranger] : cases) {
        EXPECT_EQ(send(method, path, body, bob_).status, member) << method_name(method) << path;
        EXPECT_EQ(send(method, path, body, cy_).status, stranger) << method_name(method) << path;
    }
    EXPECT_EQ(send(Method::get, chat_path(plans)).status, 401);

    // The lists: the personal one holds the member's chats and their saved-messages chat.
    const auto bob_personal = send(Method::get, kChats + "private/", nullptr, bob_).body;
    ASSERT_EQ(bob_personal.size(), 2U);
    EXPECT_EQ(bob_personal[0]["chat_id"], plans);  // newest activity first
    EXPECT_EQ(bob_personal[1]["chat_name"], "cx_sm_title");
    const auto cy_personal = send(Method::get, kChats + "private/", nullptr, cy_).body;
    ASSERT_EQ(cy_personal.size(), 1U);
    EXPECT_EQ(cy_personal[0]["chat_name"], "cx_sm_title");
    EXPECT_NE(cy_personal[0]["chat_id"], bob_personal[1]["chat_id"]);
    EXPECT_EQ(chat_ids(send(Method::get, kChats + "public/", nullptr, cy_).body),
              std::vector<std::string>{"1"});
    EXPECT_EQ(chat_ids(send(Method::get, kChats + "private/ann/", nullptr, bob_).body),
              std::vector<std::string>{plans});
    EXPECT_EQ(send(Method::get, kChats + "private/cy/", nullptr, bob_).body, Json::array());
    EXPECT_EQ(send(Method::get, kChats + "private/nobody/", nullptr, bob_).status, 404);
}

TEST_F(Chats, TheChatRecordHasTheCallersOwnView) {
    const auto plans = personal_chat({"bob", "cy"}, {{"chat_description", "Weekend"}});
    const auto record = send(Method::get, chat_path(plans), nullptr, bob_).body;
    EXPECT_EQ(record["chat_name"], "Plans");
    EXPECT_EQ(record["chat_description"], "Weekend");
    EXPECT_EQ(record["creator"], "ann");
    EXPECT_EQ(record["is_public"], false);
    EXPECT_EQ(record["is_event"], false);
    EXPECT_EQ(record["is_secure"], false);
    EXPECT_FALSE(record.contains("specific_key"));
    EXPECT_EQ(record["additional_data"]["is_subscribed"], true);
    EXPECT_EQ(record["additional_data"]["subscribers_count"], 3);
    EXPECT_EQ(record["additional_data"]["last_message_id"], nullptr);
    EXPECT_FALSE(record["additional_data"].contains("most_recent_message"));

    const auto participants = send(Method::get, chat_path(plans, "participants/"), nullptr, cy_);
    ASSERT_EQ(participants.body.size(), 3U);
    EXPECT_EQ(participants.body[0]["user"], "ann");
    EXPECT_EQ(participants.body[2]["user"], "cy");
    EXPECT_TRUE(participants.body[0]["user_data"].contains("fullname"));

    // Favourites and mutes are each user's own.
    ASSERT_EQ(send(Method::get, chat_path(plans, "add-to-favorites/"), nullptr, bob_).status, 200);
    ASSERT_EQ(send(Method::get, chat_path(plans, "mute/"), nullptr, bob_).status, 200);
    const auto bobs = send(Method::get, chat_path(plans), nullptr, bob_).body["additional_data"];
    EXPECT_EQ(bobs["is_favorite"], true);
    EXPECT_EQ(bobs["is_muted"], true);
    const auto cys = send(Method::get, chat_path(plans), nullptr, cy_).body["additional_data"];
    EXPECT_EQ(cys["is_favorite"], false);
    EXPECT_EQ(cys["is_muted"], false);
    EXPECT_EQ(chat_ids(send(Method::get, kChats + "favorites/", nullptr, bob_).body),
              std::vector<std::string>{plans});
    send(Method::delete_, chat_path(plans, "remove-from-favorites/"), nullptr, bob_);
    send(Method::delete_, chat_path(plans, "unmute/"), nullptr, bob_);
    EXPECT_EQ(send(Method::get, kChats + "favorites/", nullptr, bob_).body, Json::array());
    EXPECT_EQ(
        send(Method::get, chat_path(plans), nullptr, bob_).body["additional_data"]["is_muted"],
        false);
}

TEST_F(Chats, JoiningAndLeavingAnswerTheChatAsTheCallerNowSeesIt) {
    const auto joined = send(Method::post, chat_path("1", "join/"), nullptr, cy_);
    ASSERT_EQ(joined.status, 200);
    EXPECT_EQ(joined.body["additional_data"]["is_subscribed"], true);
    EXPECT_EQ(send(Method::post, send_path("1"), {{"content", {{"text", "hi"}}}}, cy_).status, 201);
    const auto left = send(Method::delete_, chat_path("1", "leave/"), nullptr, cy_);
    EXPECT_EQ(left.body["additional_data"]["is_subscribed"], false);
    EXPECT_EQ(left.body["additional_data"]["subscribers_count"], 0);

    // Leaving a personal chat answers it one last time; then it is gone for the leaver.
    const auto plans = personal_chat({"bob"});
    const auto bob_left = send(Method::delete_, chat_path(plans, "leave/"), nullptr, bob_);
    ASSERT_EQ(bob_left.status, 200);
    EXPECT_EQ(bob_left.body["additional_data"]["is_subscribed"], false);
    EXPECT_EQ(send(Method::get, chat_path(plans), nullptr, bob_).status, 404);
    EXPECT_EQ(send(Method::post, chat_path(plans, "join/"), nullptr, bob_).status, 404);

    // The one who left may post the notice of leaving, once; the members get it.
    const Json notice = {{"content", {{"action", "left_chat"}}}};
    EXPECT_EQ(send(Method::post, send_path(plans), notice, bob_).status, 201);
    EXPECT_EQ(send(Method::post, send_path(plans), notice, bob_).status, 404);
    const auto history = send(Method::get, kMessages + plans + "/all/", nullptr, ann_);
    EXPECT_EQ(history.body["data"].back()["content"]["action"], "left_chat");

    const auto saved = send(Method::get, kChats + "private/", nullptr, bob_).body[0]["chat_id"];
    EXPECT_EQ(send(Method::delete_, chat_path(saved, "leave/"), nullptr, bob_).status, 400);
}

TEST_F(Chats, CreatingRefusesWhatCouldNotWork) {
    struct Case {
        const char* what;
        Json body;
        const char* field;
    };
    const Case cases[] = {
        {"nobody to talk to", {{"participants", Json::array()}}, "participants"},
        {"only oneself", {{"participants", {"ann"}}}, "participants"},
        {"an unknown user", {{"participants", {"bob", "zed"}}}, "participants"},
        {"a public chat without a name", {{"is_public", true}}, "chat_name"},
        {"the saved-messages name",
         {{"chat_name", "cx_sm_title"}, {"participants", {"bob"}}},
         "chat_name"},
        {"a secure public chat",
         {{"chat_name", "Open"}, {"is_public", true}, {"is_secure", true}},
         "is_secure"},
        {"a secure chat without key maps",
         {{"participants", {"ann", "bob"}}, {"is_secure", true}},
         "participants_keys"},
        {"a secure chat missing a member's map",
         {{"participants", {"ann", "bob"}},
          {"is_secure", true},
          {"participants_keys", {{"ann", {{"f1", "w1"}}}}}},
         "participants_keys"},
    };
    for (const auto& [what, body, field] : cases) {
        const auto answer = send(Method::post, kChats + "chat/create/", body, ann_);
        EXPECT_EQ(answer.status, 400) << what;
        EXPECT_TRUE(answer.body.contains(field)) << what << ": " << answer.body;
    }

    const auto created =
        send(Method::post, kChats + "chat/create/",
             {{"chat_name", "Open"}, {"chat_description", "All"}, {"is_public", true}}, ann_);
    ASSERT_EQ(created.status, 201);
    const std::string open = created.body["chat_id"];
    EXPECT_EQ(send(Method::get, chat_path(open), nullptr, cy_).body["creator"], "ann");
    EXPECT_EQ(chat_ids(send(Method::get, kChats + "public/", nullptr, ann_).body),
              (std::vector<std::string>{open, "1"}));  // the caller's chats first
}

TEST_F(Chats, ASecureChatHandsEachMemberOnlyTheirOwnKeyMap) {
    const Json keys = {
        {"ann", {{"ann-phone", "wrapped-for-ann-phone"}, {"ann-laptop", "wrapped-for-ann-laptop"}}},
        {"bob", {{"bob-phone", "wrapped-for-bob"}}}};
    const auto secret =
        personal_chat({"ann", "bob"}, {{"is_secure", true}, {"participants_keys", keys}});

    const auto anns = send(Method::get, chat_path(secret), nullptr, ann_).body;
    EXPECT_EQ(anns["is_secure"], true);
    EXPECT_EQ(anns["specific_key"], keys["ann"]);
    const auto bobs_list = send(Method::get, kChats + "private/", nullptr, bob_).body;
    const auto bobs = std::ranges::find(
        bobs_list, secret, [](const Json& c) { return c["chat_id"].get<std::string>(); });
    ASSERT_NE(bobs, bobs_list.end());
    EXPECT_EQ((*bobs)["specific_key"], keys["bob"]);
    for (const auto* path : {"private/", "all-available-chats/", "search/?search_term=plans"}) {
        EXPECT_EQ(
            send(Method::get, kChats + path, nullptr, bob_).body.dump().find("wrapped-for-ann"),
            std::string::npos)
            << path;
    }

    // The encrypted content is kept and handed on as it came.
    const Json sealed = {{"encrypt_data", "00112233445566778899aabbccddeeffQUJDRA=="}};
    const auto sent = send(Method::post, send_path(secret), {{"content", sealed}}, ann_);
    ASSERT_EQ(sent.status, 201);
    EXPECT_EQ(sent.body["content"], sealed);
    EXPECT_EQ(send(Method::get, history_path(secret), nullptr, bob_).body["data"][0]["content"],
              sealed);
    const auto rows = send(Method::get, "/dev/chats/" + secret + "/messages").body;
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0]["content"], sealed.dump());
    const auto members = send(Method::get, "/dev/chats/" + secret + "/members").body;
    ASSERT_EQ(members.size(), 2U);
    EXPECT_EQ(Json::parse(members[1]["specific_key"].get<std::string>()), keys["bob"]);
}

TEST_F(Chats, UnreadCountsReadMarksAndReaders) {
    const auto plans = personal_chat({"bob", "cy"});
    std::vector<std::int64_t> ids;
    for (const char* text : {"one", "two", "three"}) {
        ids.push_back(post_text(plans, text, ann_)["message_id"]);
    }
    EXPECT_LT(ids[0], ids[1]);

    auto bobs = send(Method::get, history_path(plans), nullptr, bob_).body;
    EXPECT_EQ(bobs["unread"], 3);
    ASSERT_EQ(bobs["data"].size(), 3U);
    EXPECT_EQ(bobs["data"][0]["content"]["text"], "one");  // oldest first
    EXPECT_EQ(bobs["data"][0]["author"], "ann");
    EXPECT_EQ(bobs["data"][0]["chat"], std::stoll(plans));
    EXPECT_EQ(bobs["data"][0]["readed_by"], Json::array());
    EXPECT_EQ(send(Method::get, history_path(plans), nullptr, ann_).body["unread"], 0);

    auto record = send(Method::get, chat_path(plans), nullptr, bob_).body;
    EXPECT_EQ(record["unread_messages"], 3);
    EXPECT_EQ(record["additional_data"]["last_message_id"], ids[0]);  // the first unread
    EXPECT_EQ(record["additional_data"]["most_recent_message"]["content"]["text"], "three");
    EXPECT_EQ(record["additional_data"]["most_recent_message"]["status"], "delivered");

    ASSERT_EQ(read_up_to(plans, ids[1], bob_), 200);
    bobs = send(Method::get, history_path(plans), nullptr, bob_).body;
    EXPECT_EQ(bobs["unread"], 1);
    const Json bob_read = Json::array({{{"username", "bob"}, {"user_avatar", ""}}});
    EXPECT_EQ(bobs["data"][1]["readed_by"], bob_read);
    EXPECT_EQ(bobs["data"][2]["readed_by"], Json::array());
    EXPECT_EQ(send(Method::get, chat_path(plans), nullptr, bob_)
                  .body["additional_data"]["last_message_id"],
              ids[2]);

    // Read marks only rise, and only to a message of the chat, and only for members.
    EXPECT_EQ(read_up_to(plans, ids[0], bob_), 200);
    EXPECT_EQ(send(Method::get, history_path(plans), nullptr, bob_).body["unread"], 1);
    EXPECT_EQ(read_up_to(plans, ids[2] + 100, bob_), 400);
    EXPECT_EQ(
        send(Method::patch, read_path(plans), {{"last_message_read", std::to_string(ids[2])}}, bob_)
            .status,
        200);  // the id as text
    EXPECT_EQ(read_up_to("1", ids[0], bob_), 403);
    EXPECT_EQ(read_up_to(plans, ids[2], sign_in("dee")), 404);

    record = send(Method::get, chat_path(plans), nullptr, bob_).body;
    EXPECT_EQ(record["unread_messages"], 0);
    EXPECT_EQ(record["additional_data"]["last_message_id"], ids[2]);  // the newest
    EXPECT_EQ(record["additional_data"]["most_recent_message"]["status"], "read");

    // The author's own messages are never unread for them; marking all read reaches every chat.
    post_text(plans, "four", bob_);
    EXPECT_EQ(send(Method::get, history_path(plans), nullptr, bob_).body["unread"], 0);
    EXPECT_EQ(send(Method::get, history_path(plans), nullptr, cy_).body["unread"], 4);
    ASSERT_EQ(send(Method::get, kChats + "mark-as-read/", nullptr, cy_).status, 200);
    EXPECT_EQ(send(Method::get, history_path(plans), nullptr, cy_).body["unread"], 0);
}

TEST_F(Chats, CountersFollowMessagesAndReadMarks) {
    const auto plans = personal_chat({"bob"});
    auto bob_counters = connect("counters", {{"token", bob_}});
    const auto message = post_text(plans, "hello", ann_);

    auto frames = json_frames(*bob_counters.connection);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back()["chats"], 1);
    EXPECT_EQ(frames.back()["chats_personal"], 1);
    EXPECT_EQ(frames.back()["chats_public"], 0);
    EXPECT_EQ(frames.back()["each_chat"][plans],
              Json({{"messages", 1}, {"last_message", {{"content", {{"text", "hello"}}}}}}));
    const auto anns = send(Method::get, "/api-general/counters/v1/get/all/", nullptr, ann_).body;
    EXPECT_EQ(anns["chats"], 0);
    EXPECT_EQ(anns["each_chat"][plans]["messages"], 0);

    send(Method::get, chat_path(plans, "add-to-favorites/"), nullptr, bob_);
    EXPECT_EQ(json_frames(*bob_counters.connection).back()["chats_favorite"], 1);
    send(Method::get, chat_path(plans, "mute/"), nullptr, bob_);
    EXPECT_EQ(json_frames(*bob_counters.connection).back()["chats"], 0);  // muted: no badge
    send(Method::delete_, chat_path(plans, "unmute/"), nullptr, bob_);

    ASSERT_EQ(read_up_to(plans, message["message_id"], bob_), 200);
    frames = json_frames(*bob_counters.connection);
    EXPECT_EQ(frames.back()["chats"], 0);
    EXPECT_EQ(frames.back()["chats_favorite"], 0);
    EXPECT_EQ(frames.back()["each_chat"][plans]["messages"], 0);

    send(Method::delete_, chat_path(plans, "leave/"), nullptr, bob_);
    EXPECT_FALSE(json_frames(*bob_counters.connection).back()["each_chat"].contains(plans));
}

TEST_F(Chats, EveryMemberHearsANewMessageAndNobodyElse) {
    const auto plans = personal_chat({"bob"});
    auto ann_socket = connect("messages", {{"token", ann_}});
    auto bob_socket = connect("messages", {{"token", bob_}});
    auto bob_second = connect("messages", {{"token", bob_}});
    auto cy_socket = connect("messages", {{"token", cy_}});

    const auto message = post_text(plans, "hello", ann_);
    for (const auto* member : {&ann_socket, &bob_socket, &bob_second}) {
        const auto frames = json_frames(*member->connection);
        ASSERT_EQ(frames.size(), 1U);
        EXPECT_EQ(frames[0], message);
    }
    EXPECT_EQ(cy_socket.connection->received,
              std::vector<std::string>{"Authentication successful."});

    // A read mark sends the author's newest message it covers again, with its readers.
    read_up_to(plans, message["message_id"], bob_);
    const auto again = json_frames(*ann_socket.connection).back();
    EXPECT_EQ(again["message_id"], message["message_id"]);
    EXPECT_EQ(again["readed_by"][0]["username"], "bob");

    // An action message carries its chat like any message.
    const Json action = {{"action", "join_chat"},
                         {"user", {{"username", "bob"}, {"fullname", "bob"}, {"avatar", ""}}},
                         {"timestamp", "1700000000"}};
    send(Method::post, send_path(plans), {{"content", action}}, bob_);
    EXPECT_EQ(json_frames(*ann_socket.connection).back()["chat"], std::stoll(plans));
    EXPECT_EQ(json_frames(*ann_socket.connection).back()["content"], action);

    const std::int64_t members[] = {find_account_by_username(state_.db, "ann")->id,
                                    find_account_by_username(state_.db, "bob")->id};
    send_chat_deleted(state_, std::stoll(plans), members);
    EXPECT_EQ(json_frames(*ann_socket.connection).back(),
              Json({{"chat", std::stoll(plans)}, {"content", {{"action", "deleted chat"}}}}));
    EXPECT_EQ(json_frames(*cy_socket.connection).size(), 0U);
}

TEST_F(Chats, ADirectChatIsMadeOnceForTwoUsers) {
    const std::string direct = kChats + "chat/create/direct/";
    const auto first = send(Method::post, direct, {{"participant", "bob"}}, ann_);
    ASSERT_EQ(first.status, 201);
    const auto again = send(Method::post, direct, {{"participant", "bob"}}, ann_);
    const auto reverse = send(Method::post, direct, {{"participant", "ann"}}, bob_);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body["chat_id"], first.body["chat_id"]);
    EXPECT_EQ(reverse.body["chat_id"], first.body["chat_id"]);
    // Its name is the other member's, for each of them.
    EXPECT_EQ(send(Method::get, chat_path(first.body["chat_id"]), nullptr, bob_).body["chat_name"],
              "ann");

    EXPECT_EQ(send(Method::post, direct, {{"participant", "ann"}}, ann_).status, 400);
    EXPECT_EQ(send(Method::post, direct, {{"participant", "zed"}}, ann_).status, 400);
    EXPECT_EQ(send(Method::post, direct, Json::object(), ann_).status, 400);
}

TEST_F(Chats, SearchFindsTheChatsTheCallerMaySee) {
    personal_chat({"bob"});  // "Plans"
    send(Method::post, kChats + "chat/create/",
         {{"chat_name", "Open plans"}, {"chat_description", "All"}, {"is_public", true}}, bob_);
    struct Case {
        std::string query;
        std::string token;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"plans", ann_, {"Plans", "Open plans"}},
        {"PLANS", bob_, {"Plans", "Open plans"}},
        {"plans", cy_, {"Open plans"}},  // not a member of "Plans"
        {"open%20pl", cy_, {"Open plans"}},
        {"open+pl", cy_, {"Open plans"}},
        {"corvexa", cy_, {"Corvexa"}},
        {"%20%20", ann_, {}},
        {"", ann_, {}},
        {"nothing", ann_, {}},
    };
    for (const auto& [query, token, names] : cases) {
        const auto answer =
            send(Method::get, kChats + "search/?search_term=" + query, nullptr, token);
        ASSERT_EQ(answer.status, 200) << query;
        std::vector<std::string> found;
        for (const Json& chat : answer.body["data"]) {
            found.push_back(chat["chat_name"]);
        }
        EXPECT_EQ(found, names) << query;
    }
}

TEST_F(Chats, DevelopmentControlMakesLongChats) {
    const auto bulk =
        send(Method::post, "/dev/chats/bulk", {{"owner", "ann"}, {"peer", "bob"}, {"count", 5}});
    ASSERT_EQ(bulk.status, 201);
    const std::string chat_id = bulk.body["chat_id"];
    const auto history = send(Method::get, history_path(chat_id), nullptr, bob_).body;
    ASSERT_EQ(history["data"].size(), 5U);
    EXPECT_EQ(history["unread"], 0);
    EXPECT_EQ(history["data"][0]["author"], "ann");
    EXPECT_EQ(history["data"][1]["author"], "bob");
    EXPECT_EQ(history["data"][4]["content"]["text"], "Message 5");
    EXPECT_LT(history["data"][0]["creation_datetime"], history["data"][4]["creation_datetime"]);

    const Json sealed = {{"encrypt_data", "00112233445566778899aabbccddeeffQUJDRA=="}};
    const auto secure =
        send(Method::post, "/dev/chats/bulk",
             {{"owner", "ann"},
              {"peer", "bob"},
              {"count", 3},
              {"secure", true},
              {"contents", {sealed}},
              {"participants_keys", {{"ann", {{"a", "1"}}}, {"bob", {{"b", "2"}}}}}});
    ASSERT_EQ(secure.status, 201);
    const auto record = send(Method::get, chat_path(secure.body["chat_id"]), nullptr, bob_).body;
    EXPECT_EQ(record["is_secure"], true);
    EXPECT_EQ(record["specific_key"], Json({{"b", "2"}}));
    EXPECT_EQ(send(Method::post, "/dev/chats/bulk",
                   {{"owner", "ann"}, {"peer", "bob"}, {"count", 3}, {"secure", true}})
                  .status,
              400);

    const auto event = send(Method::post, "/dev/chats",
                            {{"creator", "ann"},
                             {"name", "Launch"},
                             {"members", {"bob"}},
                             {"event", {{"event_id", "7"}, {"event_type", "past"}}}});
    ASSERT_EQ(event.status, 201);
    const auto events = send(Method::get, kChats + "events/", nullptr, bob_).body;
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0]["is_event"], true);
    EXPECT_EQ(events[0]["additional_data"]["event"],
              Json({{"event_id", "7"}, {"event_type", "past"}}));
    EXPECT_EQ(send(Method::get, kChats + "events/", nullptr, cy_).body, Json::array());
}

TEST_F(Chats, AUsersProfileIsOpenToAnyone) {
    const auto profile = send(Method::get, "/api-general/user/v1/bob/profile/");
    ASSERT_EQ(profile.status, 200);
    EXPECT_EQ(profile.body["username"], "bob");
    for (const char* field :
         {"avatar", "first_name", "last_name", "third_name", "main_email", "main_phone",
          "is_premium", "is_specialist", "is_verified", "last_online"}) {
        EXPECT_TRUE(profile.body.contains(field)) << field;
    }
    EXPECT_EQ(send(Method::get, "/api-general/user/v1/nobody/profile/").status, 404);
}

}  // namespace
}  // namespace corvexa::devserver
