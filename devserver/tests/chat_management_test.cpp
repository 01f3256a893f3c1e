// Chat management on the devserver: edits and deletion by the creator, safe mode per user,
// removing a participant (never the creator), a secure chat's key maps replaced on update, the
// statistics and gallery, and invitations whose key map becomes the invitee's on accepting.
#include <gtest/gtest.h>

#include <string>

#include "devserver/tests/pipeline_test.h"

namespace corvexa::devserver {
namespace {

const std::string kChat = "/api-general/chats/v1/chat/";
const std::string kInvites = "/api-general/invites/v1/chat/";

Json key_map(const std::string& wrapped) {
    return {{"fingerprint-1", wrapped}};
}

class ChatManagement : public PipelineTest {
  protected:
    ChatManagement() : ann_(sign_in("ann")), bob_(sign_in("bob")), cy_(sign_in("cy")) {}

    std::string create(bool secure) {
        Json body = {
            {"chat_name", "Climbing"}, {"participants", {"bob", "cy"}}, {"is_public", false}};
        if (secure) {
            body["is_secure"] = true;
            body["participants_keys"] = {
                {"ann", key_map("a1")}, {"bob", key_map("b1")}, {"cy", key_map("c1")}};
        }
        const auto answer = send(Method::post, kChat + "create/", body, ann_);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return answer.body.value("chat_id", "");
    }

    Json chat(const std::string& id, const std::string& token) {
        return send(Method::get, kChat + id + "/", {}, token).body;
    }

    std::string ann_;
    std::string bob_;
    std::string cy_;
};

TEST_F(ChatManagement, OnlyTheCreatorEditsOrDeletesWithinTheLimits) {
    const auto id = create(false);
    struct Case {
        std::string name;
        Json body;
        std::string token;
        int status;
    };
    const std::vector<Case> cases = {
        {"not the creator", {{"chat_name", "Mine"}}, bob_, 403},
        {"name too long", {{"chat_name", std::string(51, 'x')}}, ann_, 400},
        {"description too long", {{"chat_description", std::string(301, 'x')}}, ann_, 400},
        {"keys for a chat without any", {{"participants_keys", Json::object()}}, ann_, 400},
        {"the creator", {{"chat_name", "Bouldering"}, {"chat_avatar", "a.png"}}, ann_, 200},
    };
    for (const auto& item : cases) {
        const auto answer = send(Method::patch, kChat + id + "/update/", item.body, item.token);
        EXPECT_EQ(answer.status, item.status) << item.name << " " << answer.body;
    }
    EXPECT_EQ(chat(id, bob_)["chat_name"], "Bouldering");
    EXPECT_EQ(chat(id, bob_)["chat_avatar"], "a.png");
    EXPECT_EQ(send(Method::delete_, kChat + id + "/delete/", {}, bob_).status, 403);
    EXPECT_EQ(send(Method::delete_, kChat + id + "/delete/", {}, ann_).status, 200);
    EXPECT_EQ(send(Method::get, kChat + id + "/", {}, bob_).status, 404);
}

TEST_F(ChatManagement, SafeModeIsEachUsersOwnChoice) {
    const auto id = create(false);
    EXPECT_EQ(send(Method::get, kChat + id + "/approve/", {}, bob_).status, 200);
    EXPECT_EQ(chat(id, bob_)["is_safe_mode"], true);
    EXPECT_EQ(chat(id, ann_)["is_safe_mode"], false);
    EXPECT_EQ(send(Method::get, kChat + id + "/approve/remove/", {}, bob_).status, 200);
    EXPECT_EQ(chat(id, bob_)["is_safe_mode"], false);
}

TEST_F(ChatManagement, TheCreatorRemovesOthersAndReplacesTheSecureChatsKeys) {
    const auto id = create(true);
    const auto remove = [&](const std::string& who, const std::string& token) {
        return send(Method::delete_, kChat + id + "/participant/" + who + "/delete/", {}, token)
            .status;
    };
    EXPECT_EQ(remove("cy", bob_), 403);
    EXPECT_EQ(remove("ann", ann_), 400);
    EXPECT_EQ(remove("nobody", ann_), 404);
    EXPECT_EQ(remove("cy", ann_), 200);
    EXPECT_EQ(send(Method::get, kChat + id + "/", {}, cy_).status, 404);

    // A new key map must name every remaining member; the removed one is no longer asked for.
    EXPECT_EQ(send(Method::patch, kChat + id + "/update/",
                   {{"participants_keys", {{"ann", key_map("a2")}}}}, ann_)
                  .status,
              400);
    EXPECT_EQ(chat(id, bob_)["specific_key"], key_map("b1"));
    EXPECT_EQ(send(Method::patch, kChat + id + "/update/",
                   {{"participants_keys", {{"ann", key_map("a2")}, {"bob", key_map("b2")}}}}, ann_)
                  .status,
              200);
    EXPECT_EQ(chat(id, bob_)["specific_key"], key_map("b2"));
    EXPECT_EQ(chat(id, ann_)["specific_key"], key_map("a2"));
}

TEST_F(ChatManagement, StatisticsAndTheGalleryCountWhatTheChatHolds) {
    const auto id = create(false);
    const Json content = {
        {"text", "look"},
        {"media",
         {{{"type", "image"}, {"url", "https://files/a.webp"}},
          {{"type", "video"}, {"url", "https://files/b.mp4"}, {"poster", "p.webp"}},
          {{"type", "image"}, {"status", "uploading"}}}}};
    ASSERT_EQ(send(Method::post, "/api-general/messages/v1/message/" + id + "/create/",
                   {{"content", content}}, bob_)
                  .status,
              201);
    const Json statistics = send(Method::get, kChat + id + "/statistics/", {}, ann_).body;
    EXPECT_EQ(statistics["chat_messages"], 1);
    EXPECT_EQ(statistics["participants"], 3);
    EXPECT_EQ(statistics["chat_polls"], 0);
    EXPECT_EQ(statistics["is_public"], false);

    const auto gallery = [&](const std::string& type) {
        return send(Method::get, kChat + id + "/gallery/" + type + "/list/", {}, ann_);
    };
    const Json images = gallery("image").body;
    ASSERT_EQ(images.size(), 1U) << images;  // an item still uploading has no link yet
    EXPECT_EQ(images[0]["file"], "https://files/a.webp");
    EXPECT_EQ(gallery("video").body[0]["poster"], "p.webp");
    EXPECT_EQ(gallery("audio").body, Json::array());
    EXPECT_EQ(gallery("sticker").status, 404);
}

TEST_F(ChatManagement, AnInvitationToASecureChatCarriesTheInviteesKeyMap) {
    const auto id = create(true);
    const std::string dan = sign_in("dan");
    const std::string eve = sign_in("eve");
    EXPECT_EQ(send(Method::post, kInvites + id + "/send/batch/", {{"participants", {"dan"}}}, ann_)
                  .status,
              400);
    EXPECT_EQ(send(Method::post, kInvites + id + "/send/batch/",
                   {{"participants", {"dan", "eve", "bob"}},
                    {"participants_keys", {{"dan", key_map("d1")}, {"eve", key_map("e1")}}}},
                   ann_)
                  .status,
              201);
    const Json sent = send(Method::get, kInvites + id + "/sent/", {}, ann_).body;
    ASSERT_EQ(sent.size(), 2U) << sent;  // bob is a member already
    EXPECT_EQ(sent[0]["user"], "dan");
    const auto dan_invite = std::to_string(sent[0]["invite_id"].get<std::int64_t>());
    const auto eve_invite = std::to_string(sent[1]["invite_id"].get<std::int64_t>());

    EXPECT_EQ(send(Method::get, kInvites + dan_invite + "/accept/", {}, eve).status, 404);
    EXPECT_EQ(send(Method::delete_, kInvites + eve_invite + "/cancel/" + id + "/", {}, bob_).status,
              403);
    const auto accepted = send(Method::get, kInvites + dan_invite + "/accept/", {}, dan);
    EXPECT_EQ(accepted.status, 200);
    EXPECT_EQ(accepted.body["chat_id"], id);
    EXPECT_EQ(chat(id, dan)["specific_key"], key_map("d1"));
    EXPECT_EQ(send(Method::delete_, kInvites + eve_invite + "/cancel/" + id + "/", {}, ann_).status,
              200);
    EXPECT_EQ(send(Method::get, kInvites + eve_invite + "/reject/", {}, eve).status, 404);
    EXPECT_EQ(send(Method::get, kInvites + id + "/sent/", {}, ann_).body, Json::array());
}

}  // namespace
}  // namespace corvexa::devserver
