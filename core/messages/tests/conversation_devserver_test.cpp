// Two clients on the real devserver (in-process), each with its own store, keys and services as
// the app makes them: a direct chat written live, another chat's frames leaving the open one
// alone, read marks, and a secure chat whose stored messages hold nothing readable.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "base/asio.h"
#include "chats/chats_service.h"
#include "devserver/testing/local_devserver.h"
#include "keys/key_pair.h"
#include "keys/key_services.h"
#include "messages/messages_service.h"
#include "net_test_support.h"
#include "scripted_websocket_server.h"
#include "store/keys/account.h"
#include "store/store.h"

namespace corvexa::messages {
namespace {

using net::testing::run_on_loop;
using nlohmann::json;
namespace account = store::keys::account;

// One signed-in client: its store, API context, chat keys and the two services.
struct Client {
    // Builds the members in declaration order. The body then writes the account record and wires
    // send_action, which needs the finished MessagesService.
    Client(EventLoop& loop, net::HttpClient& http, corvexa::testing::LocalDevserver& server,
           ThreadPool& pool, const std::string& name)
        : username(name),
          api{.store = store,
              .http = http,
              .settings = server.api_settings(),
              .sleep = sleeper.sleeper(),
              .publish_update =
                  [this](const json& update) {
                      // publish_update and updates() both take the mutex, because the test thread
                      // reads `published` while the loop and the pool are running.
                      const std::scoped_lock lock(mutex);
                      published.push_back(update);
                  }},
          keys(std::make_shared<chats::ChatKeys>(store, pool)),
          conversations(std::make_shared<MessagesService>(
              MessagesServices{.api = api, .pool = pool, .loop = loop.executor(), .keys = keys})),
          chats{.api = api,
                .pool = pool,
                .keys = keys,
                .send_action = {},
                .on_list_loaded = {},
                .share_site = "http://share.site"} {
        // The devserver makes the account and returns its tokens. Storing them with the name in
        // the account record makes this a signed-in client for the services built above.
        const json tokens = server.make_account(name);
        store.run_blocking([&](store::SyncStore& sync) {
            sync.set(store::Record::Account, account::kAccessToken, tokens["access"]);
            sync.set(store::Record::Account, account::kRefreshToken, tokens["refresh"]);
            sync.set(store::Record::Account, account::kUsername, name);
        });
        // Set here rather than in the initialiser list so that it captures the built service. The
        // copied shared_ptr keeps the service alive for as long as the callback exists.
        chats.send_action = [service = conversations](std::string chat_id, std::string action,
                                                      CancellationScope scope) {
            return service->send_action(std::move(chat_id), std::move(action), std::move(scope));
        };
    }

    std::vector<json> updates(std::string_view type) {
        const std::scoped_lock lock(mutex);
        std::vector<json> found;
        for (const json& update : published) {
            // value() gives an empty string for an update without a type, so such updates never
            // match.
            if (update.value("type", "") == type) {
                found.push_back(update);
            }
        }
        return found;
    }
    // Counts only updates for the given chat whose message is sent and of kind message, which
    // leaves out pending, deleted and action rows. html is the rendered text, links included.
    std::vector<std::string> texts_shown(const std::string& chat_id) {
        std::vector<std::string> texts;
        for (const json& update : updates("messages.changed")) {
            const json& message = update["message"];
            if (update["chatId"] == chat_id && message["state"] == "sent" &&
                message["kind"] == "message") {
                texts.push_back(message["html"]);
            }
        }
        return texts;
    }

    // Declaration order is construction order: dir before store, store and sleeper before api, and
    // api and keys before the two services that take them.
    std::string username;
    net::testing::TempDir dir;
    store::Store store{dir.path()};
    net::testing::FakeSleeper sleeper;
    std::mutex mutex;
    std::vector<json> published;
    net::ApiContext api;
    std::shared_ptr<chats::ChatKeys> keys;
    std::shared_ptr<MessagesService> conversations;
    chats::ChatsServices chats;
};

class ConversationOnDevserver : public ::testing::Test {
  protected:
    // Stopping the loop here happens before any member is destroyed, so no step is left running on
    // it while the clients and the server are torn down.
    ~ConversationOnDevserver() override { loop_.stop(); }

    template <class T>
    T run(Task<T> task) {
        return run_on_loop(loop_, std::move(task));
    }

    // Returning an empty id on failure lets the caller's ASSERT stop the test after the EXPECT has
    // recorded why.
    std::string direct_chat(Client& from, Client& to) {
        const auto created = run(chats::create_direct_chat(from.chats, to.username, {}));
        EXPECT_TRUE(created.has_value());
        return created.has_value() ? created.value().chat_id : std::string();
    }

    // The loop comes first because the HTTP client, the devserver and the clients all take its
    // executor. The clients come last because they need everything else.
    EventLoop loop_;
    net::HttpClient http_{loop_.executor()};
    corvexa::testing::LocalDevserver server_{loop_, http_};
    ThreadPool pool_{2};
    Client ann_{loop_, http_, server_, pool_, "conv_ann"};
    Client ben_{loop_, http_, server_, pool_, "conv_ben"};
};

TEST_F(ConversationOnDevserver, MessagesArriveLiveOnlyInTheirOwnChatAndReadMarksFollow) {
    const std::string chat_id = direct_chat(ann_, ben_);
    ASSERT_FALSE(chat_id.empty());
    CancellationScope ben_page;
    // Ben opens the conversation first, so Ann's messages reach him as live updates rather than in
    // the opening load.
    const Result<api::Conversation> opened =
        run(ben_.conversations->open(chat_id, true, "", ben_page));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened.value().can_send, "yes");

    const Result<api::MessageView> sent =
        run(ann_.conversations->send(chat_id, "Hello https://x.org", std::nullopt, {}));
    ASSERT_TRUE(sent.has_value());
    ASSERT_EQ(sent.value().state, "sent");
    // Polls, because the message reaches Ben through the service's live path rather than as the
    // result of a call made here.
    EXPECT_TRUE(net::testing::eventually([&] { return !ben_.texts_shown(chat_id).empty(); }));
    // The expected html is the linkified text, with the same link markup that linkify_test
    // expects.
    EXPECT_EQ(ben_.texts_shown(chat_id).at(0),
              "Hello <a href=\"https://x.org\" target=\"_blank\" rel=\"noopener noreferrer\">"
              "https://x.org</a>");

    // A message into another chat of both never reaches the open conversation.
    const auto other =
        run(chats::create_chat(ann_.chats,
                               contract::chats::ChatsCreate::Params{.name = "Other",
                                                                    .participants = {ben_.username},
                                                                    .is_public = false,
                                                                    .is_secure = false},
                               {}));
    ASSERT_TRUE(other.has_value());
    ASSERT_TRUE(run(ann_.conversations->send(other.value().chat_id, "elsewhere", std::nullopt, {}))
                    .has_value());
    const Result<api::MessageView> last =
        run(ann_.conversations->send(chat_id, "here again", std::nullopt, {}));
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(net::testing::eventually([&] { return ben_.texts_shown(chat_id).size() == 2; }));
    // Every messages.changed update Ben received names this chat, so the message sent to the other
    // chat never reached the open conversation.
    for (const json& update : ben_.updates("messages.changed")) {
        EXPECT_EQ(update["chatId"], chat_id);
    }
    EXPECT_TRUE(ben_.updates("messages.chatChanged").empty());

    // Ben reads: after the quiet second his mark reaches the service, and Ann's list shows it.
    asio::post(loop_.executor(),
               [this, chat_id, first = sent.value().message_id, newest = last.value().message_id] {
                   ben_.conversations->mark_read(chat_id, first);
                   ben_.conversations->mark_read(chat_id, newest);
               });
    // Asks for Ann's chat list until this chat's row shows read. A list call that fails, or a list
    // without the row, counts as not yet.
    EXPECT_TRUE(net::testing::eventually([&] {
        const auto list = run(chats::list_chats(ann_.chats, true, false, {}));
        if (!list.has_value()) {
            return false;
        }
        for (const auto& segment : list.value().segments) {
            for (const auto& group : segment.groups) {
                for (const auto& row : group.rows) {
                    if (row.chat_id == chat_id) {
                        return row.read_mark == "read";
                    }
                }
            }
        }
        return false;
    }));
    // Cancels Ben's page scope on the loop, which ends the open conversation's work before the
    // fixture stops.
    asio::post(loop_.executor(), [ben_page]() mutable { ben_page.cancel(); });
}

TEST_F(ConversationOnDevserver, AMessageWrittenWhileTheConversationOpensIsShownOnce) {
    const std::string chat_id = direct_chat(ann_, ben_);
    ASSERT_FALSE(chat_id.empty());
    // The devserver delays the listing of this chat's messages by 1500 ms. That leaves a window in
    // which the conversation is opening but not yet loaded.
    server_.dev(net::HttpMethod::Post, "/dev/faults",
                {{"path", "/api-general/messages/v1/" + chat_id + "/all/"}, {"delay_ms", 1500}});
    CancellationScope ben_page;
    auto opening =
        net::testing::start_on_loop(loop_, ben_.conversations->open(chat_id, true, "", ben_page));
    // 700 ms puts the send inside the 1500 ms delay, so the message both appears in the delayed
    // listing and arrives live during the opening.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_TRUE(run(ann_.conversations->send(chat_id, "meanwhile", std::nullopt, {})).has_value());
    // Blocks until the opening, started before the send, completes.
    const Result<api::Conversation> opened = opening.get();
    ASSERT_TRUE(opened.has_value());
    std::vector<std::string> texts;
    for (const auto& message : opened.value().messages) {
        texts.push_back(message.html);
    }
    // The message must appear exactly once, even though it arrived both ways.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "meanwhile"), 1);
    asio::post(loop_.executor(), [ben_page]() mutable { ben_page.cancel(); });
}

TEST_F(ConversationOnDevserver, ASecureChatStoresNothingReadable) {
    // Each participant needs a stored key pair before a secure chat can be created for both of
    // them and opened.
    for (Client* client : {&ann_, &ben_}) {
        keys::KeyServices services{
            .api = client->api, .pool = pool_, .user_agent = {}, .save_file = {}};
        ASSERT_TRUE(run(keys::create_store_and_save_key_pair(services, {})).has_value());
    }
    const auto created =
        run(chats::create_chat(ann_.chats,
                               contract::chats::ChatsCreate::Params{.name = "Secret",
                                                                    .participants = {ben_.username},
                                                                    .is_public = false,
                                                                    .is_secure = true},
                               {}));
    ASSERT_TRUE(created.has_value());
    const std::string chat_id = created.value().chat_id;

    CancellationScope ben_page;
    const Result<api::Conversation> opened =
        run(ben_.conversations->open(chat_id, true, "", ben_page));
    ASSERT_TRUE(opened.has_value());
    EXPECT_TRUE(opened.value().is_secure);
    EXPECT_EQ(opened.value().can_send, "yes");

    // Ann's message should be stored encrypted, while Ben, who holds the chat key, sees the plain
    // text live.
    ASSERT_EQ(run(ann_.conversations->send(chat_id, "The cake is in the fridge", std::nullopt, {}))
                  .value()
                  .state,
              "sent");
    EXPECT_TRUE(net::testing::eventually([&] {
        const auto texts = ben_.texts_shown(chat_id);
        return std::find(texts.begin(), texts.end(), "The cake is in the fridge") != texts.end();
    }));
    // The dev endpoint returns the stored message rows, which are checked as raw JSON text.
    const json rows = server_.dev(net::HttpMethod::Get, "/dev/chats/" + chat_id + "/messages");
    ASSERT_TRUE(rows.is_array());
    ASSERT_FALSE(rows.empty());
    for (const json& row : rows) {
        // No row may contain the plain words, and every row must contain an encrypted content.
        EXPECT_EQ(row.dump().find("cake"), std::string::npos);
        EXPECT_NE(row.dump().find("encrypt_data"), std::string::npos);
    }

    // The list shows the decrypted preview on a device that holds the key.
    const auto list = run(chats::list_chats(ben_.chats, true, false, {}));
    ASSERT_TRUE(list.has_value());
    bool previewed = false;
    for (const auto& segment : list.value().segments) {
        for (const auto& group : segment.groups) {
            for (const auto& row : group.rows) {
                previewed = previewed || (row.chat_id == chat_id && row.preview.kind == "text" &&
                                          row.preview.html == "The cake is in the fridge");
            }
        }
    }
    EXPECT_TRUE(previewed);
    asio::post(loop_.executor(), [ben_page]() mutable { ben_page.cancel(); });
}

}  // namespace
}  // namespace corvexa::messages
