// Sending through the outbox against a scripted service: the order of pending messages across a
// restart, no second copy after a send the service took without answering, and nothing plain
// into a secure chat this device has no key for.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "api_fixture.h"
#include "messages/messages_service.h"
#include "store/keys/chats.h"

namespace corvexa::messages {
namespace {

using net::testing::answer;
using net::testing::ScriptedRequest;
using net::testing::ScriptedResponse;
using nlohmann::json;

// The only paths FakeService answers besides health; any other path gets 404. The chat id 5 in
// both matches the chat the fixture stores and the "5" each test sends to.
constexpr std::string_view kCreatePath = "/api-general/messages/v1/message/5/create/";
constexpr std::string_view kHistoryPath = "/api-general/messages/v1/5/all/";

// The service's side: a history that create requests append to, answered or not.
class FakeService {
  public:
    // Health checks get 200 before the lock and whatever down_ says, so only the history and
    // create paths ever fail with 500.
    ScriptedResponse operator()(const ScriptedRequest& request) {
        if (request.path() == net::testing::kHealthPath) {
            return answer(200);
        }
        const std::scoped_lock lock(mutex_);
        if (request.path() == kHistoryPath) {
            return down_ ? answer(500)
                         : answer(200, json{{"data", history_}, {"unread", 0}}.dump());
        }
        if (request.path() == kCreatePath) {
            if (down_) {
                return answer(500);
            }
            // message_id is the history length plus one, so the first create gets id 1 and the
            // second id 2. The content is copied from the request body, so tests can read the text
            // and client_id the outbox sent.
            json record = {{"message_id", static_cast<int>(history_.size()) + 1},
                           {"chat", 5},
                           {"author", "me"},
                           {"content", json::parse(request.body).at("content")},
                           {"creation_datetime", 1700000000}};
            // The record is kept before the answer is chosen. With take_without_answer_ set,
            // history and creates_ still grow while the caller sees a 500, which is the case the
            // no-second-copy test needs.
            history_.push_back(record);
            creates_.push_back(record["content"]);
            return take_without_answer_ ? answer(500) : answer(200, record.dump());
        }
        return answer(404);
    }

    void set_down(bool down) {
        const std::scoped_lock lock(mutex_);
        down_ = down;
    }
    void set_take_without_answer(bool take) {
        const std::scoped_lock lock(mutex_);
        take_without_answer_ = take;
    }
    // Returns a copy taken under the lock, so a test can read it while requests may still arrive,
    // as in the restart test that polls during delivery.
    std::vector<json> creates() {
        const std::scoped_lock lock(mutex_);
        return creates_;
    }

  private:
    std::mutex mutex_;
    bool down_ = false;
    bool take_without_answer_ = false;
    json history_ = json::array();
    std::vector<json> creates_;
};

class OutboxService : public net::testing::ApiFixture {
  protected:
    // Every request of the fixture's primary script goes to service_. The fixture signs in and
    // stores the username and a private chat 5 with is_subscribed true, the membership that the
    // refusal test varies.
    OutboxService() {
        primary_script_ = [this](const ScriptedRequest& request) { return service_(request); };
        sign_in();
        put(store::Record::Account, store::keys::account::kUsername, "me");
        put(store::Record::Chats, "stored_chats_chat_5_info", chat_);
    }

    // Each call builds a new MessagesService over the same store, pool and keys. This is how the
    // restart test stands up a second service that must find the first one's outbox.
    std::shared_ptr<MessagesService> make_service() {
        return std::make_shared<MessagesService>(
            MessagesServices{.api = api_,
                             .pool = pool_,
                             .loop = loop_.executor(),
                             .keys = keys_,
                             // Held by the fake sleeper: no round of its own during a test.
                             .retry_interval = std::chrono::milliseconds(3000)});
    }

    std::vector<OutboxEntry> outbox(MessagesService& service) { return run(service.outbox()); }

    // Reduces each recorded create to its text, or an empty string when the content has none, so
    // the order and duplicates of sends compare as a plain list.
    std::vector<std::string> created_texts() {
        std::vector<std::string> texts;
        for (const json& content : service_.creates()) {
            texts.push_back(content.value("text", std::string()));
        }
        return texts;
    }

    FakeService service_;
    json chat_ = {{"chat_id", "5"},
                  {"chat_name", "c"},
                  {"is_public", false},
                  {"additional_data", {{"is_subscribed", true}}}};
    // A single worker. keys_ is built from store_ and pool_, so it must stay declared after pool_.
    ThreadPool pool_{1};
    std::shared_ptr<chats::ChatKeys> keys_ = std::make_shared<chats::ChatKeys>(store_, pool_);
};

TEST_F(OutboxService, SentMessageLeavesTheOutboxAndCarriesAClientId) {
    const auto service = make_service();
    // The text goes in with surrounding spaces, and the create must carry it trimmed to "hello".
    // The client_id sent must equal the returned local_id, which ties the service record to the
    // outbox entry.
    const Result<api::MessageView> sent = run(service->send("5", "  hello  ", std::nullopt, {}));
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent.value().state, "sent");
    EXPECT_EQ(sent.value().message_id, 1);
    ASSERT_TRUE(sent.value().local_id.has_value());
    EXPECT_EQ(service_.creates().at(0).at("text"), "hello");
    EXPECT_EQ(service_.creates().at(0).at("client_id"), *sent.value().local_id);
    EXPECT_TRUE(outbox(*service).empty());
    // After a successful send, the stored outbox key reads as null rather than as an empty list.
    EXPECT_TRUE(read(store::Record::Chats, store::keys::chats::kOutbox).is_null());
}

TEST_F(OutboxService, RefusedBeforeAnythingIsSent) {
    const auto service = make_service();
    const struct {
        const char* name;
        json chat;
        std::string text;
        std::string error;
    } cases[] = {
        {"blank text", chat_, " \n\t ", "empty"},
        {"not a member", json{{"chat_id", "5"}, {"additional_data", {{"is_subscribed", false}}}},
         "hi", "not a member"},
        {"secure chat without a key on this device",
         json{
             {"chat_id", "5"}, {"is_secure", true}, {"additional_data", {{"is_subscribed", true}}}},
         "hi", "no chat key"},
    };
    // Each case overwrites chat 5's stored info before sending. Every refusal must happen before
    // any request, which the checks after the loop confirm through no creates and an empty outbox.
    for (const auto& c : cases) {
        put(store::Record::Chats, "stored_chats_chat_5_info", c.chat);
        const Result<api::MessageView> sent = run(service->send("5", c.text, std::nullopt, {}));
        ASSERT_TRUE(sent.is_error()) << c.name;
        EXPECT_EQ(sent.error().message, c.error) << c.name;
    }
    EXPECT_TRUE(service_.creates().empty());
    EXPECT_TRUE(outbox(*service).empty());
    // The last chat the loop stored is the secure chat without a key, so send_action must fail
    // with "no chat key" too.
    const Result<Done> action = run(service->send_action("5", "join_chat", {}));
    ASSERT_TRUE(action.is_error());
    EXPECT_EQ(action.error().message, "no chat key") << "notices are never plain either";
}

TEST_F(OutboxService, AMessageTakenWithoutAnAnswerIsNotSentTwice) {
    const auto service = make_service();
    // The service records this create but answers 500. The send reports "failed" and leaves one
    // outbox entry marked attempted.
    service_.set_take_without_answer(true);
    const Result<api::MessageView> first = run(service->send("5", "once", std::nullopt, {}));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first.value().state, "failed");
    ASSERT_EQ(outbox(*service).size(), 1U);
    EXPECT_TRUE(outbox(*service)[0].attempted);

    service_.set_take_without_answer(false);
    // Once the service answers, the retry gets message_id 1, the record from the first create, and
    // created_texts still holds a single "once".
    const Result<api::MessageView> retried = run(service->retry("5", *first.value().local_id));
    ASSERT_TRUE(retried.has_value());
    EXPECT_EQ(retried.value().state, "sent");
    EXPECT_EQ(retried.value().message_id, 1);
    EXPECT_EQ(created_texts(), std::vector<std::string>{"once"});
    EXPECT_TRUE(outbox(*service).empty());
}

TEST_F(OutboxService, PendingMessagesGoInOrderAfterARestart) {
    // With the service down, the first send ends "failed" and the second stays "sending" behind
    // it. Both entries stay in the store after this first service is dropped at the end of the
    // block.
    service_.set_down(true);
    {
        const auto service = make_service();
        const Result<api::MessageView> one = run(service->send("5", "one", std::nullopt, {}));
        const Result<api::MessageView> two = run(service->send("5", "two", std::nullopt, {}));
        ASSERT_TRUE(one.has_value());
        ASSERT_TRUE(two.has_value());
        EXPECT_EQ(one.value().state, "failed");
        EXPECT_EQ(two.value().state, "sending") << "held back behind the first";
        ASSERT_EQ(outbox(*service).size(), 2U);
    }
    service_.set_down(false);
    const auto restarted = make_service();  // a new core on the same store
    // deliver_outbox is not awaited, so the loop polls up to 500 times at 10 ms each, about 5 s,
    // for the outbox to empty. The service must then have created "one" before "two".
    restarted->deliver_outbox();
    for (int i = 0; i < 500 && !outbox(*restarted).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(outbox(*restarted).empty());
    EXPECT_EQ(created_texts(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(OutboxService, DraftsAreKeptAndRemovedWhenEmpty) {
    const auto service = make_service();
    // A draft is stored under the chat's draft key; saving text of only spaces afterwards leaves
    // that key reading as null.
    ASSERT_TRUE(run(service->save_draft("5", "half a thought")).has_value());
    EXPECT_EQ(read(store::Record::Chats, "stored_chats_chat_5_draft"), "half a thought");
    ASSERT_TRUE(run(service->save_draft("5", "  ")).has_value());
    EXPECT_TRUE(read(store::Record::Chats, "stored_chats_chat_5_draft").is_null());
}

}  // namespace
}  // namespace corvexa::messages
