// The actions on one message on the devserver: editing and its history, deleting, reactions
// with the catalogue, tags, bookmarks and the search in a chat, who may do each, and the frames
// that carry every change to the members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devserver/tests/pipeline_test.h"

namespace corvexa::devserver {
namespace {

// Tests the devserver's per-message routes through the pipeline fixture. Each test starts with
// ann, bob and cy signed in, a private chat Plans that ann made with bob as a participant, and
// ann's message hello in it; cy stays outside the chat and plays the stranger. post, at and one
// build requests on that chat and message. Tests that check a broadcast open a member's messages
// socket before the change, then read the newest frame.
class MessageActions : public PipelineTest {
  protected:
    // Members are initialised in declaration order, ann_, bob_ and cy_ first, so all the tokens
    // exist before the constructor body creates the chat.
    MessageActions() : ann_(sign_in("ann")), bob_(sign_in("bob")), cy_(sign_in("cy")) {
        const auto chat =
            send(Method::post, "/api-general/chats/v1/chat/create/",
                 {{"chat_name", "Plans"}, {"participants", {"bob"}}, {"is_public", false}}, ann_);
        EXPECT_EQ(chat.status, 201) << chat.body;
        // If chat_id is missing, chat_ falls back to an empty string.
        chat_ = chat.body.value("chat_id", "");
        // This message is the default target of at and one.
        message_ = post("hello", ann_);
    }

    // The helper creates a text message as the given token's owner and returns its id as a string,
    // which is 0 when the answer has no message_id.
    std::string post(const std::string& text, const std::string& token) {
        const auto answer = send(Method::post, kMessages + "message/" + chat_ + "/create/",
                                 {{"content", {{"text", text}}}}, token);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return std::to_string(answer.body.value("message_id", 0));
    }
    // The path is kMessages, chat, /message/, id and then rest. An empty message argument picks
    // the fixture's message, so at("history/", "999") points at an id that is not in this chat.
    std::string at(const std::string& rest, const std::string& message = {}) const {
        return kMessages + chat_ + "/message/" + (message.empty() ? message_ : message) + "/" +
               rest;
    }
    // The helper reads the fixture's message as the token's owner sees it, for per-viewer fields
    // such as is_my and is_bookmarked.
    Json one(const std::string& token) {
        return send(Method::get, kMessages + chat_ + "/message/" + message_ + "/", nullptr, token)
            .body;
    }

    std::string ann_;
    std::string bob_;
    std::string cy_;
    std::string chat_;
    std::string message_;
};

TEST_F(MessageActions, AnEditReachesTheMembersAndTheHistoryKeepsThePreviousContent) {
    // Bob's socket is opened before the edit so that the update frame reaches it.
    auto bob_socket = connect("messages", {{"token", bob_}});
    const Json before = {{"text", "hello"}};
    const auto updated =
        send(Method::patch, at("update/"), {{"content", {{"text", "hello again"}}}}, ann_);
    ASSERT_EQ(updated.status, 200) << updated.body;
    EXPECT_EQ(updated.body["content"]["text"], "hello again");
    EXPECT_EQ(updated.body["is_edited"], true);
    // back() takes the newest frame, which is the one the edit sent.
    const auto frame = json_frames(*bob_socket.connection).back();
    EXPECT_EQ(frame["content"]["text"], "hello again");
    EXPECT_EQ(frame["is_edited"], true);

    // The author records the previous content with a separate call. Bob then reads exactly one
    // entry, so the update alone added none.
    ASSERT_EQ(send(Method::post, at("history/add/"), {{"previous_content", before}}, ann_).status,
              201);
    const auto history = send(Method::get, at("history/"), nullptr, bob_);
    ASSERT_EQ(history.status, 200);
    ASSERT_EQ(history.body.size(), 1U);
    EXPECT_EQ(history.body[0]["previous_content"], before);
    // change_datetime comes as an integer.
    EXPECT_TRUE(history.body[0]["change_datetime"].is_number_integer());
}

TEST_F(MessageActions, OnlyTheAuthorChangesAMessageAndOnlyMembersReach) {
    // Each case holds a label for the failure message, the request, the caller's token and the
    // status it must get.
    const struct {
        const char* what;
        Method method;
        std::string path;
        Json body;
        std::string token;
        int status;
    } cases[] = {
        {"someone else edits",
         Method::patch,
         at("update/"),
         {{"content", {{"text", "x"}}}},
         bob_,
         403},
        {"an edit without content", Method::patch, at("update/"), Json::object(), ann_, 400},
        {"an edit with a text content",
         Method::patch,
         at("update/"),
         {{"content", "x"}},
         ann_,
         400},
        {"someone else deletes", Method::delete_, at("delete/"), nullptr, bob_, 403},
        {"someone else records history",
         Method::post,
         at("history/add/"),
         {{"previous_content", {{"text", "x"}}}},
         bob_,
         403},
        {"a stranger reads the history", Method::get, at("history/"), nullptr, cy_, 404},
        {"a stranger reacts", Method::post, at("reaction/add/"), {{"reaction", 1}}, cy_, 404},
        {"a reaction not in the catalogue",
         Method::post,
         at("reaction/add/"),
         {{"reaction", 99}},
         bob_,
         400},
        {"a message of another chat", Method::get, at("history/", "999"), nullptr, ann_, 404},
    };
    // A member who is not the author gets 403. A stranger, or a message outside the chat, gets 404
    // as if it did not exist. Bad content or a reaction missing from the catalogue gets 400.
    for (const auto& test : cases) {
        EXPECT_EQ(send(test.method, test.path, test.body, test.token).status, test.status)
            << test.what;
    }
}

TEST_F(MessageActions, ADeletedMessageIsEmptiedForEveryoneAndCannotBeDeletedAgain) {
    auto bob_socket = connect("messages", {{"token", bob_}});
    // The delete answers 200 and sends bob a frame that marks the message deleted with empty
    // content.
    ASSERT_EQ(send(Method::delete_, at("delete/"), nullptr, ann_).status, 200);
    const auto frame = json_frames(*bob_socket.connection).back();
    EXPECT_EQ(frame["is_deleted"], true);
    EXPECT_EQ(frame["content"], Json::object());
    // Once deleted, the message answers 404 to both a second delete and an edit.
    EXPECT_EQ(send(Method::delete_, at("delete/"), nullptr, ann_).status, 404);
    EXPECT_EQ(send(Method::patch, at("update/"), {{"content", {{"text", "x"}}}}, ann_).status, 404);
}

TEST_F(MessageActions, ReactionsAreSummedWithTheCallersOwnMarked) {
    // Bob reads the catalogue, which must include reaction 10 with a non-empty name and emoji.
    const auto catalogue = send(Method::get, "/api-general/reactions/v1/get/all/", nullptr, bob_);
    ASSERT_EQ(catalogue.status, 200);
    bool has_ten = false;
    for (const Json& reaction : catalogue.body) {
        has_ten = has_ten || (reaction["reaction_id"] == 10 && reaction["reaction_name"] != "" &&
                              reaction["reaction_data"]["emoji"] != "");
    }
    EXPECT_TRUE(has_ten);

    auto ann_socket = connect("messages", {{"token", ann_}});
    // The reaction id is sent as the string "10" here and as the number 10 below, and both forms
    // are accepted.
    const auto bobs = send(Method::post, at("reaction/add/"), {{"reaction", "10"}}, bob_);
    ASSERT_EQ(bobs.status, 200) << bobs.body;
    ASSERT_EQ(bobs.body["reactions"].size(), 1U);
    EXPECT_EQ(bobs.body["reactions"][0]["count"], 1);
    EXPECT_EQ(bobs.body["reactions"][0]["is_my"], true);
    // The author hears it, as not theirs.
    const auto frame = json_frames(*ann_socket.connection).back();
    // In a frame, is_my is seen from the receiver's side, and ann did not react.
    EXPECT_EQ(frame["reactions"][0]["reaction_id"], 10);
    EXPECT_EQ(frame["reactions"][0]["is_my"], false);

    // Ann adds the same reaction, so reaction 10 now counts 2.
    send(Method::post, at("reaction/add/"), {{"reaction", 10}}, ann_);
    EXPECT_EQ(one(ann_)["reactions"][0]["count"], 2);
    // A second reaction of one person replaces their first.
    send(Method::post, at("reaction/add/"), {{"reaction", 1}}, bob_);
    // After bob switches to reaction 1, two kinds show: ann's 10 and bob's 1, each counted once.
    EXPECT_EQ(one(bob_)["reactions"].size(), 2U);

    // In this delete path the reaction segment comes before the message id. It removes only bob's
    // reaction and leaves ann's, which bob sees as not his.
    const auto removed =
        send(Method::delete_, kMessages + "message/" + chat_ + "/reaction/" + message_ + "/delete/",
             nullptr, bob_);
    ASSERT_EQ(removed.status, 200);
    ASSERT_EQ(removed.body["reactions"].size(), 1U);
    EXPECT_EQ(removed.body["reactions"][0]["is_my"], false);
}

TEST_F(MessageActions, TagsAreKeptOnceAndMayHoldAnyText) {
    // Tag routes are keyed on the message id alone, without the chat.
    const std::string tags = kMessages + "message/" + message_ + "/";
    // "my tag/x" percent-encoded as one segment.
    ASSERT_EQ(send(Method::get, tags + "tag/my%20tag%2Fx/add/", nullptr, bob_).status, 200);
    // Adding the same tag twice is a 400 with a detail message; adding is done with a GET.
    const auto again = send(Method::get, tags + "tag/my%20tag%2Fx/add/", nullptr, bob_);
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.body["detail"], "This tag has already been assigned");
    // The stored tag is the decoded text, so %20 and %2F come back as a space and a slash inside
    // one segment.
    EXPECT_EQ(send(Method::get, tags + "tags/all/", nullptr, ann_).body,
              Json::parse(R"([{"tag_name": "my tag/x"}])"));
    // cy, who is outside the chat, gets 404 for the tags.
    EXPECT_EQ(send(Method::get, tags + "tags/all/", nullptr, cy_).status, 404);
    // Ann can remove a tag that bob added, and the list is then empty.
    ASSERT_EQ(send(Method::delete_, tags + "tag/my%20tag%2Fx/remove/", nullptr, ann_).status, 200);
    EXPECT_EQ(send(Method::get, tags + "tags/all/", nullptr, ann_).body, Json::array());
}

TEST_F(MessageActions, BookmarksAreEachUsersOwn) {
    // Bookmark routes take both the chat id and the message id.
    const std::string path = "/api-general/bookmarks/v1/message/" + chat_ + "/" + message_ + "/";
    ASSERT_EQ(send(Method::post, path + "add/", nullptr, bob_).status, 200);
    EXPECT_EQ(one(bob_)["is_bookmarked"], true);
    // Bob's bookmark does not show for ann.
    EXPECT_EQ(one(ann_)["is_bookmarked"], false);
    ASSERT_EQ(send(Method::delete_, path + "remove/", nullptr, bob_).status, 200);
    EXPECT_EQ(one(bob_)["is_bookmarked"], false);
}

TEST_F(MessageActions, SearchFindsTextInEitherOrderButNeverDeletedOrEncryptedContents) {
    // Of bob's two messages, only Hello there matches hello.
    post("Hello there", bob_);
    post("nothing", bob_);
    // This content has no text field, and its encrypt_data is not searched even though it reads
    // hello.
    const auto secret = send(Method::post, kMessages + "message/" + chat_ + "/create/",
                             {{"content", {{"encrypt_data", "hello"}}}}, ann_);
    ASSERT_EQ(secret.status, 201);
    const auto gone = post("hello, deleted", ann_);
    // The deleted message would match by its text, but it must not be found.
    send(Method::delete_, at("delete/", gone), nullptr, ann_);

    const auto texts = [&](const std::string& query) {
        const auto answer =
            send(Method::get, kMessages + "chat/" + chat_ + "/search/?" + query, nullptr, bob_);
        EXPECT_EQ(answer.status, 200) << answer.body;
        std::vector<std::string> found;
        for (const Json& message : answer.body["data"]) {
            found.push_back(message["content"]["text"]);
        }
        return found;
    };
    // Matching ignores case; oldest_first=1 puts the fixture's hello before Hello there, and 0
    // reverses that order.
    EXPECT_EQ(texts("search_term=HELLO&oldest_first=1"),
              (std::vector<std::string>{"hello", "Hello there"}));
    EXPECT_EQ(texts("search_term=hello&oldest_first=0"),
              (std::vector<std::string>{"Hello there", "hello"}));
    // An empty term finds nothing.
    EXPECT_EQ(texts("search_term="), std::vector<std::string>{});
    // cy gets 404 for a chat cy is not in.
    EXPECT_EQ(
        send(Method::get, kMessages + "chat/" + chat_ + "/search/?search_term=x", nullptr, cy_)
            .status,
        404);
}

TEST_F(MessageActions, FillingInUploadedLinksIsNoEditAndListsTheMediaInTheGallery) {
    const std::string link = "http://media.test-api.localhost:8787/sfs/1/2026-12-16/u1/a.jpg";
    const Json content = {
        {"text", "hello"},
        {"media", {{{"id", "m1"}, {"type", "image"}, {"status", "upload"}, {"url", link}}}}};
    // not_update marks the patch as filling in links: the content is replaced but is_edited stays
    // false, and gallery_list names what the chat gallery lists.
    const auto filled = send(Method::patch, at("update/"),
                             {{"content", content},
                              {"not_update", true},
                              {"gallery_list", {{{"type", "image"}, {"file", link}}}}},
                             ann_);
    ASSERT_EQ(filled.status, 200) << filled.body;
    EXPECT_EQ(filled.body["is_edited"], false);
    EXPECT_EQ(filled.body["content"]["media"][0]["url"], link);

    // An encrypted content hides its links: the gallery still has what the author listed.
    const std::string hidden = "http://media.test-api.localhost:8787/sfs/1/2026-12-16/u2/b.wav";
    // The encrypted content hides its link, so the gallery learns it only from gallery_list.
    ASSERT_EQ(send(Method::patch, at("update/"),
                   {{"content", {{"encrypt_data", "00ab"}}},
                    {"not_update", true},
                    {"gallery_list", {{{"type", "audio"}, {"file", hidden}}}}},
                   ann_)
                  .status,
              200);
    // Bob, as another member, reads the audio gallery, and its one entry is the hidden link.
    const auto audio = send(
        Method::get, "/api-general/chats/v1/chat/" + chat_ + "/gallery/audio/list/", nullptr, bob_);
    ASSERT_EQ(audio.status, 200) << audio.body;
    ASSERT_EQ(audio.body.size(), 1U) << audio.body;
    EXPECT_EQ(audio.body[0]["file"], hidden);

    // Each of these gallery lists gets 400: a value that is not an array, the unknown type pdf,
    // and an empty file.
    for (const Json& list : {Json("x"), Json{{{"type", "pdf"}, {"file", link}}},
                             Json{{{"type", "image"}, {"file", ""}}}}) {
        EXPECT_EQ(send(Method::patch, at("update/"),
                       {{"content", content}, {"not_update", true}, {"gallery_list", list}}, ann_)
                      .status,
                  400)
            << list;
    }
    // Without not_update, the same route counts as an edit and sets is_edited.
    const auto edited =
        send(Method::patch, at("update/"), {{"content", {{"text", "changed"}}}}, ann_);
    EXPECT_EQ(edited.body["is_edited"], true);
}

}  // namespace
}  // namespace corvexa::devserver
