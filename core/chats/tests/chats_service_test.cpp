// The chats service against a scripted service: stored lists shown without a request, fetched
// lists with invitation entries set aside and sorted, the leave notice only after the leave was
// accepted, and flags set only after success, in every stored list.
#include <gtest/gtest.h>

#include <mutex>

#include "api_fixture.h"
#include "chats/chats_service.h"
#include "store/keys/chats.h"

namespace corvexa::chats {
namespace {

using net::testing::answer;
using net::testing::ScriptedRequest;
using net::testing::ScriptedResponse;
using nlohmann::json;
namespace sk = store::keys::chats;

json chat(std::string id, std::int64_t time, bool is_public_chat = false) {
    json record = {{"chat_id", std::move(id)},
                   {"chat_name", "c"},
                   {"is_public", is_public_chat},
                   {"is_event", false},
                   {"additional_data", {{"is_subscribed", true}}}};
    if (time > 0) {
        record["additional_data"]["most_recent_message"] = {{"creation_datetime", time},
                                                            {"content", {{"text", "hi"}}}};
    }
    return record;
}

class ChatsService : public net::testing::ApiFixture {
  protected:
    ChatsService() {
        primary_script_ = [this](const ScriptedRequest& request) {
            if (request.path() == net::testing::kHealthPath) {
                return answer(200);
            }
            const std::scoped_lock lock(mutex_);
            paths_.push_back(request.method + " " + request.path());
            const auto found = answers_.find(request.path());
            return found == answers_.end() ? answer(404) : found->second;
        };
        sign_in();
        put(store::Record::Account, store::keys::account::kUsername, "me");
    }

    void answer_with(std::string path, int status, json body) {
        const std::scoped_lock lock(mutex_);
        answers_["/api-general" + path] = answer(status, body.dump());
    }
    std::vector<std::string> paths() {
        const std::scoped_lock lock(mutex_);
        return paths_;
    }

    ThreadPool pool_{1};
    ChatsServices services_{.api = api_,
                            .pool = pool_,
                            .keys = std::make_shared<ChatKeys>(store_, pool_),
                            .send_action = [this](std::string chat_id, std::string action,
                                                  CancellationScope) -> Task<Result<Done>> {
                                notices_.push_back(action + " " + chat_id + " after " +
                                                   std::to_string(paths().size()) + " requests");
                                co_return Done{};
                            },
                            .on_list_loaded = {},
                            .share_site = "http://share.site"};
    std::mutex mutex_;
    std::map<std::string, ScriptedResponse> answers_;
    std::vector<std::string> paths_;
    std::vector<std::string> notices_;
};

std::vector<std::string> row_ids(const api::ChatList& list, std::string_view segment) {
    std::vector<std::string> ids;
    for (const auto& shown : list.segments) {
        if (shown.segment == segment) {
            for (const auto& group : shown.groups) {
                for (const auto& row : group.rows) {
                    ids.push_back(row.chat_id);
                }
            }
        }
    }
    return ids;
}

TEST_F(ChatsService, StoredListsAreShownWithoutARequest) {
    put(store::Record::Chats, sk::kPersonal, json::array({chat("2", 5), chat("3", 0)}));
    for (const auto key : {sk::kPublic, sk::kEvents, sk::kFavorites}) {
        put(store::Record::Chats, key, json::array());
    }
    put(store::Record::Account, store::keys::account::kCounters,
        {{"chats_personal", 4}, {"each_chat", {{"2", {{"messages", 7}}}}}});
    const Result<api::ChatList> list = run(list_chats(services_, false, false, {}));
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(paths().empty());
    ASSERT_EQ(list.value().segments.size(), 1U);
    EXPECT_EQ(list.value().segments[0].count, 4);
    EXPECT_EQ(list.value().segments[0].groups[0].rows[0].badge, 7);
    EXPECT_EQ(list.value().initial_segment, "personal");
}

TEST_F(ChatsService, FetchedListsAreSortedWithoutInvitationsAndStored) {
    answer_with("/chats/v1/private/", 200,
                json::array({chat("1", 0), chat("0", 99), chat("2", 10), chat("3", 20)}));
    answer_with("/chats/v1/public/", 200, json::array({chat("9", 50, true), chat("8", 5, true)}));
    answer_with("/chats/v1/events/", 200, json::array());
    answer_with("/chats/v1/favorites/", 200, json::array());
    const Result<api::ChatList> list = run(list_chats(services_, true, false, {}));
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(row_ids(list.value(), "personal"), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(row_ids(list.value(), "public"), (std::vector<std::string>{"9", "8"}));
    EXPECT_EQ(read(store::Record::Chats, sk::kPersonal).size(), 3U);
}

TEST_F(ChatsService, TheLeaveNoticeFollowsOnlyAnAcceptedLeave) {
    put(store::Record::Chats, "stored_chats_chat_4_info", chat("4", 0));
    put(store::Record::Chats, sk::kPersonal, json::array({chat("4", 0), chat("5", 0)}));
    answer_with("/chats/v1/chat/4/leave/", 500, json::object());
    EXPECT_TRUE(run(leave_chat(services_, "4", {})).is_error());
    EXPECT_TRUE(notices_.empty());
    EXPECT_EQ(read(store::Record::Chats, sk::kPersonal).size(), 2U) << "nothing changed";

    json left = chat("4", 0);
    left["additional_data"]["is_subscribed"] = false;
    answer_with("/chats/v1/chat/4/leave/", 200, left);
    const Result<api::ChatsLeave::Result> outcome = run(leave_chat(services_, "4", {}));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome.value().back_to_list);
    EXPECT_FALSE(outcome.value().chat.is_member);
    EXPECT_EQ(notices_, std::vector<std::string>{"left_chat 4 after 2 requests"});
    EXPECT_EQ(read(store::Record::Chats, sk::kPersonal).size(), 1U);
}

TEST_F(ChatsService, FlagsChangeOnlyAfterSuccessInEveryStoredList) {
    put(store::Record::Chats, "stored_chats_chat_4_info", chat("4", 0));
    put(store::Record::Chats, sk::kPersonal, json::array({chat("4", 0)}));
    put(store::Record::Chats, sk::kFavorites, json::array());
    put(store::Record::Chats, sk::kFavoritesPersonal, json::array());
    answer_with("/chats/v1/chat/4/mute/", 500, json::object());
    EXPECT_TRUE(run(set_muted(services_, "4", true, {})).is_error());
    EXPECT_FALSE(
        read(store::Record::Chats, sk::kPersonal)[0]["additional_data"].contains("is_muted"));

    answer_with("/chats/v1/chat/4/mute/", 200, json::object());
    answer_with("/chats/v1/chat/4/add-to-favorites/", 200, json::object());
    ASSERT_TRUE(run(set_muted(services_, "4", true, {})).value().is_muted);
    ASSERT_TRUE(run(set_favorite(services_, "4", true, {})).value().is_favorite);
    const json personal = read(store::Record::Chats, sk::kPersonal);
    EXPECT_EQ(personal[0]["additional_data"]["is_muted"], true);
    EXPECT_EQ(personal[0]["additional_data"]["is_favorite"], true);
    EXPECT_EQ(read(store::Record::Chats, sk::kFavoritesPersonal).size(), 1U);
    EXPECT_EQ(read(store::Record::Chats, "stored_chats_chat_4_info")["additional_data"]["is_muted"],
              true);
}

}  // namespace
}  // namespace corvexa::chats
