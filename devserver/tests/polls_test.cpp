// Polls on the devserver: creation, votes (single and multiple choice, withdrawn one by one),
// results with voters, options never below two, who may change a poll, the poll joined into its
// messages with each member's own votes, and the frames that follow a change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devserver/tests/pipeline_test.h"

namespace corvexa::devserver {
namespace {

// Base of every poll route.
const std::string kPolls = "/api-general/polls/v1/";

// Builds "<kPolls>poll/<id>/<rest>". For example, poll 4 and "result/" give
// "/api-general/polls/v1/poll/4/result/". `rest` must end in a slash itself, and get<std::int64_t>
// throws if poll_id is not a number.
std::string poll_path(const Json& poll_id, const std::string& rest) {
    return kPolls + "poll/" + std::to_string(poll_id.get<std::int64_t>()) + "/" + rest;
}
// Option 9 of poll 4 gives ".../poll/4/vote/9/".
std::string vote_path(const Json& poll_id, const Json& option_id) {
    return poll_path(poll_id, "vote/" + std::to_string(option_id.get<std::int64_t>()) + "/");
}

// Four accounts exist. Ann owns a private chat with bob and cy, and dan stays outside it to
// exercise the member checks.
class Polls : public PipelineTest {
  protected:
    // sign_in goes through the base fixture's state_ and router_, which are built before these
    // members. The initializers run in declaration order, so chat_ is set last, in the body, with
    // ann_ already known.
    Polls() : ann_(sign_in("ann")), bob_(sign_in("bob")), cy_(sign_in("cy")), dan_(sign_in("dan")) {
        const Json body = {
            {"chat_name", "Climbing"}, {"participants", {"bob", "cy"}}, {"is_public", false}};
        // value() leaves chat_ empty if creation failed, so later requests fail on their status
        // instead of throwing here.
        chat_ = send(Method::post, "/api-general/chats/v1/chat/create/", body, ann_)
                    .body.value("chat_id", "");
    }

    // Creates a non-anonymous poll as ann, with three options by default. EXPECT rather than
    // ASSERT lets a failure carry on with a null id.
    Json create(bool multiple, std::vector<std::string> options = {"Sat", "Sun", "Mon"}) {
        const Json body = {{"options_add", options},
                           {"is_anonymous", false},
                           {"is_multiple_choices", multiple},
                           {"chat", chat_},
                           {"poll_name", "When?"}};
        const auto answer = send(Method::post, kPolls + "poll/create/", body, ann_);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return answer.body["poll_id"];
    }

    // The reply is the new message with its poll joined in, as seen by ann.
    Json post_poll_message(const Json& poll_id) {
        const Json content = {{"text", "Please take the poll:"}, {"poll", poll_id}};
        const auto answer =
            send(Method::post, "/api-general/messages/v1/message/" + chat_ + "/create/",
                 {{"content", content}}, ann_);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return answer.body;
    }

    // Reads one message as the holder of `token`, so voted_for in the joined poll is that viewer's
    // own.
    Json one_message(const Json& message_id, const std::string& token) {
        return send(Method::get,
                    "/api-general/messages/v1/" + chat_ + "/message/" +
                        std::to_string(message_id.get<std::int64_t>()) + "/",
                    {}, token)
            .body;
    }

    // Results are always read as ann, the creator.
    Json results(const Json& poll_id) {
        return send(Method::get, poll_path(poll_id, "result/"), {}, ann_).body;
    }

    std::string ann_;
    std::string bob_;
    std::string cy_;
    std::string dan_;
    std::string chat_;
};

TEST_F(Polls, CreationChecksItsFieldsAndWhoMayCreate) {
    struct Case {
        std::string name;
        Json change;
        std::string token_of;
        int status;
    };
    const std::vector<Case> cases = {
        {"a member", {}, "ann", 201},
        {"blank question", {{"poll_name", "  "}}, "ann", 400},
        {"one option", {{"options_add", Json::array({"Sat"})}}, "ann", 400},
        {"blank option", {{"options_add", {"Sat", " "}}}, "ann", 400},
        {"no such chat", {{"chat", "999"}}, "ann", 400},
        {"not a member", {}, "dan", 400},
    };
    // Each case starts from a valid body and only overrides the keys in `change`.
    for (const auto& item : cases) {
        Json body = {{"options_add", {"Sat", "Sun"}},
                     {"is_anonymous", true},
                     {"is_multiple_choices", false},
                     {"chat", chat_},
                     {"poll_name", "When?"}};
        // An empty `change` is null, not an object, so the unchanged body is sent.
        if (item.change.is_object()) {
            body.update(item.change);
        }
        // Only ann, a member, and dan, an outsider, are used as senders.
        const auto token = item.token_of == "ann" ? ann_ : dan_;
        EXPECT_EQ(send(Method::post, kPolls + "poll/create/", body, token).status, item.status)
            << item.name;
    }
}

TEST_F(Polls, TheMessageCarriesThePollWithEachViewersOwnVotes) {
    const Json poll_id = create(false);
    const Json message = post_poll_message(poll_id);
    ASSERT_EQ(message["poll"]["poll_id"], poll_id);
    // Before anyone votes, the viewer has no choices.
    EXPECT_EQ(message["poll"]["voted_for"], Json::array());
    // The options keep their creation order, so index 1 is "Sun".
    const Json sun = message["poll"]["options"][1]["option_id"];

    // Bob's first vote succeeds. In a single-choice poll, his vote for another option is refused
    // with 400.
    EXPECT_EQ(send(Method::post, vote_path(poll_id, sun), {}, bob_).status, 200);
    // Single choice: one vote per user.
    EXPECT_EQ(
        send(Method::post, vote_path(poll_id, message["poll"]["options"][0]["option_id"]), {}, bob_)
            .status,
        400);

    const Json for_bob = one_message(message["message_id"], bob_);
    EXPECT_EQ(for_bob["poll"]["voted_for"], Json::array({sun}));
    EXPECT_EQ(for_bob["poll"]["options"][1]["votes_count"], 1);
    // The percentage is a fraction, not out of 100: one vote of one gives 1.0.
    EXPECT_DOUBLE_EQ(for_bob["poll"]["options"][1]["percentage_votes"].get<double>(), 1.0);
    // Ann sees the same message with her own empty choice list, not bob's.
    EXPECT_EQ(one_message(message["message_id"], ann_)["poll"]["voted_for"], Json::array());

    const auto history =
        send(Method::get, "/api-general/messages/v1/" + chat_ + "/all/", {}, bob_).body;
    // The history's last entry is the poll message, and it too carries the reading user's votes.
    EXPECT_EQ(history["data"].back()["poll"]["voted_for"], Json::array({sun}));
}

TEST_F(Polls, MultipleChoiceVotesCountSeparatelyAndCanBeWithdrawn) {
    const Json poll_id = create(true);
    const Json message = post_poll_message(poll_id);
    const Json options = message["poll"]["options"];
    for (const auto& option : {options[0], options[2]}) {
        EXPECT_EQ(send(Method::post, vote_path(poll_id, option["option_id"]), {}, bob_).status,
                  200);
    }
    // Even with multiple choices, a second vote for the same option is refused.
    EXPECT_EQ(send(Method::post, vote_path(poll_id, options[0]["option_id"]), {}, bob_).status,
              400);
    EXPECT_EQ(send(Method::post, vote_path(poll_id, options[0]["option_id"]), {}, cy_).status, 200);

    Json shown = results(poll_id);
    // Bob voted for options 0 and 2 and cy for option 0, three votes in all. Option 0 therefore
    // holds 2 / 3 of all votes, counted per vote rather than per voter.
    EXPECT_DOUBLE_EQ(shown["options"][0]["percentage_votes"].get<double>(), 2.0 / 3.0);
    // "votes" is keyed by the option id as a string.
    const auto first = std::to_string(options[0]["option_id"].get<std::int64_t>());
    ASSERT_EQ(shown["votes"][first]["users"].size(), 2U);
    // Bob voted before cy and is listed first.
    EXPECT_EQ(shown["votes"][first]["users"][0]["username"], "bob");

    // Withdrawing one vote is the vote path plus "delete/".
    const auto withdraw = vote_path(poll_id, options[2]["option_id"]) + "delete/";
    EXPECT_EQ(send(Method::delete_, withdraw, {}, bob_).status, 200);
    // Once the vote is gone, a second withdrawal finds nothing (404). Bob's remaining choice is
    // option 0 alone.
    EXPECT_EQ(send(Method::delete_, withdraw, {}, bob_).status, 404);
    EXPECT_EQ(one_message(message["message_id"], bob_)["poll"]["voted_for"],
              Json::array({options[0]["option_id"]}));
}

TEST_F(Polls, OptionsStayAtTwoOrMoreAndOnlyTheCreatorsChangeThem) {
    const Json poll_id = create(false, {"Sat", "Sun"});
    const auto added =
        send(Method::post, poll_path(poll_id, "option/add/"), {{"option_name", "Mon"}}, ann_);
    ASSERT_EQ(added.status, 201) << added.body;
    EXPECT_EQ(added.body["option_name"], "Mon");
    // Bob is a member but not the creator, so adding is forbidden.
    EXPECT_EQ(send(Method::post, poll_path(poll_id, "option/add/"), {{"option_name", "Tue"}}, bob_)
                  .status,
              403);

    const auto remove = [&](const Json& option, const std::string& token) {
        return send(Method::delete_,
                    poll_path(poll_id,
                              "option/" + std::to_string(option.get<std::int64_t>()) + "/delete/"),
                    {}, token)
            .status;
    };
    // Read after the add, so there are three options: Sat, Sun, Mon.
    const Json options = results(poll_id)["options"];
    EXPECT_EQ(remove(options[0]["option_id"], bob_), 403);
    EXPECT_EQ(remove(options[0]["option_id"], ann_), 200);
    // Removing one left two, and removing another would drop below two.
    EXPECT_EQ(remove(options[1]["option_id"], ann_), 400);  // two are left
    EXPECT_EQ(results(poll_id)["options"].size(), 2U);
}

TEST_F(Polls, ADeletedPollLeavesItsMessageWithoutAPollAndTellsTheMembers) {
    const Json poll_id = create(false);
    const Json message = post_poll_message(poll_id);
    // A channel session signs in with its first frame carrying the token. Dan is not in the chat.
    auto bob_socket = connect("messages", {{"token", bob_}});
    auto dan_socket = connect("messages", {{"token", dan_}});

    EXPECT_EQ(
        send(Method::post, vote_path(poll_id, message["poll"]["options"][0]["option_id"]), {}, cy_)
            .status,
        200);
    // Cy's vote pushes the updated message to bob as exactly one frame. The counts are shared, but
    // voted_for is the recipient's own.
    auto frames = json_frames(*bob_socket.connection);
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(frames[0]["message_id"], message["message_id"]);
    EXPECT_EQ(frames[0]["poll"]["options"][0]["votes_count"], 1);
    EXPECT_EQ(frames[0]["poll"]["voted_for"], Json::array());  // bob's own, not cy's

    // Only the creator may delete the poll.
    EXPECT_EQ(send(Method::delete_, poll_path(poll_id, "delete/"), {}, bob_).status, 403);
    EXPECT_EQ(send(Method::delete_, poll_path(poll_id, "delete/"), {}, ann_).status, 200);
    frames = json_frames(*bob_socket.connection);
    // Deletion pushes a second frame: the message without its poll. Dan, outside the chat, got
    // nothing at any point.
    ASSERT_EQ(frames.size(), 2U);
    EXPECT_FALSE(frames[1].contains("poll"));
    EXPECT_FALSE(one_message(message["message_id"], bob_).contains("poll"));
    EXPECT_TRUE(json_frames(*dan_socket.connection).empty());
    // The deleted poll's results are gone.
    EXPECT_EQ(send(Method::get, poll_path(poll_id, "result/"), {}, ann_).status, 404);
}

TEST_F(Polls, MinePlacesTheCallersPollsOfTheChatNewestFirst) {
    const Json first = create(false);
    const Json second = create(true);
    const auto mine = send(Method::get, kPolls + "my/all/chat/" + chat_ + "/", {}, ann_);
    ASSERT_EQ(mine.status, 200);
    ASSERT_EQ(mine.body.size(), 2U);
    // The newest poll comes first.
    EXPECT_EQ(mine.body[0]["poll_id"], second);
    EXPECT_EQ(mine.body[1]["poll_id"], first);
    // Bob is a member who created no polls, so he gets an empty list. Dan, not a member, gets 404
    // for both the list and a single poll's results.
    EXPECT_TRUE(send(Method::get, kPolls + "my/all/chat/" + chat_ + "/", {}, bob_).body.empty());
    EXPECT_EQ(send(Method::get, kPolls + "my/all/chat/" + chat_ + "/", {}, dan_).status, 404);
    EXPECT_EQ(send(Method::get, poll_path(first, "result/"), {}, dan_).status, 404);
}

}  // namespace
}  // namespace corvexa::devserver
