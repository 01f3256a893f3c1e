// Polls against the in-process devserver, with clients made as the app makes them: a poll
// created with its message and voted by another member, a multiple-choice vote that fails
// part-way (withdrawn, or named when it cannot be), who may create, the secure chat's
// confirmation, the options' limits and a deleted poll.
#include <gtest/gtest.h>

#include <mutex>

#include "chats/chats_service.h"
#include "devserver/testing/local_devserver.h"
#include "keys/key_pair.h"
#include "keys/key_services.h"
#include "messages/messages_service.h"
#include "net_test_support.h"
#include "polls/polls_service.h"
#include "scripted_websocket_server.h"
#include "store/keys/account.h"
#include "store/store.h"

namespace corvexa::polls {
namespace {

using net::testing::run_on_loop;
using nlohmann::json;
namespace account = store::keys::account;

// Builds one account's full client: its own store in a temporary directory, an ApiContext whose
// publish_update records every update meant for the page, and chats, messages and polls services
// on that context. The polls service holds the conversation weakly.
struct Client {
    // Members are built in declaration order, not in the order written here, so api must stay
    // declared after store, sleeper, mutex and published, which its initializer uses.
    Client(EventLoop& loop, net::HttpClient& http, corvexa::testing::LocalDevserver& server,
           ThreadPool& pool, const std::string& name)
        : username(name),
          api{.store = store,
              .http = http,
              .settings = server.api_settings(),
              .sleep = sleeper.sleeper(),
              .publish_update =
                  [this](const json& update) {
                      // The mutex guards published, because shown and newest_poll_message read it
                      // from the test while updates may arrive from the loop.
                      const std::scoped_lock lock(mutex);
                      published.push_back(update);
                  }},
          keys(std::make_shared<chats::ChatKeys>(store, pool)),
          conversations(std::make_shared<messages::MessagesService>(messages::MessagesServices{
              .api = api, .pool = pool, .loop = loop.executor(), .keys = keys})),
          chats{.api = api,
                .pool = pool,
                .keys = keys,
                .send_action = {},
                .on_list_loaded = {},
                .share_site = "http://share.site"},
          polls{.api = api, .conversations = conversations} {
        // The devserver account's tokens and name go into the account record, so the client acts
        // as that user and stored_username finds the name.
        const json tokens = server.make_account(name);
        store.run_blocking([&](store::SyncStore& sync) {
            sync.set(store::Record::Account, account::kAccessToken, tokens["access"]);
            sync.set(store::Record::Account, account::kRefreshToken, tokens["refresh"]);
            sync.set(store::Record::Account, account::kUsername, name);
        });
    }

    // The newest view of a message the page was given.
    json shown(std::int64_t message_id) {
        const std::scoped_lock lock(mutex);
        json last;
        // The last matching update wins, so a redraw replaces an earlier view. The result is null
        // when nothing matched.
        for (const json& update : published) {
            if (update.value("type", "") == "messages.changed" &&
                update["message"].value("messageId", std::int64_t{0}) == message_id) {
                last = update["message"];
            }
        }
        return last;
    }
    // The id of the newest poll message the page was given.
    std::int64_t newest_poll_message() {
        const std::scoped_lock lock(mutex);
        std::int64_t id = 0;
        // Returns the highest messageId among published messages that carry a poll object. A
        // result of 0 means no poll message has arrived yet.
        for (const json& update : published) {
            if (update.value("type", "") == "messages.changed" &&
                update["message"]["poll"].is_object()) {
                id = std::max(id, update["message"].value("messageId", std::int64_t{0}));
            }
        }
        return id;
    }

    std::string username;
    // dir comes before store, so the path exists when the store is built from it.
    net::testing::TempDir dir;
    store::Store store{dir.path()};
    net::testing::FakeSleeper sleeper;
    std::mutex mutex;
    std::vector<json> published;
    net::ApiContext api;
    std::shared_ptr<chats::ChatKeys> keys;
    std::shared_ptr<messages::MessagesService> conversations;
    chats::ChatsServices chats;
    PollsServices polls;
};

// Three clients share one loop, HTTP client and devserver. Ann creates every chat with Bob and Cy,
// so she is its creator and it has three participants.
class PollsOnDevserver : public ::testing::Test {
  protected:
    // Stopping the loop in the destructor body happens before any member, including the clients
    // and the server, is destroyed.
    ~PollsOnDevserver() override { loop_.stop(); }

    template <class T>
    T run(Task<T> task) {
        return run_on_loop(loop_, std::move(task));
    }

    // On failure the id is empty after the recorded expectation, so later steps fail on their own
    // checks instead of reading a missing value.
    std::string group_chat(bool secure) {
        const auto created = run(chats::create_chat(
            ann_.chats,
            contract::chats::ChatsCreate::Params{.name = "Climbing",
                                                 .participants = {bob_.username, cy_.username},
                                                 .is_public = false,
                                                 .is_secure = secure},
            {}));
        EXPECT_TRUE(created.has_value());
        return created.has_value() ? created.value().chat_id : std::string();
    }

    api::PollsCreate::Params draft(const std::string& chat_id, bool multiple,
                                   std::vector<std::string> options = {"Sat", "Sun", "Mon"}) {
        return {.chat_id = chat_id,
                .question = "When?",
                .description = "",
                .anonymous = false,
                .multiple_choice = multiple,
                .options = std::move(options)};
    }

    // Bob's conversation open; Ann creates a poll; the poll message Bob is shown.
    json poll_shown_to_bob(const std::string& chat_id, bool multiple) {
        // Bob's conversation is opened under bob_page_ before the poll exists, so the new poll
        // message is published to his page.
        EXPECT_TRUE(run(bob_.conversations->open(chat_id, true, "", bob_page_)).has_value());
        const auto created = run(create_poll(ann_.polls, draft(chat_id, multiple), {}));
        EXPECT_TRUE(created.has_value()) << (created.is_error() ? created.error().message : "");
        // Waits until a poll message reaches Bob's published updates, then returns his newest view
        // of it.
        EXPECT_TRUE(net::testing::eventually([&] { return bob_.newest_poll_message() > 0; }));
        return bob_.shown(bob_.newest_poll_message());
    }

    // Registers, through the devserver's dev endpoint, an answer with this status for requests of
    // the given method to the given path.
    void fault(const std::string& method, const std::string& path, int status) {
        server_.dev(net::HttpMethod::Post, "/dev/faults",
                    {{"path", path}, {"method", method}, {"status", status}});
    }

    // Builds a vote path from the ids of the drawn poll. Withdrawal uses the same path with
    // "delete/" added, as the multiple-choice test shows.
    static std::string vote_path(const json& poll, int option) {
        return "/api-general/polls/v1/poll/" + poll["pollId"].get<std::string>() + "/vote/" +
               poll["options"][option]["optionId"].get<std::string>() + "/";
    }

    // The loop is declared first because the HTTP client, devserver, and clients below are built
    // from it.
    EventLoop loop_;
    net::HttpClient http_{loop_.executor()};
    corvexa::testing::LocalDevserver server_{loop_, http_};
    ThreadPool pool_{2};
    Client ann_{loop_, http_, server_, pool_, "poll_ann"};
    Client bob_{loop_, http_, server_, pool_, "poll_bob"};
    Client cy_{loop_, http_, server_, pool_, "poll_cy"};
    // The scope under which Bob's conversation is opened and his votes run.
    CancellationScope bob_page_;
};

// Covers a single-choice poll end to end: who may create it, one member's vote and its redraw, a
// refused second vote, the results and the menus.
TEST_F(PollsOnDevserver, APollCreatedByOneIsVotedByAnotherAndDrawnWithItsBars) {
    const std::string chat_id = group_chat(false);
    const json message = poll_shown_to_bob(chat_id, false);
    ASSERT_EQ(message["kind"], "message");
    const json poll = message["poll"];
    EXPECT_EQ(poll["question"], "When?");
    EXPECT_FALSE(poll["voted"]);
    ASSERT_EQ(poll["options"].size(), 3U);

    // Only the chat's creator of a chat of more than two may create one.
    EXPECT_EQ(run(create_poll(bob_.polls, draft(chat_id, false), {})).error().message,
              "not allowed");
    EXPECT_EQ(run(create_poll(ann_.polls, draft(chat_id, false, {"Sat", " "}), {})).error().message,
              "invalid poll");

    // Bob votes for the second option only. The counted list gives its name, and his redrawn view
    // shows it chosen with the whole share, since he is the only voter.
    const auto voted = run(vote(bob_.polls,
                                {.chat_id = chat_id,
                                 .message_id = message["messageId"],
                                 .poll_id = poll["pollId"],
                                 .option_ids = {poll["options"][1]["optionId"]}},
                                bob_page_));
    ASSERT_TRUE(voted.has_value());
    EXPECT_EQ(voted.value().outcome, "voted");
    EXPECT_EQ(voted.value().counted, std::vector<std::string>{"Sun"});
    const json after = bob_.shown(message["messageId"])["poll"];
    EXPECT_TRUE(after["voted"]);
    EXPECT_TRUE(after["options"][1]["chosen"]);
    EXPECT_DOUBLE_EQ(after["options"][1]["share"].get<double>(), 1.0);
    EXPECT_EQ(after["options"][1]["count"], 1);

    // A second vote is refused before anything is sent.
    EXPECT_EQ(run(vote(bob_.polls,
                       {.chat_id = chat_id,
                        .message_id = message["messageId"],
                        .poll_id = poll["pollId"],
                        .option_ids = {poll["options"][0]["optionId"]}},
                       bob_page_))
                  .error()
                  .message,
              "already voted");

    // The poll is not anonymous, so Ann sees Bob listed under the option he chose.
    const auto results_seen = run(results(ann_.polls, poll["pollId"], {}));
    ASSERT_TRUE(results_seen.has_value());
    ASSERT_EQ(results_seen.value().options[1].voters.size(), 1U);
    EXPECT_EQ(results_seen.value().options[1].voters[0].username, bob_.username);

    // Ann has not voted, so she gets no viewResults entry. Bob has voted but is not the creator,
    // so he gets only that entry.
    const auto menu = run(poll_menu(ann_.polls, chat_id, false, {}));
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(menu.value().entries, (std::vector<std::string>{"deletePoll", "editOptions"}));
    EXPECT_EQ(run(poll_menu(bob_.polls, chat_id, true, {})).value().entries,
              std::vector<std::string>{"viewResults"});
}

// A fault on the third option's vote stops a two-option vote after the first option has already
// been accepted.
TEST_F(PollsOnDevserver, AMultipleChoiceVoteCountsAsAWholeOrTheUserIsToldWhatCounted) {
    const std::string chat_id = group_chat(false);
    const json message = poll_shown_to_bob(chat_id, true);
    const json poll = message["poll"];
    const api::PollsVote::Params all{
        .chat_id = chat_id,
        .message_id = message["messageId"],
        .poll_id = poll["pollId"],
        .option_ids = {poll["options"][0]["optionId"], poll["options"][2]["optionId"]}};

    // The second option fails: the first is withdrawn and nothing counts.
    fault("POST", vote_path(poll, 2), 500);
    // The first option is withdrawn, the call ends in the vote's error, and Bob's view returns to
    // not voted.
    const auto failed = run(vote(bob_.polls, all, bob_page_));
    ASSERT_TRUE(failed.is_error());
    EXPECT_TRUE(net::testing::eventually(
        [&] { return bob_.shown(message["messageId"])["poll"]["voted"] == false; }));
    EXPECT_TRUE(run(results(bob_.polls, poll["pollId"], {})).value().options[0].voters.empty());

    // Again, and the withdrawal fails too: the user learns which option counted.
    fault("POST", vote_path(poll, 2), 500);
    fault("DELETE", vote_path(poll, 0) + "delete/", 500);
    // With the first option's withdrawal failing as well, the result is a value, partlyCounted
    // naming Sat, and the view shows Sat chosen.
    const auto partly = run(vote(bob_.polls, all, bob_page_));
    ASSERT_TRUE(partly.has_value());
    EXPECT_EQ(partly.value().outcome, "partlyCounted");
    EXPECT_EQ(partly.value().counted, std::vector<std::string>{"Sat"});
    EXPECT_TRUE(net::testing::eventually(
        [&] { return bob_.shown(message["messageId"])["poll"]["options"][0]["chosen"] == true; }));
}

// Covers the option limits, the list reflecting changes, and the redraw of a poll that has been
// deleted.
TEST_F(PollsOnDevserver, OptionsStayAboveOneCharacterAndTwoOrMoreAndADeletedPollShowsSo) {
    const std::string chat_id = group_chat(false);
    const json message = poll_shown_to_bob(chat_id, false);
    const json poll = message["poll"];
    const std::string poll_id = poll["pollId"];
    const std::int64_t message_id = message["messageId"];

    // " a " trims to a single character and is refused before any request is sent.
    EXPECT_EQ(
        run(add_option(ann_.polls, {.chat_id = chat_id, .poll_id = poll_id, .name = " a "}, {}))
            .error()
            .message,
        "too short");
    // Removing one option from three leaves two, so a second removal is refused as too few
    // options.
    const auto removed = run(remove_option(
        ann_.polls,
        {.chat_id = chat_id, .poll_id = poll_id, .option_id = poll["options"][0]["optionId"]}, {}));
    EXPECT_TRUE(removed.has_value());
    EXPECT_EQ(run(remove_option(ann_.polls,
                                {.chat_id = chat_id,
                                 .poll_id = poll_id,
                                 .option_id = poll["options"][1]["optionId"]},
                                {}))
                  .error()
                  .message,
              "too few options");
    // Adding Tue brings the poll back to three options, which Bob's redrawn message shows.
    const auto added =
        run(add_option(ann_.polls, {.chat_id = chat_id, .poll_id = poll_id, .name = "Tue"}, {}));
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added.value().name, "Tue");
    EXPECT_TRUE(net::testing::eventually(
        [&] { return bob_.shown(message_id)["poll"]["options"].size() == 3U; }));

    // Each change forgot the cached list, so this call without reload fetches it and sees three
    // options.
    const auto listed = run(list_polls(ann_.polls, chat_id, false, {}));
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed.value().size(), 1U);
    EXPECT_EQ(listed.value()[0].options.size(), 3U);

    // After deletion, Bob's message is redrawn as deletedPoll, and the forgotten list comes back
    // empty.
    ASSERT_TRUE(
        run(delete_poll(ann_.polls, {.chat_id = chat_id, .poll_id = poll_id}, {})).has_value());
    EXPECT_TRUE(
        net::testing::eventually([&] { return bob_.shown(message_id)["kind"] == "deletedPoll"; }));
    EXPECT_TRUE(run(list_polls(ann_.polls, chat_id, false, {})).value().empty());
}

// Each member stores a key pair before the secure chat is made.
TEST_F(PollsOnDevserver, ASecureChatsPollIsCreatedOnlyOnceTheUserAcceptsItIsNotEncrypted) {
    for (Client* client : {&ann_, &bob_, &cy_}) {
        keys::KeyServices services{
            .api = client->api, .pool = pool_, .user_agent = {}, .save_file = {}};
        ASSERT_TRUE(run(keys::create_store_and_save_key_pair(services, {})).has_value());
    }
    const std::string chat_id = group_chat(true);
    auto params = draft(chat_id, false);
    // Without confirmation the poll is refused, and a reloaded list from the service shows that
    // nothing was created.
    EXPECT_EQ(run(create_poll(ann_.polls, params, {})).error().message, "not encrypted");
    EXPECT_TRUE(run(list_polls(ann_.polls, chat_id, true, {})).value().empty());

    params.plain_confirmed = true;
    // Once confirmed, the poll is created, and Bob's conversation, opened afterwards, ends with
    // the poll message.
    ASSERT_TRUE(run(create_poll(ann_.polls, params, {})).has_value());
    const auto opened = run(bob_.conversations->open(chat_id, true, "", bob_page_));
    ASSERT_TRUE(opened.has_value());
    ASSERT_FALSE(opened.value().messages.empty());
    const auto& shown = opened.value().messages.back();
    EXPECT_EQ(shown.kind, "message");
    EXPECT_EQ(shown.poll["question"], "When?");
}

}  // namespace
}  // namespace corvexa::polls
