// The chats service against a scripted service: stored lists shown without a request, fetched
// lists with invitation entries set aside and sorted, the leave notice only after the leave was
// accepted, and flags set only after success, in every stored list.
#include <gtest/gtest.h>

#include <mutex>

#include "api_fixture.h"
#include "chats/chats_service.h"
#include "crypto/jwk.h"
#include "crypto/key_fingerprint.h"
#include "crypto/rsa_oaep.h"
#include "store/keys/chats.h"

namespace corvexa::chats {
namespace {

using net::testing::answer;
using net::testing::ScriptedRequest;
using net::testing::ScriptedResponse;
using nlohmann::json;
namespace sk = store::keys::chats;

// A chat as the chat lists give it; a time above 0 gives it a latest message sent then.
json listed_chat(std::string id, std::int64_t time, bool is_public_chat = false) {
    // The chat record carries is_subscribed true; a time of 0 or below leaves out
    // most_recent_message. For example, listed_chat("3", 0) has no latest message, and
    // listed_chat("2", 5) has one sent at 5.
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

// Each test gets a fresh fixture, so recorded requests, answers and notices never carry over
// between tests. The script and the test both read and write the recorded state, so every access
// takes mutex_.
class ChatsService : public net::testing::ApiFixture {
  protected:
    ChatsService() {
        primary_script_ = [this](const ScriptedRequest& request) {
            // Health checks are answered before anything is recorded. Request counts in the tests
            // therefore include only the service's own requests.
            if (request.path() == net::testing::kHealthPath) {
                return answer(200);
            }
            const std::scoped_lock lock(mutex_);
            paths_.push_back(request.method + " " + request.path());
            // Only the last body sent to a path is kept, so a second request to the same path
            // replaces the first one's body.
            bodies_[request.path()] = request.body;
            const auto found = answers_.find(request.path());
            // A path with no scripted answer gets 404.
            return found == answers_.end() ? answer(404) : found->second;
        };
        sign_in();
        // The account user name "me" is the name the creation tests expect to be dropped from, or
        // added to, the participants.
        put(store::Record::Account, store::keys::account::kUsername, "me");
    }

    // The "/api-general" prefix is added here, so tests give relative paths. Answering the same
    // path again replaces the earlier answer, which is how the tests switch from 500 to 200.
    void answer_with(std::string path, int status, json body) {
        const std::scoped_lock lock(mutex_);
        answers_["/api-general" + path] = answer(status, body.dump());
    }
    std::vector<std::string> paths() {
        const std::scoped_lock lock(mutex_);
        return paths_;
    }
    // Gives null when the path was never requested. The parse call does not throw on a body that
    // is not JSON.
    json body_of(const std::string& path) {
        const std::scoped_lock lock(mutex_);
        const auto found = bodies_.find("/api-general" + path);
        return found == bodies_.end() ? json() : json::parse(found->second, nullptr, false);
    }

    ThreadPool pool_{1};
    // send_action records each notice with the number of requests seen at that moment. This lets a
    // test check that a notice came after the request it depends on.
    ChatsServices services_{.api = api_,
                            .pool = pool_,
                            .keys = std::make_shared<ChatKeys>(store_, pool_),
                            .send_action = [this](std::string chat_id, std::string action,
                                                  CancellationScope) -> Task<Result<Done>> {
                                // For example, "left_chat 4 after 2 requests" means the failed
                                // leave and the accepted leave were both sent before the notice.
                                notices_.push_back(action + " " + chat_id + " after " +
                                                   std::to_string(paths().size()) + " requests");
                                co_return Done{};
                            },
                            .on_list_loaded = {},
                            .share_site = "http://share.site"};
    std::mutex mutex_;
    std::map<std::string, ScriptedResponse> answers_;
    std::vector<std::string> paths_;
    std::map<std::string, std::string> bodies_;
    std::vector<std::string> notices_;
};

// Rows of every group of the named segment are flattened in order, so the tests can compare their
// sort order directly.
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

// Four lists are stored, three of them empty, and only one segment is expected. The count 4 comes
// from chats_personal. The first row's badge 7 comes from chat "2"'s message counter, so chat "2"
// (latest message at 5) comes before chat "3", which has none.
TEST_F(ChatsService, StoredListsAreShownWithoutARequest) {
    put(store::Record::Chats, sk::kPersonal,
        json::array({listed_chat("2", 5), listed_chat("3", 0)}));
    for (const auto key : {sk::kPublic, sk::kEvents, sk::kFavorites}) {
        put(store::Record::Chats, key, json::array());
    }
    put(store::Record::Account, store::keys::account::kCounters,
        {{"chats_personal", 4}, {"each_chat", {{"2", {{"messages", 7}}}}}});
    const Result<api::ChatList> list = run(list_chats(services_, false, false, {}));
    ASSERT_TRUE(list.has_value());
    // No request at all is expected when the lists are already stored and the call is made with
    // false, false.
    EXPECT_TRUE(paths().empty());
    ASSERT_EQ(list.value().segments.size(), 1U);
    EXPECT_EQ(list.value().segments[0].count, 4);
    EXPECT_EQ(list.value().segments[0].groups[0].rows[0].badge, 7);
    EXPECT_EQ(list.value().initial_segment, "personal");
}

// Chat "0" has the latest message (99) but is expected neither among the rows nor among the three
// stored chats. The rest run newest first: "3" (20), "2" (10), then "1", which has no message.
// Public runs "9" (50), then "8" (5).
TEST_F(ChatsService, FetchedListsAreSortedWithoutInvitationsAndStored) {
    answer_with("/chats/v1/private/", 200,
                json::array({listed_chat("1", 0), listed_chat("0", 99), listed_chat("2", 10),
                             listed_chat("3", 20)}));
    answer_with("/chats/v1/public/", 200,
                json::array({listed_chat("9", 50, true), listed_chat("8", 5, true)}));
    answer_with("/chats/v1/events/", 200, json::array());
    answer_with("/chats/v1/favorites/", 200, json::array());
    const Result<api::ChatList> list = run(list_chats(services_, true, false, {}));
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(row_ids(list.value(), "personal"), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(row_ids(list.value(), "public"), (std::vector<std::string>{"9", "8"}));
    EXPECT_EQ(read(store::Record::Chats, sk::kPersonal).size(), 3U);
}

TEST_F(ChatsService, TheLeaveNoticeFollowsOnlyAnAcceptedLeave) {
    // The chat's own record is stored under its own key, next to the personal list that also holds
    // it.
    put(store::Record::Chats, "stored_chats_chat_4_info", listed_chat("4", 0));
    put(store::Record::Chats, sk::kPersonal,
        json::array({listed_chat("4", 0), listed_chat("5", 0)}));
    // A refused leave must produce an error, no notice, and both stored chats.
    answer_with("/chats/v1/chat/4/leave/", 500, json::object());
    EXPECT_TRUE(run(leave_chat(services_, "4", {})).is_error());
    EXPECT_TRUE(notices_.empty());
    EXPECT_EQ(read(store::Record::Chats, sk::kPersonal).size(), 2U) << "nothing changed";

    json left = listed_chat("4", 0);
    left["additional_data"]["is_subscribed"] = false;
    // The accepted answer reports is_subscribed false. The result must then send the user back to
    // the list, mark the chat as not joined, and drop chat "4" from the stored personal list.
    answer_with("/chats/v1/chat/4/leave/", 200, left);
    const Result<api::ChatsLeave::Result> outcome = run(leave_chat(services_, "4", {}));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome.value().back_to_list);
    EXPECT_FALSE(outcome.value().chat.is_member);
    EXPECT_EQ(notices_, std::vector<std::string>{"left_chat 4 after 2 requests"});
    EXPECT_EQ(read(store::Record::Chats, sk::kPersonal).size(), 1U);
}

TEST_F(ChatsService, FlagsChangeOnlyAfterSuccessInEveryStoredList) {
    put(store::Record::Chats, "stored_chats_chat_4_info", listed_chat("4", 0));
    put(store::Record::Chats, sk::kPersonal, json::array({listed_chat("4", 0)}));
    put(store::Record::Chats, sk::kFavorites, json::array());
    put(store::Record::Chats, sk::kFavoritesPersonal, json::array());
    // A failed mute must not write is_muted into any stored copy.
    answer_with("/chats/v1/chat/4/mute/", 500, json::object());
    EXPECT_TRUE(run(set_muted(services_, "4", true, {})).is_error());
    EXPECT_FALSE(
        read(store::Record::Chats, sk::kPersonal)[0]["additional_data"].contains("is_muted"));

    answer_with("/chats/v1/chat/4/mute/", 200, json::object());
    answer_with("/chats/v1/chat/4/add-to-favorites/", 200, json::object());
    ASSERT_TRUE(run(set_muted(services_, "4", true, {})).value().is_muted);
    ASSERT_TRUE(run(set_favorite(services_, "4", true, {})).value().is_favorite);
    // After both successes the flags are set in the personal list and in the chat's own record.
    // The chat is also appended to the personal favorites list, which was empty.
    const json personal = read(store::Record::Chats, sk::kPersonal);
    EXPECT_EQ(personal[0]["additional_data"]["is_muted"], true);
    EXPECT_EQ(personal[0]["additional_data"]["is_favorite"], true);
    EXPECT_EQ(read(store::Record::Chats, sk::kFavoritesPersonal).size(), 1U);
    EXPECT_EQ(read(store::Record::Chats, "stored_chats_chat_4_info")["additional_data"]["is_muted"],
              true);
}

TEST_F(ChatsService, CreationListsTheCreatorOnlyInASecureChat) {
    // Every case gets the same created id, "12". The cases differ only in what is sent.
    answer_with("/chats/v1/chat/create/", 201, {{"chat_id", "12"}});
    struct Case {
        std::string name;
        std::vector<std::string> picked;
        bool is_public;
        json sent;  // the participants sent; null: nothing is sent
    };
    const std::vector<Case> cases = {
        {"personal, without name", {"bob", "me", "bob"}, false, json::array({"bob"})},
        {"public", {}, true, json::array()},
        {"only the user: nothing happens", {"me"}, false, json()},
    };
    for (const auto& item : cases) {
        const std::size_t before = paths().size();
        const Result<api::ChatsCreate::Result> created = run(create_chat(
            services_,
            {.name = item.is_public ? "Walls" : "",
             .description = item.is_public ? std::optional<std::string>("Climbing") : std::nullopt,
             .participants = item.picked,
             .is_public = item.is_public,
             .is_secure = false},
            {}));
        ASSERT_TRUE(created.has_value()) << item.name;
        if (item.sent.is_null()) {
            EXPECT_EQ(paths().size(), before) << item.name;
            EXPECT_EQ(created.value().chat_id, "") << item.name;
            continue;
        }
        const json body = body_of("/chats/v1/chat/create/");
        EXPECT_EQ(body["participants"], item.sent) << item.name;
        EXPECT_FALSE(body.contains("is_secure")) << item.name;
        EXPECT_FALSE(body.contains("participants_keys")) << item.name;
        EXPECT_EQ(created.value().chat_id, "12") << item.name;
    }
    // Two notices are expected, one for each case that sent a request. rfind at position 0 checks
    // that each notice begins with "created_chat 12".
    EXPECT_EQ(notices_.size(), 2U);
    for (const auto& notice : notices_) {
        EXPECT_EQ(notice.rfind("created_chat 12", 0), 0U) << notice;
    }
    // A public chat needs a name and a description; nothing is sent without them.
    const std::size_t before = paths().size();
    // The name is given but the description is missing, so this must fail before any request.
    EXPECT_TRUE(run(create_chat(services_, {.name = "Walls", .is_public = true}, {})).is_error());
    EXPECT_EQ(paths().size(), before);
}

// Three separate 2048-bit keys are made, two for bob and one for the user, so each member's key
// map can be checked by fingerprint.
TEST_F(ChatsService, ASecureChatWrapsOneKeyForEveryKeyOfEveryMember) {
    const auto key_of = [] {
        return crypto::export_public_jwk(crypto::public_half(crypto::generate_rsa_key(2048)));
    };
    const json bob_phone = key_of();
    const json bob_laptop = key_of();
    const json mine = key_of();
    answer_with("/chats/v1/chat/create/", 201, {{"chat_id", "7"}});

    // A member without a key: nothing is created and no notice is sent.
    answer_with("/key/v1/public/list/users/", 200,
                {{"bob", json::array({bob_phone.dump()})}, {"me", json::array()}});
    const Result<api::ChatsCreate::Result> refused =
        run(create_chat(services_, {.participants = {"bob"}, .is_secure = true}, {}));
    ASSERT_TRUE(refused.is_error());
    EXPECT_EQ(refused.error().message, "a participant has no public key");
    EXPECT_EQ(refused.error().body["username"], "me");
    // Null here means the create path was never requested in this test.
    EXPECT_TRUE(body_of("/chats/v1/chat/create/").is_null());
    EXPECT_TRUE(notices_.empty());

    answer_with(
        "/key/v1/public/list/users/", 200,
        {{"bob", json::array({bob_phone.dump(), bob_laptop})}, {"me", json::array({mine.dump()})}});
    ASSERT_TRUE(
        run(create_chat(services_, {.participants = {"bob"}, .is_secure = true}, {})).has_value());
    // The user's own name is added to the key lookup and to the secure chat's participants, unlike
    // the non-secure cases above.
    EXPECT_EQ(body_of("/key/v1/public/list/users/")["users_list"], json::array({"bob", "me"}));
    const json body = body_of("/chats/v1/chat/create/");
    EXPECT_EQ(body["participants"], json::array({"bob", "me"}));
    EXPECT_EQ(body["is_secure"], true);
    const json& maps = body["participants_keys"];
    ASSERT_EQ(maps.size(), 2U);
    // participants_keys is keyed by user name, then by key fingerprint. bob's map therefore has
    // one entry per key.
    EXPECT_EQ(maps["bob"].size(), 2U);
    EXPECT_TRUE(maps["bob"].contains(*crypto::key_fingerprint(bob_laptop)));
    EXPECT_TRUE(maps["me"].contains(*crypto::key_fingerprint(mine)));
    // Three requests come before the notice: the refused attempt's key lookup, the second key
    // lookup, and the create request.
    EXPECT_EQ(notices_, std::vector<std::string>{"created_chat 7 after 3 requests"});
}

}  // namespace
}  // namespace corvexa::chats
