// Calls on the devserver: each participant's side of a record, the ringing call, updates by the
// room name (an ended call stays ended), the `call` frames when a call ends, the history's
// removal and clearing per user, and the search.
#include <gtest/gtest.h>

#include <string>

#include "calls/call_rules.h"
#include "devserver/demo_seed.h"
#include "devserver/tests/pipeline_test.h"

namespace corvexa::devserver {
namespace {

const std::string kCalls = "/api-general/calls/v1/";

// Each test signs in ann, bob and cy afresh; their tokens are what send() authenticates with. A
// call started by start() always has bob as the one other participant.
class Calls : public PipelineTest {
  protected:
    Calls() : ann_(sign_in("ann")), bob_(sign_in("bob")), cy_(sign_in("cy")) {}

    // Adds a history record for the room with the caller (ann unless a token is given) and bob,
    // and fails the test unless the server answers 201.
    void start(const std::string& room, const std::string& caller = {}) {
        const auto answer = send(Method::post, kCalls + "history/add/",
                                 {{"call_record_name", room}, {"participants", {"bob"}}},
                                 caller.empty() ? ann_ : caller);
        ASSERT_EQ(answer.status, 201) << answer.body;
    }

    // Only the status is returned; tests read the effect back through history().
    int update(const std::string& room, const Json& body, const std::string& token) {
        return send(Method::patch, kCalls + "call/" + room + "/update/", body, token).status;
    }

    Json history(const std::string& token) {
        return send(Method::get, kCalls + "history/", {}, token).body;
    }

    std::string ann_;
    std::string bob_;
    std::string cy_;
};

TEST_F(Calls, ADeclinedCallIsDroppedForTheCallerAndMissedForTheCallee) {
    start("call_1_ann_a");
    // Only the callee sees the ringing call, with the caller's data first among
    // participants_users_data.
    const Json ringing = send(Method::get, kCalls + "call-incomings/", {}, bob_).body;
    ASSERT_EQ(ringing.size(), 1U) << ringing;
    EXPECT_EQ(ringing[0]["call_record_name"], "call_1_ann_a");
    EXPECT_EQ(ringing[0]["participants_users_data"][0]["username"], "ann");
    EXPECT_EQ(send(Method::get, kCalls + "call-incomings/", {}, ann_).body, Json::array());

    // Both sockets connect before the update, so each can receive the frame sent when the call
    // ends.
    auto ann_socket = connect("call", {{"token", ann_}});
    auto bob_socket = connect("call", {{"token", bob_}});
    EXPECT_EQ(update("call_1_ann_a",
                     {{"is_accepted", false}, {"is_dropped", true}, {"is_ended", true}}, bob_),
              200);

    // The same room reads differently per side: ann's record is outgoing and dropped, bob's is
    // incoming and not accepted, and the ended call no longer rings bob.
    const Json ann_record = history(ann_)[0];
    EXPECT_EQ(ann_record["is_incoming"], false);
    EXPECT_EQ(ann_record["is_dropped"], true);
    EXPECT_EQ(ann_record["active"], 0);
    const Json bob_record = history(bob_)[0];
    EXPECT_EQ(bob_record["is_incoming"], true);
    EXPECT_EQ(bob_record["is_accepted"], false);
    EXPECT_EQ(send(Method::get, kCalls + "call-incomings/", {}, bob_).body, Json::array());

    for (const auto* socket : {&ann_socket, &bob_socket}) {
        // The last frame received is an array whose first element describes the ended room.
        ASSERT_FALSE(socket->connection->received.empty());
        const Json frame = Json::parse(socket->connection->received.back());
        EXPECT_EQ(frame[0]["room_name"], "call_1_ann_a");
        EXPECT_EQ(frame[0]["is_ended"], true);
    }
    // Ended stays ended: a later update neither revives it nor sends another frame.
    const auto frames = ann_socket.connection->received.size();
    EXPECT_EQ(update("call_1_ann_a", {{"is_dropped", false}}, ann_), 200);
    EXPECT_EQ(history(ann_)[0]["is_dropped"], true);
    EXPECT_EQ(ann_socket.connection->received.size(), frames);
}

TEST_F(Calls, AnAnsweredCallRunsUntilItEndsWithItsDuration) {
    start("call_2_ann_b");
    EXPECT_EQ(update("call_2_ann_b",
                     {{"is_accepted", true}, {"is_dropped", false}, {"is_ended", false}}, bob_),
              200);
    // Acceptance both changes the caller's active value and stops the call ringing for bob.
    EXPECT_EQ(history(ann_)[0]["active"], 2);
    EXPECT_EQ(send(Method::get, kCalls + "call-incomings/", {}, bob_).body, Json::array());
    // Either participant may end the call; the duration ann sends shows on both records, as does
    // bob's acceptance.
    EXPECT_EQ(update("call_2_ann_b", {{"is_ended", true}, {"duration", 3725}}, ann_), 200);
    for (const auto* token : {&ann_, &bob_}) {
        const Json record = history(*token)[0];
        EXPECT_EQ(record["is_accepted"], true) << *token;
        EXPECT_EQ(record["active"], 0);
        EXPECT_EQ(record["duration"], 3725);
    }
}

TEST_F(Calls, OnlyParticipantsReachACallAndRequestsAreChecked) {
    start("call_3_ann_c");
    // cy is signed in but not a participant, so the room is as unknown to cy as a room that does
    // not exist.
    EXPECT_EQ(update("call_3_ann_c", {{"is_ended", true}}, cy_), 404);
    EXPECT_EQ(update("call_9_nobody", {{"is_ended", true}}, ann_), 404);
    // A non-numeric duration, a room name already used and an unknown participant are each
    // rejected with 400.
    EXPECT_EQ(update("call_3_ann_c", {{"duration", "long"}}, ann_), 400);
    EXPECT_EQ(send(Method::post, kCalls + "history/add/",
                   {{"call_record_name", "call_3_ann_c"}, {"participants", {"bob"}}}, ann_)
                  .status,
              400);
    EXPECT_EQ(send(Method::post, kCalls + "history/add/",
                   {{"call_record_name", "call_4"}, {"participants", {"nobody"}}}, ann_)
                  .status,
              400);
    const auto id = std::to_string(history(ann_)[0]["call_id"].get<std::int64_t>());
    // Reading a record by id follows the same rule: 404 for a non-participant, and the callee's
    // own side for bob.
    EXPECT_EQ(send(Method::get, kCalls + "call/" + id + "/", {}, cy_).status, 404);
    EXPECT_EQ(send(Method::get, kCalls + "call/" + id + "/", {}, bob_).body["is_incoming"], true);
}

TEST_F(Calls, RemovingAndClearingTouchOnlyTheCallersOwnHistory) {
    start("call_5_ann_d");
    start("call_6_ann_e");
    // Removal deletes only ann's copy of the record; bob keeps both, even after ann clears her
    // whole history.
    const auto id = std::to_string(history(ann_)[0]["call_id"].get<std::int64_t>());
    EXPECT_EQ(send(Method::delete_, kCalls + "call/" + id + "/delete/", {}, ann_).status, 200);
    EXPECT_EQ(history(ann_).size(), 1U);
    EXPECT_EQ(history(bob_).size(), 2U);
    EXPECT_EQ(send(Method::delete_, kCalls + "history/clear/", {}, ann_).status, 200);
    EXPECT_EQ(history(ann_), Json::array());
    EXPECT_EQ(history(bob_).size(), 2U);
}

TEST_F(Calls, TheSearchMatchesTheOtherParticipantsNestedInData) {
    start("call_7_ann_f");
    const auto found = [&](const std::string& term, const std::string& token) {
        return send(Method::get, kCalls + "history/search/?search_term=" + term, {}, token).body;
    };
    // The search covers the other participants' names and ignores case, so BO finds bob's call.
    // Results sit under data, and an empty term finds nothing.
    EXPECT_EQ(found("BO", ann_)["data"].size(), 1U);
    EXPECT_EQ(found("ann", ann_)["data"].size(), 0U);  // the user's own name matches nothing
    EXPECT_EQ(found("ann", bob_)["data"].size(), 1U);
    EXPECT_EQ(found("", ann_)["data"].size(), 0U);
}

}  // namespace
}  // namespace corvexa::devserver

namespace corvexa::devserver {
namespace {

TEST_F(Calls, ACallNobodyAnsweredIsMissedForTheCalleeHoweverTheCallerEndsIt) {
    // These are two ways the caller ends an unanswered call: dropping it, or ending it with a zero
    // duration.
    struct Case {
        std::string room;
        Json end;  // what the caller sends
        bool caller_dropped;
    };
    const Case cases[] = {
        {"call_8_ann_g", {{"is_dropped", true}, {"is_ended", true}}, true},
        {"call_9_ann_h", {{"is_ended", true}, {"duration", 0}}, false},
    };
    for (const Case& one : cases) {
        start(one.room);
        EXPECT_EQ(update(one.room, one.end, ann_), 200);
        const Json ann_record = history(ann_)[0];
        EXPECT_EQ(ann_record["call_record_name"], one.room);
        EXPECT_EQ(ann_record["is_accepted"], false) << one.room;
        EXPECT_EQ(ann_record["is_dropped"], one.caller_dropped) << one.room;
        const Json bob_record = history(bob_)[0];
        EXPECT_EQ(bob_record["is_incoming"], true) << one.room;
        EXPECT_EQ(bob_record["is_accepted"], false) << one.room;
        EXPECT_EQ(bob_record["active"], 0) << one.room;
        // call_kind classifies a record from its fields. For the callee both endings give missed,
        // while the caller's kind depends on whether the caller dropped the call.
        EXPECT_EQ(calls::kind_name(calls::call_kind(bob_record)), "missed") << one.room;
        EXPECT_EQ(calls::kind_name(calls::call_kind(ann_record)),
                  one.caller_dropped ? "dropped" : "outgoing");
    }
}

TEST_F(Calls, SomeoneAddedDuringACallIsRungAndTakesPart) {
    start("call_10_ann_i");
    // Asks the server to ring cy and an unknown user into the room, sent with the given token.
    const auto push = [&](const std::string& room, const std::string& token) {
        return send(Method::post, "/api-general/push/v1/new-call/",
                    {{"external_id", {"cy", "nobody"}}, {"room_name", room}}, token)
            .status;
    };
    EXPECT_EQ(push("call_10_ann_i", cy_), 200);  // not in the call: rings nobody
    EXPECT_EQ(send(Method::get, kCalls + "call-incomings/", {}, cy_).body, Json::array());
    // Sent by a participant, the push adds cy, who is then rung with ann shown as caller and may
    // accept like any participant; the unknown user does not make the request fail.
    EXPECT_EQ(push("call_10_ann_i", ann_), 200);
    const Json ringing = send(Method::get, kCalls + "call-incomings/", {}, cy_).body;
    ASSERT_EQ(ringing.size(), 1U);
    EXPECT_EQ(ringing[0]["participants_users_data"][0]["username"], "ann");
    EXPECT_EQ(update("call_10_ann_i", {{"is_accepted", true}}, cy_), 200);
    EXPECT_EQ(history(cy_)[0]["is_accepted"], true);
}

TEST_F(Calls, TheDemoUserHasACallOfEachType) {
    // Seeds the demo data into this test's database and file store, then checks that the demo
    // account's history gives one record of each kind in this order.
    seed_demo(state_.db, state_.files, unix_now());
    const std::string demo = sign_in(std::string(kDemoAccount.username));
    std::vector<std::string> kinds;
    for (const Json& record : history(demo)) {
        kinds.emplace_back(calls::kind_name(calls::call_kind(record)));
    }
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"active", "dropped", "missed", "incoming", "outgoing"}));
}

class MeetingStandIn : public PipelineTest {
  protected:
    // Calls serve_request on the fixture's router and state directly, with no authorization and
    // from_loopback false, so these routes must answer an unauthenticated request marked as not
    // from loopback.
    HttpResponse get(const std::string& path) {
        const HttpRequest request{.method = Method::get,
                                  .method_text = "GET",
                                  .path = path,
                                  .query = {},
                                  .authorization = {},
                                  .content_type = {},
                                  .body = {},
                                  .from_loopback = false};
        return serve_request(router_, state_, request);
    }
};

TEST_F(MeetingStandIn, TheApiScriptAndTheMeetingPageAreServedWithoutSignIn) {
    const HttpResponse script = get("/external_api.js");
    EXPECT_EQ(script.status, 200);
    EXPECT_EQ(script.content_type, "text/javascript; charset=utf-8");
    // The script must define the external API object and its events and commands, and refer to the
    // /meet/ path.
    for (const char* part : {"window.JitsiMeetExternalAPI", "videoConferenceJoined", "readyToClose",
                             "executeCommand", "removeEventListener", "dispose", "'/meet/'"}) {
        EXPECT_NE(script.body.find(part), std::string::npos) << part;
    }

    const HttpResponse page = get("/meet/call_1765000000000_ann_x1y2");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
    // The room name fills the page heading, and no {{room}} placeholder is left unfilled.
    EXPECT_NE(page.body.find(">call_1765000000000_ann_x1y2</h1>"), std::string::npos);
    EXPECT_NE(page.body.find(">Join</button>"), std::string::npos);
    EXPECT_NE(page.body.find(">Hang up</button>"), std::string::npos);
    EXPECT_EQ(page.body.find("{{room}}"), std::string::npos);
}

TEST_F(MeetingStandIn, ARoomNameThatIsNoRoomNameIsNotFound) {
    // Percent-encoded markup, a space and a quote are not valid room characters, and 201
    // characters is one too many: 200 is served, while 201 is not found, as is an empty name.
    const std::vector<std::string> rooms = {"%3Cscript%3Ealert(1)%3C%2Fscript%3E", "a%20b", "a%22b",
                                            std::string(201, 'a')};
    for (const std::string& room : rooms) {
        EXPECT_EQ(get("/meet/" + room).status, 404) << room;
    }
    EXPECT_EQ(get("/meet/").status, 404);
    EXPECT_EQ(get("/meet/" + std::string(200, 'a')).status, 200);
}

}  // namespace
}  // namespace corvexa::devserver
