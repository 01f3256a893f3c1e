// Counters, push and channel control of the devserver, through its request pipeline, with
// channel sessions over recording connections (no sockets).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devserver/tests/pipeline_test.h"

namespace corvexa::devserver {
namespace {

// Uses the pipeline fixture unchanged.
class Realtime : public PipelineTest {};

constexpr std::string_view kGetAll = "/api-general/counters/v1/get/all/";

TEST_F(Realtime, CountersStartAtZeroAndChangesReachOnlyTheirUsersChannels) {
    const auto ann = sign_in("ann");
    const auto bob = sign_in("bob");
    // A null body sends no body at all.
    const auto start = send(Method::get, std::string(kGetAll), nullptr, ann);
    ASSERT_EQ(start.status, 200);
    EXPECT_EQ(start.body["notifications"], 0);
    EXPECT_EQ(start.body["chats_favorite"], 0);
    // A new account has zero counts and no per-chat entries.
    EXPECT_EQ(start.body["each_chat"], Json::object());

    auto ann_client = connect("counters", {{"token", ann}});
    auto bob_client = connect("counters", {{"token", bob}});
    // An invalid token gets one text, then a close with 1008, the WebSocket policy-violation code.
    auto stranger = connect("counters", {{"token", "not-a-token"}});
    EXPECT_EQ(stranger.connection->received,
              std::vector<std::string>{"Token is invalid or expired."});
    EXPECT_EQ(stranger.connection->close_code, 1008);

    // Per-chat counters are keyed by chat id as a string.
    const Json each_chat = {{"7", {{"messages", 2}, {"last_message", {{"content", "hi"}}}}},
                            {"9", {{"messages", 1}}}};
    ASSERT_EQ(send(Method::post, "/dev/counters",
                   {{"username", "ann"}, {"counters", {{"chats", 2}, {"each_chat", each_chat}}}})
                  .status,
              200);
    // "chats" is not mentioned, so it stays 2. "9": null removes chat 9. Chat 7 becomes exactly
    // {"messages": 0}, losing last_message, so a per-chat entry is replaced whole, not merged.
    const auto changed =
        send(Method::post, "/dev/counters",
             {{"username", "ann"},
              {"counters", {{"each_chat", {{"7", {{"messages", 0}}}, {"9", nullptr}}}}}});
    EXPECT_EQ(changed.body["chats"], 2);
    EXPECT_EQ(changed.body["each_chat"], Json({{"7", {{"messages", 0}}}}));
    EXPECT_EQ(send(Method::get, std::string(kGetAll), nullptr, ann).body, changed.body);

    // Ann's channel holds the success text and one frame per counter update, and the last frame
    // equals the final counters. Bob's channel saw only its sign-in.
    ASSERT_EQ(ann_client.connection->received.size(), 3U);
    EXPECT_EQ(ann_client.connection->received[0], "Authentication successful.");
    EXPECT_EQ(Json::parse(ann_client.connection->received[2]), changed.body);
    EXPECT_EQ(bob_client.connection->received,
              std::vector<std::string>{"Authentication successful."});

    // A recount changes nothing here, and says so on the channel as well.
    EXPECT_EQ(send(Method::get, "/api-general/counters/v1/sync/", nullptr, ann).status, 200);
    // The sync pushes one more frame even though nothing changed.
    EXPECT_EQ(ann_client.connection->received.size(), 4U);
    // Without a token the counters cannot be read.
    EXPECT_EQ(send(Method::get, std::string(kGetAll)).status, 401);
}

TEST_F(Realtime, DevControlSendsFramesAndClosesChannels) {
    const auto ann = sign_in("ann");
    auto first = connect("counters", {{"token", ann}});
    auto second = connect("echo", {{"token", ann}, {"blog_id", 12}});
    // The echo channel's greeting keeps the blog_id from the first frame.
    EXPECT_EQ(second.session->greeting()["blog_id"], 12);

    // Only ann's counters session is on "counters", so one frame goes out. "stamp" adds a
    // devserver_sent_ms millisecond timestamp.
    auto sent = send(Method::post, "/dev/channels/send",
                     {{"channel", "counters"}, {"frame", {{"n", 1}}}, {"stamp", true}});
    EXPECT_EQ(sent.body["sent"], 1);
    const Json frame = Json::parse(first.connection->received.back());
    EXPECT_EQ(frame["n"], 1);
    EXPECT_GT(frame["devserver_sent_ms"].get<double>(), 1.6e12);

    // A frame given as a JSON string is sent as its raw text "[]", not as a quoted string.
    send(Method::post, "/dev/channels/send",
         {{"channel", "counters"}, {"username", "ann"}, {"frame", "[]"}});
    EXPECT_EQ(first.connection->received.back(), "[]");
    // Addressing a user with no account is a bad request.
    EXPECT_EQ(send(Method::post, "/dev/channels/send",
                   {{"channel", "counters"}, {"username", "nobody"}, {"frame", "x"}})
                  .status,
              400);

    // Closing "counters" ends ann's counters session with 1001 and leaves the echo session open
    // (close code still 0).
    EXPECT_EQ(send(Method::post, "/dev/channels/close", {{"channel", "counters"}}).body["closed"],
              1);
    EXPECT_EQ(first.connection->close_code, 1001);
    EXPECT_EQ(second.connection->close_code, 0);
    // With no channel named, the close is not limited to one channel.
    EXPECT_EQ(send(Method::post, "/dev/channels/close", Json::object()).body["closed"], 2);
}

TEST_F(Realtime, PushOperationsRecordWhatWouldHaveBeenSent) {
    const auto ann = sign_in("ann");
    const std::string new_call = "/api-general/push/v1/new-call/";
    struct Case {
        Json body;
        int status;
    };
    // In order: external_id as a string, as an empty array, with room_name missing, and with
    // external_id missing.
    const Case refused[] = {
        {{{"external_id", "bob"}, {"room_name", "R"}}, 400},
        {{{"external_id", Json::array()}, {"room_name", "R"}}, 400},
        {{{"external_id", {"bob"}}}, 400},
        {{{"room_name", "R"}}, 400},
    };
    for (const auto& [body, status] : refused) {
        EXPECT_EQ(send(Method::post, new_call, body, ann).status, status) << body;
    }
    // Refused requests record no pushes.
    EXPECT_EQ(send(Method::get, "/dev/pushes").body, Json::array());

    // Two recipients record one push each, in the order given.
    EXPECT_EQ(
        send(Method::post, new_call, {{"external_id", {"bob", "cy"}}, {"room_name", "R"}}, ann)
            .status,
        200);
    // The test push is addressed to the caller and recorded with kind "test".
    EXPECT_EQ(send(Method::get, "/api-general/push/v1/test-receiving/", nullptr, ann).status, 200);
    const auto pushes = send(Method::get, "/dev/pushes").body;
    ASSERT_EQ(pushes.size(), 3U);
    EXPECT_EQ(pushes[0]["external_id"], "bob");
    EXPECT_EQ(
        pushes[0]["data"],
        Json({{"notificationType", "incomming_call"}, {"sender", "ann"}, {"room_name", "R"}}));
    EXPECT_EQ(pushes[1]["external_id"], "cy");
    EXPECT_EQ(pushes[2]["kind"], "test");
    EXPECT_EQ(pushes[2]["external_id"], "ann");
    // DELETE empties the record.
    send(Method::delete_, "/dev/pushes");
    EXPECT_EQ(send(Method::get, "/dev/pushes").body, Json::array());
}

// A sign-in session that ends takes its channels with it: the token they signed in with no
// longer speaks for anyone.
TEST_F(Realtime, ChannelsCloseWhenTheirSignInSessionEnds) {
    // Three sign-ins of one user are three sign-in sessions, each with its own token and channel.
    const auto first_device = sign_in("ann");
    const auto second_device = sign_in("ann");
    const auto third_device = sign_in("ann");
    auto first = connect("counters", {{"token", first_device}});
    auto second = connect("echo", {{"token", second_device}});
    auto third = connect("counters", {{"token", third_device}});

    // Logging out the first device closes only the channel opened with that device's token.
    ASSERT_EQ(send(Method::delete_, "/api-general/auth/v1/logout/", nullptr, first_device).status,
              200);
    EXPECT_EQ(first.connection->close_code, 1008);
    EXPECT_EQ(second.connection->close_code, 0);
    EXPECT_EQ(third.connection->close_code, 0);

    // The second device closes the third's session.
    const auto sessions =
        send(Method::get, "/api-general/sessions/v1/all/", nullptr, second_device).body;
    // After the logout, two sessions remain: the second and third devices'.
    ASSERT_EQ(sessions.size(), 2U);
    // The session that is not current for the second device is the third's.
    const auto others = std::ranges::find_if(
        sessions, [](const Json& session) { return !session["current_session"].get<bool>(); });
    ASSERT_NE(others, sessions.end());
    const std::string path = "/api-general/sessions/v1/" +
                             std::to_string((*others)["session_id"].get<std::int64_t>()) +
                             "/delete/";
    ASSERT_EQ(send(Method::delete_, path, nullptr, second_device).status, 200);
    // Deleting the third's session closes its channel. The second device's echo channel stays open
    // and still receives one frame.
    EXPECT_EQ(third.connection->close_code, 1008);
    EXPECT_EQ(second.connection->close_code, 0);
    EXPECT_EQ(send(Method::post, "/dev/channels/send", {{"channel", "echo"}, {"frame", "x"}})
                  .body["sent"],
              1);
}

}  // namespace
}  // namespace corvexa::devserver
