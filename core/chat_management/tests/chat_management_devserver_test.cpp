// The screens around one chat with three clients on the real devserver (in-process): a member
// removed from a secure chat cannot read what follows while the others can, and what came
// before the key change stays readable for those who held the earlier key, invitations with
// the chat key, the removal notice only after a removal, statistics, the gallery, safe mode and
// the members' key fingerprints.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "chat_management/chat_management_service.h"
#include "chats/chats_service.h"
#include "devserver/testing/local_devserver.h"
#include "keys/key_pair.h"
#include "keys/key_services.h"
#include "message_actions/message_actions_service.h"
#include "messages/messages_service.h"
#include "messages/secure_content.h"
#include "net_test_support.h"
#include "scripted_websocket_server.h"
#include "store/keys/account.h"
#include "store/keys/chats.h"
#include "store/store.h"

namespace corvexa::chat_management {
namespace {

using net::testing::run_on_loop;
using nlohmann::json;
namespace account = store::keys::account;

// One signed-in client with the services as the app wires them.
struct Client {
    // The initialisers rely on declaration order: dir and store come before api, and api comes
    // before keys, conversations and the service bundles, so each reference they take points at a
    // member already built. The bundles start with empty callbacks, which the body wires to this
    // client's messages service after signing in.
    Client(EventLoop& loop, net::HttpClient& http, corvexa::testing::LocalDevserver& server,
           ThreadPool& pool, const std::string& name)
        : username(name),
          api{.store = store,
              .http = http,
              .settings = server.api_settings(),
              .sleep = sleeper.sleeper(),
              .publish_update =
                  [this](const json& update) {
                      // published is guarded by mutex because texts_shown reads it while updates
                      // may still be arriving, for example inside eventually().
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
          management{.api = api,
                     .pool = pool,
                     .keys = keys,
                     .send_removed_notice = {},
                     .key_replaced = {},
                     .seen_fingerprints = {}},
          actions{.api = api, .keys = keys, .share_site = "http://share.site/", .save_file = {}} {
        // The devserver creates the account and returns its tokens. Storing the access token,
        // refresh token and username in the account record is what signs this client in for
        // services that read the store.
        const json tokens = server.make_account(name);
        token = tokens["access"];
        store.run_blocking([&](store::SyncStore& sync) {
            sync.set(store::Record::Account, account::kAccessToken, tokens["access"]);
            sync.set(store::Record::Account, account::kRefreshToken, tokens["refresh"]);
            sync.set(store::Record::Account, account::kUsername, name);
        });
        // send_action forwards to this client's own messages service; the lambda captures the
        // shared_ptr so the service lives as long as the callback.
        chats.send_action = [service = conversations](std::string chat_id, std::string action,
                                                      CancellationScope scope) {
            return service->send_action(std::move(chat_id), std::move(action), std::move(scope));
        };
        // The removed username is recorded before the removed_user action is sent with the member
        // JSON. Tests compare `notices` to check that exactly one notice was requested, or none
        // after a failed removal.
        management.send_removed_notice = [this, service = conversations](std::string chat_id,
                                                                         json member,
                                                                         CancellationScope scope) {
            notices.push_back(member.value("username", ""));
            return service->send_action(std::move(chat_id), "removed_user", std::move(scope),
                                        std::move(member));
        };
        // Passes a key replacement on to the messages service, so an open conversation switches
        // keys. The first test relies on this to see "after" arrive live.
        management.key_replaced = [service = conversations](const std::string& chat_id) {
            service->chat_key_replaced(chat_id);
        };
    }

    // Collects, in arrival order, the html of every "messages.changed" update for this chat whose
    // message kind is "message"; action rows and other kinds are skipped.
    std::vector<std::string> texts_shown(const std::string& chat_id) {
        const std::scoped_lock lock(mutex);
        std::vector<std::string> texts;
        for (const json& update : published) {
            if (update.value("type", "") == "messages.changed" && update["chatId"] == chat_id &&
                update["message"]["kind"] == "message") {
                texts.push_back(update["message"]["html"]);
            }
        }
        return texts;
    }

    std::string username;
    std::string token;
    net::testing::TempDir dir;
    store::Store store{dir.path()};
    net::testing::FakeSleeper sleeper;
    std::mutex mutex;
    std::vector<json> published;
    std::vector<std::string> notices;
    net::ApiContext api;
    std::shared_ptr<chats::ChatKeys> keys;
    std::shared_ptr<messages::MessagesService> conversations;
    chats::ChatsServices chats;
    ManagementServices management;
    message_actions::Services actions;
};

class ManagementOnDevserver : public ::testing::Test {
  protected:
    // The loop is stopped in the destructor body, which runs before the members are destroyed, so
    // the clients and the server are torn down with no loop running.
    ~ManagementOnDevserver() override { loop_.stop(); }

    template <class T>
    T run(Task<T> task) {
        return run_on_loop(loop_, std::move(task));
    }

    // Each client creates, stores and uploads a key pair. Tests that create secure chats call this
    // first; the plain-chat tests skip it.
    void make_key_pairs() {
        for (Client* client : {&ann_, &ben_, &cat_}) {
            keys::KeyServices services{
                .api = client->api, .pool = pool_, .user_agent = {}, .save_file = {}};
            ASSERT_TRUE(run(keys::create_store_and_save_key_pair(services, {})).has_value());
        }
    }

    // Ann always creates, so she is the creator in every test. A failed creation records a
    // non-fatal failure and returns an empty id, which callers assert against.
    std::string chat(std::vector<std::string> with, bool secure, bool is_public = false) {
        const auto created = run(chats::create_chat(
            ann_.chats,
            contract::chats::ChatsCreate::Params{.name = "Plans",
                                                 .description = std::string("Weekend"),
                                                 .participants = std::move(with),
                                                 .is_public = is_public,
                                                 .is_secure = secure},
            {}));
        EXPECT_TRUE(created.has_value());
        return created.has_value() ? created.value().chat_id : std::string();
    }

    // Opens with fetch true. A row that is not a plain message contributes its kind (such as
    // "undecryptable") instead of its html, and a failed open gives an empty list.
    std::vector<std::string> texts_in(Client& who, const std::string& chat_id) {
        const auto opened = run(who.conversations->open(chat_id, true, "", {}));
        std::vector<std::string> texts;
        if (opened.has_value()) {
            for (const auto& view : opened.value().messages) {
                texts.push_back(view.kind == "message" ? view.html : view.kind);
            }
        }
        return texts;
    }

    // Raw stored rows from the devserver's dev endpoint, read past the client; each content is a
    // JSON string that callers parse.
    json rows(const std::string& chat_id) {
        return server_.dev(net::HttpMethod::Get, "/dev/chats/" + chat_id + "/messages");
    }

    EventLoop loop_;
    net::HttpClient http_{loop_.executor()};
    corvexa::testing::LocalDevserver server_{loop_, http_};
    // Two pool threads for RSA work. The clients are declared after loop, http, server and pool
    // because their constructors use all four.
    ThreadPool pool_{2};
    Client ann_{loop_, http_, server_, pool_, "mgmt_ann"};
    Client ben_{loop_, http_, server_, pool_, "mgmt_ben"};
    Client cat_{loop_, http_, server_, pool_, "mgmt_cat"};
};

TEST_F(ManagementOnDevserver, ARemovedMemberCannotReadWhatFollowsInASecureChat) {
    make_key_pairs();
    const std::string secret = chat({ben_.username, cat_.username}, true);
    ASSERT_FALSE(secret.empty());
    ASSERT_TRUE(run(ann_.conversations->send(secret, "before", std::nullopt, {})).has_value());
    for (Client* reader : {&ben_, &cat_}) {
        const auto texts = texts_in(*reader, secret);
        EXPECT_NE(std::ranges::find(texts, "before"), texts.end()) << reader->username;
    }
    // Cat's current chat key is captured now so that the message sent after the removal can be
    // tried against it.
    const auto cat_chat = run(chats::load_chat(cat_.api, secret, true, {}));
    ASSERT_TRUE(cat_chat.has_value());
    const auto cat_old_key = run(cat_.keys->key_for(cat_chat.value()));
    ASSERT_TRUE(cat_old_key.has_value());

    const std::string info_key = store::keys::chat_key(secret, store::keys::ChatPart::Info);
    // Ben's stored chat info from before the change is kept, to play a device that was away during
    // the change.
    const json ben_old_record = ben_.store.run_blocking(
        [&](store::SyncStore& sync) { return sync.get(store::Record::Chats, info_key); });
    ASSERT_TRUE(ben_old_record.is_object());

    // Ben keeps the conversation open while the key is replaced.
    CancellationScope ben_page;
    // The open stays live under ben_page until it is cancelled below, so "middle", and later
    // "after", arrive as published updates.
    ASSERT_TRUE(run(ben_.conversations->open(secret, true, "", ben_page)).has_value());
    ASSERT_TRUE(run(ann_.conversations->send(secret, "middle", std::nullopt, {})).has_value());
    EXPECT_TRUE(net::testing::eventually([&] {
        const auto texts = ben_.texts_shown(secret);
        return std::ranges::find(texts, "middle") != texts.end();
    }));

    // Only the creator removes, and never themself.
    EXPECT_EQ(run(remove_participant(ben_.management, secret, cat_.username, {})).error().message,
              "not the creator");
    // Removing oneself fails too; only the error is checked, not its message.
    EXPECT_TRUE(run(remove_participant(ann_.management, secret, ann_.username, {})).is_error());
    // The real removal: the result lists who remains, and exactly one notice naming Cat was
    // requested.
    const auto removed = run(remove_participant(ann_.management, secret, cat_.username, {}));
    ASSERT_TRUE(removed.has_value());
    std::vector<std::string> left;
    for (const auto& member : removed.value().users) {
        left.push_back(member.username);
    }
    EXPECT_EQ(std::ranges::count(left, cat_.username), 0);
    EXPECT_EQ(ann_.notices, std::vector<std::string>{cat_.username});

    // The service holds a new key map for each member who stays and none for Cat.
    const json members = server_.dev(net::HttpMethod::Get, "/dev/chats/" + secret + "/members");
    // Two members remain on the service, Ann and Ben, and neither row is Cat's.
    ASSERT_EQ(members.size(), 2U);
    for (const json& member : members) {
        EXPECT_NE(member["username"], cat_.username);
    }

    ASSERT_TRUE(run(ann_.conversations->send(secret, "after", std::nullopt, {})).has_value());
    // The last stored row is "after": it is encrypted, Cat's old key cannot decrypt it, and Cat
    // can no longer load the chat with a fetch.
    const json stored = rows(secret);
    ASSERT_FALSE(stored.empty());
    const json after = json::parse(stored.back()["content"].get<std::string>());
    ASSERT_TRUE(messages::is_encrypted(after));
    EXPECT_FALSE(messages::decrypt_content(after, *cat_old_key).has_value())
        << "the old key no longer reads what is written";
    EXPECT_TRUE(run(chats::load_chat(cat_.api, secret, true, {})).is_error());

    // Ben reads it live (his open conversation follows the new key) and on opening again.
    EXPECT_TRUE(net::testing::eventually([&] {
        const auto texts = ben_.texts_shown(secret);
        return std::ranges::find(texts, "after") != texts.end();
    }));
    // The live view is cancelled before reopening through texts_in, which checks "after" again on
    // a fresh open.
    ben_page.cancel();
    const auto texts = texts_in(ben_, secret);
    EXPECT_NE(std::ranges::find(texts, "after"), texts.end());

    // A device whose stored record predates the new key (it was away) finds the new key when it
    // opens the conversation from that copy.
    ben_.keys->forget_all();
    // After forget_all, restoring the old record leaves Ben with only the pre-change chat info.
    // Opening with fetch false still has to reach the new key for "after" to be shown.
    ben_.store.run_blocking(
        [&](store::SyncStore& sync) { sync.set(store::Record::Chats, info_key, ben_old_record); });
    const auto stale_open = run(ben_.conversations->open(secret, false, "", {}));
    ASSERT_TRUE(stale_open.has_value());
    std::vector<std::string> shown;
    for (const auto& view : stale_open.value().messages) {
        shown.push_back(view.kind == "message" ? view.html : view.kind);
    }
    EXPECT_NE(std::ranges::find(shown, "after"), shown.end());

    // Cat's stored record still names the old key: reopening from it shows the new message as
    // undecryptable, never its text.
    ASSERT_TRUE(run(ann_.conversations->send(secret, "later", std::nullopt, {})).has_value());
    // The check sits inside the if because Cat's open may fail outright; either outcome passes as
    // long as "later" never appears as text.
    const auto cat_view = run(cat_.conversations->open(secret, false, "", {}));
    if (cat_view.has_value()) {
        for (const auto& view : cat_view.value().messages) {
            EXPECT_NE(view.html, "later");
        }
    }

    // The removal notice names Cat and is encrypted with the new key.
    const auto ann_chat = run(chats::load_chat(ann_.api, secret, false, {}));
    ASSERT_TRUE(ann_chat.has_value());
    const auto new_key = run(ann_.keys->key_for(ann_chat.value()));
    ASSERT_TRUE(new_key.has_value());
    bool notice_found = false;
    // stored was read before "later" was sent, and the notice was sent during the removal, so it
    // is among these rows. Rows the new key does not decrypt give no content and are skipped.
    for (const json& row : stored) {
        const auto content =
            messages::decrypt_content(json::parse(row["content"].get<std::string>()), *new_key);
        if (content && content->value("action", "") == "removed_user") {
            notice_found = true;
            EXPECT_EQ((*content)["user"]["username"], cat_.username);
        }
    }
    EXPECT_TRUE(notice_found);
}

// What was written before a key change stays readable for everyone who held the earlier key:
// the members who stay read it from a fetch and from their stored copies, the removed member
// reads it but nothing after. A device that never held the earlier key (only the new one came
// from the service) shows it as undecryptable.
TEST_F(ManagementOnDevserver, MessagesBeforeAKeyChangeStayReadable) {
    make_key_pairs();
    const std::string secret = chat({ben_.username, cat_.username}, true);
    ASSERT_FALSE(secret.empty());
    // Sent as "draft" and edited to "first" before the removal, so the edit history exists only
    // under the earlier key.
    const auto first = run(ann_.conversations->send(secret, "draft", std::nullopt, {}));
    ASSERT_TRUE(first.has_value());
    const std::int64_t first_id = first.value().message_id;
    ASSERT_TRUE(run(message_actions::start_edit(ann_.actions, secret, first_id, {})).has_value());
    ASSERT_TRUE(
        run(message_actions::save_edit(ann_.actions, secret, first_id, "first", {})).has_value());
    for (Client* reader : {&ben_, &cat_}) {
        const auto texts = texts_in(*reader, secret);
        // A count of exactly one shows the edit replaced the text rather than adding a second
        // message.
        EXPECT_EQ(std::ranges::count(texts, "first"), 1) << reader->username;
    }
    ASSERT_TRUE(run(remove_participant(ann_.management, secret, cat_.username, {})).has_value());
    ASSERT_TRUE(run(ann_.conversations->send(secret, "second", std::nullopt, {})).has_value());

    const auto reads = [](const std::vector<std::string>& texts, const std::string& text) {
        return std::ranges::find(texts, text) != texts.end();
    };
    // forget_all drops the keys held in memory, so reopening from the store (fetch false) has to
    // unwrap keys again from their stored forms.
    const auto reopened = [&](Client& who) {
        who.keys->forget_all();
        const auto opened = run(who.conversations->open(secret, false, "", {}));
        std::vector<std::string> texts;
        if (opened.has_value()) {
            for (const auto& view : opened.value().messages) {
                texts.push_back(view.kind == "message" ? view.html : view.kind);
            }
        }
        return texts;
    };
    for (Client* member : {&ann_, &ben_}) {
        const auto fetched = texts_in(*member, secret);
        EXPECT_TRUE(reads(fetched, "first") && reads(fetched, "second")) << member->username;
        const auto stored = reopened(*member);
        EXPECT_TRUE(reads(stored, "first") && reads(stored, "second")) << member->username;
    }
    // The edit history written under the earlier key reads too.
    ben_.keys->forget_all();
    // With its keys cleared, Ben's history fetch still has to decrypt the draft written under the
    // earlier key.
    const auto edits = run(message_actions::history(ben_.actions, secret, first_id, {}));
    ASSERT_TRUE(edits.has_value());
    ASSERT_EQ(edits.value().entries.size(), 1U);
    EXPECT_FALSE(edits.value().entries[0].undecryptable);
    EXPECT_EQ(edits.value().entries[0].text, "draft");

    // Only wrapped forms are kept, never a key in the clear.
    const std::string earlier_key =
        store::keys::chat_key(secret, store::keys::ChatPart::EarlierKeys);
    // The EarlierKeys record holds the key from before the change and the one after, both wrapped.
    // A length above 300 characters is taken as the sign of an RSA-wrapped form rather than a raw
    // key.
    const json kept = ben_.store.run_blocking(
        [&](store::SyncStore& sync) { return sync.get(store::Record::Chats, earlier_key); });
    ASSERT_TRUE(kept.is_array());
    EXPECT_EQ(kept.size(), 2U) << "the key before the change and the one after";
    for (const json& wrapped : kept) {
        EXPECT_GT(wrapped.get<std::string>().size(), 300U) << "an RSA-wrapped form";
    }

    // Cat (no longer let in to fetch the history) still holds the earlier key: it reads the
    // first message as the service has it, never the second.
    cat_.keys->forget_all();
    // Fetch false reads Cat's stored copy of the chat, which still names the earlier key.
    const auto cat_chat = run(chats::load_chat(cat_.api, secret, false, {}));
    ASSERT_TRUE(cat_chat.has_value());
    // Rows are taken straight from the dev endpoint and decrypted with every key Cat holds. The
    // first message decrypts, while the second stays encrypted and is counted as "undecryptable".
    json cat_rows = json::array();
    for (const json& row : rows(secret)) {
        cat_rows.push_back({{"content", json::parse(row["content"].get<std::string>())}});
    }
    messages::decrypt_records(cat_rows, run(cat_.keys->keys_for(cat_chat.value())));
    std::vector<std::string> cat_texts;
    for (const json& row : cat_rows) {
        cat_texts.push_back(messages::is_encrypted(row["content"])
                                ? std::string("undecryptable")
                                : row["content"].value("text", std::string()));
    }
    EXPECT_TRUE(reads(cat_texts, "first"));
    EXPECT_FALSE(reads(cat_texts, "second"));
    EXPECT_TRUE(reads(cat_texts, "undecryptable"));

    // Without the kept forms (a device signed in after the change) only the new key is known.
    ben_.store.run_blocking(
        [&](store::SyncStore& sync) { sync.remove(store::Record::Chats, earlier_key); });
    // With the kept forms removed and the in-memory keys forgotten, Ben has only what the service
    // hands out now, which is the new key.
    ben_.keys->forget_all();
    const auto new_device = texts_in(ben_, secret);
    EXPECT_FALSE(reads(new_device, "first"));
    EXPECT_TRUE(reads(new_device, "undecryptable"));
    EXPECT_TRUE(reads(new_device, "second"));
}

TEST_F(ManagementOnDevserver, AFailedRemovalPostsNoNotice) {
    const std::string plain = chat({ben_.username}, false);
    ASSERT_FALSE(plain.empty());
    // The row count before the attempt is compared afterwards to show that no notice row was
    // written.
    const std::size_t before = rows(plain).size();
    // A fault on the participant delete route makes the removal fail with status 500. The failure
    // requests no notice, adds no row, and a fresh participant list still shows both members.
    server_.dev(net::HttpMethod::Post, "/dev/faults",
                {{"path", "/api-general/chats/v1/chat/" + plain + "/participant/" + ben_.username +
                              "/delete/"},
                 {"method", "DELETE"},
                 {"status", 500}});
    EXPECT_TRUE(run(remove_participant(ann_.management, plain, ben_.username, {})).is_error());
    EXPECT_TRUE(ann_.notices.empty());
    EXPECT_EQ(rows(plain).size(), before);
    const auto shown = run(participants(ann_.management, plain, true, {}));
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown.value().users.size(), 2U);
}

TEST_F(ManagementOnDevserver, AnInviteeOfASecureChatAcceptsAndReadsTheHistory) {
    make_key_pairs();
    const std::string secret = chat({cat_.username}, true);
    ASSERT_TRUE(run(ann_.conversations->send(secret, "history", std::nullopt, {})).has_value());

    // invited lists Ben with the id the service assigned. participants with fetch false then
    // returns the stored sent invitations, and Ann shows as the creator.
    const auto sent = run(invite(ann_.management, secret, {ben_.username}, {}));
    ASSERT_TRUE(sent.has_value());
    ASSERT_EQ(sent.value().invited.size(), 1U);
    EXPECT_EQ(sent.value().invited[0].username, ben_.username);
    const auto listed = run(participants(ann_.management, secret, false, {}));
    ASSERT_TRUE(listed.has_value());
    EXPECT_TRUE(listed.value().is_creator);
    EXPECT_EQ(listed.value().invited.size(), 1U) << "the stored sent invitations";

    // Accepting with the id from the sender's result joins Ben, and reading "history" shows that
    // the invitation carried the chat key.
    const auto accepted =
        run(accept_invitation(ben_.management, sent.value().invited[0].invite_id, {}));
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(accepted.value().chat_id, secret);
    const auto texts = texts_in(ben_, secret);
    EXPECT_NE(std::ranges::find(texts, "history"), texts.end());

    // An invitation still open when the key is replaced carries the new key.
    const std::string rekeyed = chat({cat_.username}, true);
    // Ben is invited before Cat is removed, so the invitation is still open when the key is
    // replaced. Ben reading "fresh", sent after the change, shows it carries the new key.
    ASSERT_TRUE(run(invite(ann_.management, rekeyed, {ben_.username}, {})).has_value());
    ASSERT_TRUE(run(remove_participant(ann_.management, rekeyed, cat_.username, {})).has_value());
    ASSERT_TRUE(run(ann_.conversations->send(rekeyed, "fresh", std::nullopt, {})).has_value());
    const auto open_invitations = run(participants(ann_.management, rekeyed, true, {}));
    ASSERT_TRUE(open_invitations.has_value());
    ASSERT_EQ(open_invitations.value().invited.size(), 1U);
    ASSERT_TRUE(
        run(accept_invitation(ben_.management, open_invitations.value().invited[0].invite_id, {}))
            .has_value());
    const auto rekeyed_texts = texts_in(ben_, rekeyed);
    EXPECT_NE(std::ranges::find(rekeyed_texts, "fresh"), rekeyed_texts.end());

    // A cancelled invitation leaves the list; a rejected one cannot be accepted.
    const auto again = run(invite(ann_.management, secret, {"mgmt_nobody_has_this_name"}, {}));
    EXPECT_TRUE(again.is_error());
    const std::string plain = chat({cat_.username}, false);
    const auto offered = run(invite(ann_.management, plain, {ben_.username}, {}));
    ASSERT_TRUE(offered.has_value());
    ASSERT_EQ(offered.value().invited.size(), 1U);
    const json invite_id = offered.value().invited[0].invite_id;
    // Cancelling returns the updated list, now empty, and the cancelled id can no longer be
    // accepted.
    const auto cancelled = run(cancel_invitation(ann_.management, plain, invite_id, {}));
    ASSERT_TRUE(cancelled.has_value());
    EXPECT_TRUE(cancelled.value().invited.empty());
    EXPECT_TRUE(run(accept_invitation(ben_.management, invite_id, {})).is_error());
    const auto offered_again = run(invite(ann_.management, plain, {ben_.username}, {}));
    ASSERT_TRUE(offered_again.has_value());
    const json second_id = offered_again.value().invited.at(0).invite_id;
    // Rejecting and then accepting the same id: the accept fails.
    ASSERT_TRUE(run(reject_invitation(ben_.management, second_id, {})).has_value());
    EXPECT_TRUE(run(accept_invitation(ben_.management, second_id, {})).is_error());
}

TEST_F(ManagementOnDevserver, DetailsStatisticsAndGallery) {
    make_key_pairs();
    const std::string secret = chat({ben_.username}, true);
    const auto shown = run(details(ann_.management, secret, true, {}));
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown.value().is_creator);
    EXPECT_TRUE(shown.value().is_secure);
    EXPECT_EQ(shown.value().participants_count, 2);
    EXPECT_FALSE(shown.value().created_label.empty());
    // One 64-character fingerprint per member, and none is marked new, because Ann's services had
    // seen neither before this first call.
    ASSERT_EQ(shown.value().member_keys.size(), 2U) << "one key pair each";
    for (const auto& key : shown.value().member_keys) {
        EXPECT_FALSE(key.new_);
        EXPECT_EQ(key.fingerprint.size(), 64U);
    }
    // Ben's key is replaced (a new device): the new one shows as new.
    keys::KeyServices ben_keys{.api = ben_.api, .pool = pool_, .user_agent = {}, .save_file = {}};
    // Ben makes a second key pair. On the next details call only his fingerprint is marked new,
    // measured against what Ann's seen_fingerprints recorded.
    ASSERT_TRUE(run(keys::create_store_and_save_key_pair(ben_keys, {})).has_value());
    const auto later = run(details(ann_.management, secret, true, {}));
    ASSERT_TRUE(later.has_value());
    ASSERT_EQ(later.value().member_keys.size(), 2U);
    for (const auto& key : later.value().member_keys) {
        EXPECT_EQ(key.new_, key.username == ben_.username) << key.username;
    }

    // Statistics of a chat created today: 0/0/0, stored.
    const auto numbers = run(statistics(ann_.management, secret, false, {}));
    ASSERT_TRUE(numbers.has_value());
    EXPECT_EQ(numbers.value().participants, 2);
    EXPECT_EQ(std::tuple(numbers.value().days, numbers.value().months, numbers.value().years),
              std::tuple(0, 0, 0));
    // served() before and served(false) after bracket the second statistics call; an empty result
    // means that call made no request.
    server_.served();
    EXPECT_TRUE(run(statistics(ann_.management, secret, false, {})).has_value());
    EXPECT_TRUE(server_.served(false).empty()) << "the stored copy";

    // The gallery: newest first in today's group, stored per type.
    const std::string open_chat = chat({}, false, true);
    for (const std::string name : {"a.png", "b.png"}) {
        if (name == "b.png") {
            // The service times messages in whole seconds: the second one a second later.
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        }
        // Messages are created directly through the API with Ann's token, each carrying one image
        // link. The gallery later names each item by the last segment of its link.
        const json content = {
            {"text", ""},
            {"media", json::array({{{"type", "image"}, {"url", "https://files.test/" + name}}})}};
        server_.dev(net::HttpMethod::Post,
                    "/api-general/messages/v1/message/" + open_chat + "/create/",
                    {{"content", content}}, ann_.token);
    }
    // Both images fall into one day group with b.png, the newer, first. The video type gives no
    // days, and a second image call with fetch false is served from the per-type stored copy.
    const auto images = run(gallery(ann_.management, open_chat, "image", true, {}));
    ASSERT_TRUE(images.has_value());
    ASSERT_EQ(images.value().days.size(), 1U);
    const auto& today = images.value().days[0];
    ASSERT_EQ(today.items.size(), 2U);
    EXPECT_EQ(today.items[0].name, "b.png");
    EXPECT_EQ(today.items[1].name, "a.png");
    const auto videos = run(gallery(ann_.management, open_chat, "video", true, {}));
    ASSERT_TRUE(videos.has_value());
    EXPECT_TRUE(videos.value().days.empty());
    server_.served();
    const auto stored_images = run(gallery(ann_.management, open_chat, "image", false, {}));
    ASSERT_TRUE(stored_images.has_value());
    EXPECT_EQ(stored_images.value().days.at(0).items.size(), 2U);
    EXPECT_TRUE(server_.served(false).empty());
}

TEST_F(ManagementOnDevserver, SafeModeEditAndDelete) {
    const std::string plain = chat({ben_.username}, false);
    // Turning safe mode on returns the chat with is_safe_mode set.
    const auto shown = run(set_safe_mode(ann_.management, plain, true, {}));
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown.value().is_safe_mode);
    // A fault on the approve/remove route makes turning safe mode off fail on the service.
    // set_safe_mode still succeeds and reports the unchanged on state.
    server_.dev(net::HttpMethod::Post, "/dev/faults",
                {{"path", "/api-general/chats/v1/chat/" + plain + "/approve/remove/"},
                 {"method", "GET"},
                 {"status", 500}});
    const auto kept = run(set_safe_mode(ann_.management, plain, false, {}));
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(kept.value().is_safe_mode) << "a failure changes nothing";

    // A 51-character name is rejected with "name too long", and Ben, who is not the creator, is
    // rejected with "not the creator".
    EXPECT_EQ(run(edit(ann_.management, {.chat_id = plain, .name = std::string(51, 'x')}, {}))
                  .error()
                  .message,
              "name too long");
    EXPECT_EQ(run(edit(ben_.management, {.chat_id = plain, .name = "Mine"}, {})).error().message,
              "not the creator");
    // The accepted edit returns the new name and description, and safe mode stays on.
    const auto edited =
        run(edit(ann_.management, {.chat_id = plain, .name = "Trip", .description = "Sunday"}, {}));
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(edited.value().name, "Trip");
    EXPECT_EQ(edited.value().description, "Sunday");
    EXPECT_TRUE(edited.value().is_safe_mode);

    // After deletion the chat no longer loads with a fetch.
    ASSERT_TRUE(run(delete_chat(ann_.management, plain, {})).has_value());
    EXPECT_TRUE(run(chats::load_chat(ann_.api, plain, true, {})).is_error());
}

}  // namespace
}  // namespace corvexa::chat_management
