// The message actions of two clients on the real devserver (in-process): an edit and its
// history in a secure chat (nothing readable on the service), deleting, reactions, tags,
// forwarding out of a secure chat, and the search.
#include <gtest/gtest.h>

#include <mutex>

#include "chats/chats_service.h"
#include "devserver/testing/local_devserver.h"
#include "keys/key_pair.h"
#include "keys/key_services.h"
#include "message_actions/message_actions_service.h"
#include "messages/messages_service.h"
#include "net_test_support.h"
#include "store/keys/account.h"
#include "store/store.h"

namespace corvexa::message_actions {
namespace {

using net::testing::run_on_loop;
using nlohmann::json;
namespace account = store::keys::account;

// One signed-in user on the devserver, with its own store and services. Members are built in
// declaration order, so `api` can use store, sleeper, mutex and published, and `keys`,
// `conversations`, `chats` and `actions` can use `api`. The publish_update lambda captures `this`,
// so a Client must stay where it was built.
struct Client {
    Client(EventLoop& loop, net::HttpClient& http, corvexa::testing::LocalDevserver& server,
           ThreadPool& pool, const std::string& name)
        : username(name),
          api{.store = store,
              .http = http,
              .settings = server.api_settings(),
              .sleep = sleeper.sleeper(),
              .publish_update =
                  [this](const json& update) {
                      // Updates may be published from another thread than the test's, hence the
                      // lock.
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
          actions{.api = api, .keys = keys, .share_site = "http://share.site/", .save_file = {}} {
        // The devserver makes the account. Its tokens and name go into the store, where the API
        // context reads them for later requests.
        const json tokens = server.make_account(name);
        store.run_blocking([&](store::SyncStore& sync) {
            sync.set(store::Record::Account, account::kAccessToken, tokens["access"]);
            sync.set(store::Record::Account, account::kRefreshToken, tokens["refresh"]);
            sync.set(store::Record::Account, account::kUsername, name);
        });
    }

    // The last messages.changed view published for a message.
    json last_view(std::int64_t message_id) {
        // The same lock as the publisher, since updates may still arrive.
        const std::scoped_lock lock(mutex);
        json found;
        for (const json& update : published) {
            // Later updates overwrite earlier ones, so the newest view wins; an empty JSON means
            // none was published.
            if (update.value("type", "") == "messages.changed" &&
                update["message"].value("messageId", 0) == message_id) {
                found = update["message"];
            }
        }
        return found;
    }

    std::string username;
    net::testing::TempDir dir;
    store::Store store{dir.path()};
    net::testing::FakeSleeper sleeper;
    std::mutex mutex;
    std::vector<json> published;
    net::ApiContext api;
    std::shared_ptr<chats::ChatKeys> keys;
    std::shared_ptr<messages::MessagesService> conversations;
    chats::ChatsServices chats;
    MessageActionsServices actions;
};

class MessageActionsOnDevserver : public ::testing::Test {
  protected:
    // Runs before the members are destroyed, so the loop stops while the clients, pool, server and
    // HTTP client still exist.
    ~MessageActionsOnDevserver() override { loop_.stop(); }

    template <class T>
    T run(Task<T> task) {
        return run_on_loop(loop_, std::move(task));
    }

    // Every secure-chat test calls this first to give both users a key pair; the plain-chat test
    // does without.
    void make_key_pairs() {
        for (Client* client : {&ann_, &ben_}) {
            keys::KeyServices services{
                .api = client->api, .pool = pool_, .user_agent = {}, .save_file = {}};
            ASSERT_TRUE(run(keys::create_store_and_save_key_pair(services, {})).has_value());
        }
    }

    // Ann creates the chat with Ben as participant. A failed creation is recorded and returns an
    // empty id, so the test goes on and reports further failures.
    std::string chat(const std::string& name, bool secure, bool is_public = false) {
        const auto created = run(
            chats::create_chat(ann_.chats,
                               contract::chats::ChatsCreate::Params{.name = name,
                                                                    .description = "Plans",
                                                                    .participants = {ben_.username},
                                                                    .is_public = is_public,
                                                                    .is_secure = secure},
                               {}));
        EXPECT_TRUE(created.has_value());
        return created.has_value() ? created.value().chat_id : std::string();
    }

    // Returns 0 when sending fails, after recording the failure.
    std::int64_t say(Client& who, const std::string& chat_id, const std::string& text) {
        const auto sent = run(who.conversations->send(chat_id, text, std::nullopt, {}));
        EXPECT_TRUE(sent.has_value());
        return sent.has_value() ? sent.value().message_id : 0;
    }

    // The rows as the devserver stores them, used to check that no plain text reached the service.
    json stored_rows(const std::string& chat_id) {
        return server_.dev(net::HttpMethod::Get, "/dev/chats/" + chat_id + "/messages");
    }

    EventLoop loop_;
    net::HttpClient http_{loop_.executor()};
    corvexa::testing::LocalDevserver server_{loop_, http_};
    ThreadPool pool_{2};
    Client ann_{loop_, http_, server_, pool_, "act_ann"};
    Client ben_{loop_, http_, server_, pool_, "act_ben"};
};

// Ann writes in a secure chat and edits it. Ben reads the history, which the service holds only in
// encrypted form.
TEST_F(MessageActionsOnDevserver, AnEditInASecureChatKeepsItsHistoryEncrypted) {
    make_key_pairs();
    const std::string secret = chat("Secret", true);
    const std::int64_t id = say(ann_, secret, "The cake is in the fridge");

    // Only the author may edit; nothing is sent without a begun edit.
    EXPECT_EQ(run(start_edit(ben_.actions, secret, id, {})).error().message, "not yours");
    EXPECT_EQ(run(save_edit(ann_.actions, secret, id, "x", {})).error().message, "not editing");

    const auto started = run(start_edit(ann_.actions, secret, id, {}));
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started.value().text, "The cake is in the fridge");
    // Blanks alone count as empty. The next save's surrounding blanks are dropped, as the
    // published html shows.
    EXPECT_EQ(run(save_edit(ann_.actions, secret, id, "  ", {})).error().message, "empty");
    ASSERT_TRUE(
        run(save_edit(ann_.actions, secret, id, " The pie is in the oven ", {})).has_value());

    const json view = ann_.last_view(id);
    EXPECT_EQ(view["html"], "The pie is in the oven");
    EXPECT_EQ(view["isEdited"], true);
    // Ben, not the author, decrypts the earlier version with the chat key.
    const auto entries = run(history(ben_.actions, secret, id, {}));
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries.value().entries.size(), 1U);
    EXPECT_EQ(entries.value().entries[0].text, "The cake is in the fridge");
    EXPECT_FALSE(entries.value().entries[0].undecryptable);
    EXPECT_FALSE(entries.value().entries[0].change_label.empty());
    // The edit was saved once: a second save has nothing begun.
    EXPECT_EQ(run(save_edit(ann_.actions, secret, id, "again", {})).error().message, "not editing");

    // Neither the content nor its history is readable on the service.
    const json history_rows =
        server_.dev(net::HttpMethod::Get,
                    "/dev/chats/" + secret + "/messages/" + std::to_string(id) + "/history");
    // Both the message rows and the history rows are searched for either word as raw JSON text.
    for (const json& rows : {stored_rows(secret), history_rows}) {
        EXPECT_EQ(rows.dump().find("cake"), std::string::npos);
        EXPECT_EQ(rows.dump().find("pie"), std::string::npos);
    }
}

TEST_F(MessageActionsOnDevserver, ASecureMessageReachesAPlainChatOnlyAsAnAgreedCopy) {
    make_key_pairs();
    const std::string secret = chat("Secret", true);
    const std::string plain = chat("Plain", false);
    const std::string other_secret = chat("Other secret", true);
    const std::int64_t id = say(ann_, secret, "launch codes");

    // Without consent the forward fails and nothing readable reaches the plain chat.
    EXPECT_EQ(run(forward(ann_.actions, secret, id, plain, false, {})).error().message,
              "not encrypted there");
    EXPECT_EQ(stored_rows(plain).dump().find("launch"), std::string::npos);

    // Into another secure chat it stays encrypted.
    ASSERT_TRUE(run(forward(ann_.actions, secret, id, other_secret, false, {})).has_value());
    EXPECT_EQ(stored_rows(other_secret).dump().find("launch"), std::string::npos);

    // With consent the copy lands as plain text. The stored content is a JSON string, parsed again
    // to reach forward.chat.
    ASSERT_TRUE(run(forward(ann_.actions, secret, id, plain, true, {})).has_value());
    const json rows = stored_rows(plain);
    ASSERT_FALSE(rows.empty());
    const json forwarded =
        json::parse(rows.back()["content"].get<std::string>())["forward"]["chat"];
    EXPECT_EQ(forwarded["content"]["text"], "launch codes");
    EXPECT_EQ(forwarded["chat_name"], "Secret");
}

TEST_F(MessageActionsOnDevserver, DeleteReactTagAndSearch) {
    const std::string plans = chat("Plans", false, true);
    const std::int64_t first = say(ann_, plans, "Lunch at noon");
    const std::int64_t second = say(ben_, plans, "lunch? yes");
    say(ben_, plans, "dinner");

    // Ben searches for "LUNCH" in upper case: "Lunch at noon" and "lunch? yes" match, "dinner"
    // does not.
    const auto found = [&](bool oldest_first, const std::string& filter = "all") {
        std::vector<std::int64_t> ids;
        const auto results = run(search(ben_.actions, plans, "LUNCH", oldest_first, filter, {}));
        EXPECT_TRUE(results.has_value());
        for (const auto& result : results.value().results) {
            ids.push_back(result.message_id);
        }
        return ids;
    };
    EXPECT_EQ(found(true), (std::vector<std::int64_t>{first, second}));
    EXPECT_EQ(found(false), (std::vector<std::int64_t>{second, first}));
    // Neither lunch message holds an address, so "links" keeps nothing.
    EXPECT_EQ(found(true, "links"), std::vector<std::int64_t>{});

    const auto catalogue = run(reaction_catalogue(ben_.actions, {}));
    ASSERT_TRUE(catalogue.has_value());
    ASSERT_FALSE(catalogue.value().reactions.empty());
    const auto reacted = run(
        react(ben_.actions, plans, first, catalogue.value().reactions[0].reaction_id, false, {}));
    ASSERT_TRUE(reacted.has_value());
    EXPECT_EQ(reacted.value().reactions[0]["is_my"], true);
    // Taking off Ben's own reaction leaves the message with none.
    EXPECT_EQ(run(react(ben_.actions, plans, first, 0, true, {})).value().reactions, json::array());

    // Ben's "#Big Plans/2" is stored as "big plans/2". Ann adding the same sent form gets
    // "exists", so the tag is shared by both users.
    EXPECT_EQ(run(add_tag(ben_.actions, first, "#Big Plans/2", {})).value().outcome, "added");
    EXPECT_EQ(run(add_tag(ann_.actions, first, "big plans/2", {})).value().outcome, "exists");
    EXPECT_EQ(run(tags(ann_.actions, first, {})).value().tags,
              std::vector<std::string>{"big plans/2"});
    ASSERT_TRUE(run(remove_tag(ann_.actions, first, "big plans/2", {})).has_value());
    EXPECT_TRUE(run(tags(ann_.actions, first, {})).value().tags.empty());

    const auto menu_of = [&](Client& who, std::int64_t id) {
        const auto shown = run(menu(who.actions, plans, id, false, {}));
        std::vector<std::string> entries;
        for (const auto& entry : shown.value().entries) {
            entries.push_back(entry.action);
        }
        return entries;
    };
    // Ann's own text in a public chat, not yet bookmarked.
    EXPECT_EQ(menu_of(ann_, first),
              (std::vector<std::string>{"forward", "reactions", "copy", "cancel", "quote", "share",
                                        "tags", "addBookmark", "edit", "delete"}));
    ASSERT_TRUE(run(bookmark(ann_.actions, plans, first, true, {})).value().is_bookmarked);
    // Index 7 is where "addBookmark" stood, now replaced by its removal.
    EXPECT_EQ(menu_of(ann_, first)[7], "removeBookmark");

    EXPECT_EQ(run(share_link(ann_.actions, plans, first, {})).value().url,
              "http://share.site/chat/" + plans + "/message/" + std::to_string(first));

    // Deleting twice fails, as does Ann deleting Ben's message. The search then finds only Ben's.
    ASSERT_TRUE(run(delete_message(ann_.actions, plans, first, {})).has_value());
    EXPECT_EQ(ann_.last_view(first)["kind"], "deleted");
    EXPECT_TRUE(run(delete_message(ann_.actions, plans, first, {})).is_error());
    EXPECT_TRUE(run(delete_message(ann_.actions, plans, second, {})).is_error());  // ben's
    EXPECT_EQ(found(true), std::vector<std::int64_t>{second});
}

}  // namespace
}  // namespace corvexa::message_actions
