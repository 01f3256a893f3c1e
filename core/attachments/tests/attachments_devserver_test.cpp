// Attachments against the in-process devserver, with the services the app makes: a composer's
// file handed over chunk by chunk, a message sent with it, the chunked upload and the message's
// links; a restart in the middle; faults of single chunks and of every chunk; two files of the
// same name; the convert path; a secure chat.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "attachments/attachments_service.h"
#include "attachments/chunk_files.h"
#include "attachments/storage_client.h"
#include "chats/chats_service.h"
#include "crypto/base64.h"
#include "crypto/hex.h"
#include "crypto/sha256.h"
#include "devserver/testing/local_devserver.h"
#include "keys/key_pair.h"
#include "keys/key_services.h"
#include "messages/messages_service.h"
#include "messages/secure_content.h"
#include "net_test_support.h"
#include "scripted_websocket_server.h"
#include "store/keys/account.h"
#include "store/store.h"

namespace corvexa::attachments {
namespace {

using net::testing::run_on_loop;
using nlohmann::json;
namespace account = store::keys::account;

// Wraps the string's own bytes without copying, so the view is only valid while that string lives
// and is not changed.
crypto::ByteView view_of(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Gives the same bytes for the same seed, so each test's file is repeatable. Each call site uses
// its own seed, so two files of one size still differ and hash differently.
std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        // Keeps only the low 8 bits of each 32-bit draw from the engine.
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

// Gives the hex digest that the tests compare with the "sha256" field of a stored file from the
// devserver. Equal digests mean the uploaded bytes arrived whole and in order.
std::string sha256_hex(const std::string& bytes) {
    const crypto::Sha256Digest digest = crypto::sha256(view_of(bytes));
    return crypto::to_hex(digest);
}

// One signed-in user with its own temp dir, store, fake sleeper and services. Several Clients can
// share one loop, HTTP client, devserver and pool. Members are built in declaration order, not in
// the order of the init list, so dir and store exist before api captures store.
struct Client {
    Client(EventLoop& loop, net::HttpClient& http, corvexa::testing::LocalDevserver& server,
           ThreadPool& pool, const std::string& name)
        : loop(loop),
          pool(pool),
          username(name),
          api{.store = store,
              .http = http,
              .settings = server.api_settings(),
              .sleep = sleeper.sleeper(),
              .publish_update =
                  [this](const json& update) {
                      // Updates are appended under the mutex, and updates() reads them under the
                      // same mutex, so a publish on the loop and a read from the test thread never
                      // touch the vector at once.
                      const std::scoped_lock lock(mutex);
                      published.push_back(update);
                  }},
          keys(std::make_shared<chats::ChatKeys>(store, pool)),
          chats{.api = api,
                .pool = pool,
                .keys = keys,
                .send_action = {},
                .on_list_loaded = {},
                .share_site = "http://share.site"} {
        // The devserver account's tokens and the username are written to the store before start(),
        // so the services find a signed-in account from their first call.
        tokens = server.make_account(name);
        store.run_blocking([&](store::SyncStore& sync) {
            sync.set(store::Record::Account, account::kAccessToken, tokens["access"]);
            sync.set(store::Record::Account, account::kRefreshToken, tokens["refresh"]);
            sync.set(store::Record::Account, account::kUsername, name);
        });
        start();
    }

    // The services as the app makes them at its start (again after a restart).
    void start() {
        // The AttachmentsService must exist before the MessagesService that takes it, yet its
        // callbacks call into that MessagesService. The weak slot is filled only after both are
        // built. A callback that comes before then, or after stop() resets conversations, does
        // nothing. The weak pointer keeps the callbacks from holding the MessagesService alive.
        auto slot = std::make_shared<std::weak_ptr<messages::MessagesService>>();
        attachments = std::make_shared<AttachmentsService>(
            AttachmentsServices{.api = api,
                                .loop = loop.executor(),
                                .keys = keys,
                                .data_dir = dir.path(),
                                .message_updated =
                                    [slot](const std::string& chat_id, const json& record) {
                                        if (const auto held = slot->lock()) {
                                            held->record_updated(chat_id, record);
                                        }
                                    },
                                .state_changed =
                                    [slot](const std::string& chat_id, std::int64_t message_id) {
                                        if (const auto held = slot->lock()) {
                                            held->uploads_changed(chat_id, message_id);
                                        }
                                    }});
        conversations = std::make_shared<messages::MessagesService>(
            messages::MessagesServices{.api = api,
                                       .pool = pool,
                                       .loop = loop.executor(),
                                       .keys = keys,
                                       .attachments = attachments});
        *slot = conversations;
    }
    // The app stops: what runs ends with the services.
    void stop() {
        // The services are dropped inside a task on the loop, so their teardown runs on the loop
        // thread. The MessagesService goes before the AttachmentsService it holds.
        run_on_loop(loop, [](Client* self) -> Task<> {
            self->conversations.reset();
            self->attachments.reset();
            co_return;
        }(this));
    }

    // Where the AttachmentsService keeps chunk files under this client's data dir. The tests check
    // single chunk files with chunk_path against it.
    std::filesystem::path chunk_dir() const { return chunk_folder(dir.path()); }

    // Returns copies of every published update whose "type" matches, in publish order. Updates
    // without a "type" never match a non-empty type.
    std::vector<json> updates(const std::string& type) {
        const std::scoped_lock lock(mutex);
        std::vector<json> found;
        for (const json& update : published) {
            if (update.value("type", "") == type) {
                found.push_back(update);
            }
        }
        return found;
    }
    // The uploadState of the message's newest view the page was given.
    std::string shown_upload_state(std::int64_t message_id) {
        // The last matching "messages.changed" wins, because updates come back in publish order.
        // The result is an empty string if the page was never given this message.
        std::string state;
        for (const json& update : updates("messages.changed")) {
            if (update["message"].value("messageId", std::int64_t{0}) == message_id) {
                state = update["message"].value("uploadState", "");
            }
        }
        return state;
    }
    std::string upload_state(const std::string& chat_id, std::int64_t message_id) {
        // Reads the service's state on the loop thread and blocks the test until it has it.
        return run_on_loop(
            loop,
            [](Client* self, std::string chat_id, std::int64_t message_id) -> Task<std::string> {
                co_return self->attachments->upload_state(chat_id, message_id);
            }(this, chat_id, message_id));
    }

    EventLoop& loop;
    ThreadPool& pool;
    std::string username;
    json tokens;
    // Must stay declared before store, which is built from dir.path().
    net::testing::TempDir dir;
    store::Store store{dir.path()};
    // Injected as api.sleep, so the services' waits go through this fake sleeper rather than the
    // real clock.
    net::testing::FakeSleeper sleeper;
    std::mutex mutex;
    std::vector<json> published;
    net::ApiContext api;
    std::shared_ptr<chats::ChatKeys> keys;
    chats::ChatsServices chats;
    std::shared_ptr<AttachmentsService> attachments;
    std::shared_ptr<messages::MessagesService> conversations;
};

class AttachmentsOnDevserver : public ::testing::Test {
  protected:
    // Both clients are stopped before the loop, because stop() itself runs a task on the loop. The
    // other members then go in reverse declaration order.
    ~AttachmentsOnDevserver() override {
        ann_.stop();
        bob_.stop();
        loop_.stop();
    }

    template <class T>
    T run(Task<T> task) {
        return run_on_loop(loop_, std::move(task));
    }

    // A secure chat needs a saved key pair for both Ann and Bob before Ann creates it. On failure
    // the EXPECT records it and an empty chat id is returned, so later steps fail instead of
    // crashing.
    std::string chat(bool secure = false) {
        if (secure) {
            for (Client* client : {&ann_, &bob_}) {
                keys::KeyServices services{
                    .api = client->api, .pool = pool_, .user_agent = {}, .save_file = {}};
                EXPECT_TRUE(run(keys::create_store_and_save_key_pair(services, {})).has_value());
            }
        }
        const auto created = run(
            chats::create_chat(ann_.chats,
                               contract::chats::ChatsCreate::Params{.name = "Files",
                                                                    .participants = {bob_.username},
                                                                    .is_public = false,
                                                                    .is_secure = secure},
                               {}));
        EXPECT_TRUE(created.has_value());
        return created.has_value() ? created.value().chat_id : std::string();
    }

    // Picks a file in Ann's composer and hands it over slice by slice; its id.
    std::string pick(const std::string& chat_id, const std::string& name, const std::string& mime,
                     const std::string& bytes) {
        // Declaring the full size up front fixes chunk_count. Each slice starts at k *
        // kChunkBytes, and substr clamps the last one to what remains. For example, kChunkBytes +
        // 10 bytes gives two slices: kChunkBytes bytes, then 10.
        const auto added = run(ann_.attachments->add(
            chat_id, name, mime, static_cast<std::int64_t>(bytes.size()), false));
        EXPECT_TRUE(added.has_value());
        const std::string id = added.value().id;
        for (std::int64_t k = 0; k < added.value().chunk_count; ++k) {
            const std::string slice = bytes.substr(static_cast<std::size_t>(k * kChunkBytes),
                                                   static_cast<std::size_t>(kChunkBytes));
            const auto written = run(ann_.attachments->write_chunk(
                chat_id, id, k, crypto::base64_encode(view_of(slice))));
            EXPECT_TRUE(written.has_value());
        }
        return id;
    }

    // Sends the picked ids with the text "files" and requires the send to report state "sent". The
    // message id is 0 when the send failed.
    std::int64_t send(const std::string& chat_id, std::vector<std::string> ids) {
        const auto sent = run(ann_.conversations->send(
            chat_id, "files", std::nullopt,
            messages::MessagesService::Files{.attachments = std::move(ids), .voice_id = {}}, {}));
        EXPECT_TRUE(sent.has_value()) << (sent.is_error() ? sent.error().message : "");
        EXPECT_TRUE(sent.has_value() && sent.value().state == "sent");
        return sent.has_value() ? sent.value().message_id : 0;
    }

    // The message as the service holds it.
    json stored_message(const std::string& chat_id, std::int64_t message_id) {
        // Reads the message straight from the devserver's messages API with Ann's access token,
        // bypassing the client services.
        return server_.dev(
            net::HttpMethod::Get,
            "/api-general/messages/v1/" + chat_id + "/message/" + std::to_string(message_id) + "/",
            nullptr, ann_.tokens["access"]);
    }

    // The links of the message's items once every one has one.
    std::vector<std::string> links_of(const std::string& chat_id, std::int64_t message_id) {
        // Polls until every media item has status "upload" and a non-empty url. The list is
        // rebuilt on each poll, so half-linked states are never returned. An empty media list
        // keeps polling, because the check needs at least one link.
        std::vector<std::string> links;
        const bool linked = net::testing::eventually([&] {
            links.clear();
            const json content = stored_message(chat_id, message_id).value("content", json());
            for (const json& item : content.value("media", json::array())) {
                if (item.value("status", "") != "upload" || item.value("url", "").empty()) {
                    return false;
                }
                links.push_back(item["url"]);
            }
            return !links.empty();
        });
        // On timeout the stored message is printed, to show which item never got its link.
        EXPECT_TRUE(linked) << stored_message(chat_id, message_id).dump();
        return links;
    }

    // The stored file of a link: {name, mime, size, sha256, ...}.
    json stored_file(const std::string& link) {
        // Searches the devserver's list of stored files for the link. If none matches, the test
        // fails and an empty object is returned, so later field checks fail too.
        for (const json& file : server_.dev(net::HttpMethod::Get, "/dev/storage/files")) {
            if (file["link"] == link) {
                return file;
            }
        }
        ADD_FAILURE() << "no stored file " << link;
        return json::object();
    }

    // Registers a 503 fault on chunk posts for the given chunk index, "count" times. "permanent"
    // is sent only when asked, and otherwise left to the devserver's default.
    void chunk_fault(std::int64_t chunk, int count, bool permanent = false) {
        json fault{{"path", "/api-sfs/v1/app-media/upload-chunks/"},
                   {"method", "POST"},
                   {"status", 503},
                   {"chunk", chunk},
                   {"count", count}};
        if (permanent) {
            fault["permanent"] = true;
        }
        server_.dev(net::HttpMethod::Post, "/dev/faults", fault);
    }

    // Chunk posts served since the last look.
    std::size_t chunk_posts() {
        std::size_t posts = 0;
        // served(false) gives the request lines logged since the last call, so each call counts
        // only new chunk posts; the tests also call it with (void) just to clear the log.
        for (const std::string& line : server_.served(false)) {
            if (line.starts_with("POST /api-sfs/v1/app-media/upload-chunks/")) {
                ++posts;
            }
        }
        return posts;
    }

    // busy() is read on the loop thread; tests poll it to wait until no upload is still running.
    bool uploads_running(Client& client) {
        return run(
            [](Client* held) -> Task<bool> { co_return held->attachments->busy(); }(&client));
    }

    // The loop is declared first because the HTTP client, devserver and clients are built on it.
    // The clients come last because they need the server and pool.
    EventLoop loop_;
    net::HttpClient http_{loop_.executor()};
    corvexa::testing::LocalDevserver server_{loop_, http_};
    ThreadPool pool_{2};
    Client ann_{loop_, http_, server_, pool_, "files_ann"};
    Client bob_{loop_, http_, server_, pool_, "files_bob"};
};

// Chat "12" is never created on the devserver; adding, writing, replacing and removing files in
// the composer all run without a server chat.
TEST_F(AttachmentsOnDevserver, TheComposerKeepsFilesByIdAndRefusesWhatDoesNotFit) {
    const std::string chat_id = "12";
    const auto added =
        run(ann_.attachments->add(chat_id, "../../x.png", "image/png", kChunkBytes + 10, false));
    ASSERT_TRUE(added.has_value());
    const contract::attachments::LocalAttachment& kept = added.value();
    EXPECT_EQ(kept.kind, "image");
    EXPECT_EQ(kept.chunk_count, 2);
    EXPECT_FALSE(kept.ready);

    struct Case {
        const char* name;
        std::string id;
        std::int64_t index;
        std::string data;
        std::string error;
    };
    const std::string full = crypto::base64_encode(view_of(std::string(kChunkBytes, 'a')));
    const std::string tail = crypto::base64_encode(view_of(std::string(10, 'b')));
    // With two chunks, index 2 is past the end. The first slice must be exactly kChunkBytes, and
    // the last exactly the 10-byte remainder, so the full-size data for index 1 is refused.
    const Case refused[] = {
        {"unknown id", "zz", 0, full, "unknown attachment"},
        {"index past the end", kept.id, 2, tail, "invalid params: index"},
        {"negative index", kept.id, -1, tail, "invalid params: index"},
        {"short first slice", kept.id, 0, tail, "invalid params: data"},
        {"long last slice", kept.id, 1, full, "invalid params: data"},
        {"not Base64", kept.id, 1, std::string(tail.size(), '*'), "invalid params: data"},
    };
    for (const Case& c : refused) {
        const auto written = run(ann_.attachments->write_chunk(chat_id, c.id, c.index, c.data));
        ASSERT_TRUE(written.is_error()) << c.name;
        EXPECT_EQ(written.error().message, c.error) << c.name;
    }
    // Refused writes leave no chunk files behind, whether or not the chunk folder was made.
    EXPECT_TRUE(!std::filesystem::exists(ann_.chunk_dir()) ||
                std::filesystem::is_empty(ann_.chunk_dir()))
        << "nothing saved";

    // Chunks can be written in any order. The file is ready only once both are in, here after
    // chunk 0 follows chunk 1.
    ASSERT_TRUE(run(ann_.attachments->write_chunk(chat_id, kept.id, 1, tail)).has_value());
    const auto whole = run(ann_.attachments->write_chunk(chat_id, kept.id, 0, full));
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(whole.value().ready);
    EXPECT_TRUE(std::filesystem::exists(chunk_path(ann_.chunk_dir(), kept.id, 0)))
        << "named by the id, never by the picked name";

    // An edit replaces the content under the same id; the old chunks go.
    const auto replaced = run(ann_.attachments->replace(chat_id, kept.id, "x.png", "image/png", 5));
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(replaced.value().chunk_count, 1);
    EXPECT_FALSE(replaced.value().ready);
    EXPECT_FALSE(std::filesystem::exists(chunk_path(ann_.chunk_dir(), kept.id, 1)));

    // A voice file is kept apart and named by the time.
    const auto voice = run(ann_.attachments->add(chat_id, "", "", 44, true));
    ASSERT_TRUE(voice.has_value());
    EXPECT_TRUE(voice.value().name.starts_with("rec_"));
    EXPECT_EQ(voice.value().mime_type, "audio/wav");
    const auto listed = run(ann_.attachments->composer(chat_id));
    ASSERT_EQ(listed.attachments.size(), 1U);
    EXPECT_EQ(listed.attachments[0].id, kept.id);

    // One byte over kMaxFileBytes is refused when the file is added, before any chunk is written.
    EXPECT_EQ(
        run(ann_.attachments->add(chat_id, "big", "", kMaxFileBytes + 1, false)).error().message,
        "invalid params: size (negative or above 1 GiB)");
    ASSERT_TRUE(run(ann_.attachments->remove(chat_id, kept.id)).has_value());
    EXPECT_FALSE(std::filesystem::exists(chunk_path(ann_.chunk_dir(), kept.id, 0)));
    EXPECT_TRUE(run(ann_.attachments->composer(chat_id)).attachments.empty());
}

TEST_F(AttachmentsOnDevserver, AtTheFirstUseAfterAStartFilesOfNothingGo) {
    const std::string chat_id = "12";
    // Each file is 100 bytes, so one chunk (index 0) holds it all.
    const std::string held = pick(chat_id, "held.bin", "", random_bytes(100, 13));
    const std::string kept = pick(chat_id, "kept.bin", "", random_bytes(100, 14));
    // Held for an outbox message that was never written (the app stopped in between).
    ASSERT_TRUE(run(ann_.attachments->hold_for_send(chat_id, {held}, "lost")).has_value());
    ASSERT_TRUE(std::filesystem::exists(chunk_path(ann_.chunk_dir(), held, 0)));

    // The restart drops the in-memory composer and any hold, so only what was persisted can
    // survive.
    ann_.stop();
    ann_.start();
    EXPECT_TRUE(run(ann_.attachments->lists()).messages.empty());
    EXPECT_FALSE(std::filesystem::exists(chunk_path(ann_.chunk_dir(), held, 0)));
    EXPECT_FALSE(std::filesystem::exists(chunk_path(ann_.chunk_dir(), kept, 0)))
        << "the composer lives in memory: its files go with it";
    // The persisted list of sending attachments is also empty, so nothing would be retried on a
    // later start.
    const json stored = ann_.store.run_blocking([](store::SyncStore& sync) {
        return sync.get(store::Record::Attachments, "stored_attachments_sending");
    });
    EXPECT_TRUE(stored.empty()) << stored.dump();
}

TEST_F(AttachmentsOnDevserver, AFileOfThreeChunksUploadsAndTheMessageGetsItsLink) {
    const std::string chat_id = chat();
    // 5 MiB of data; the test name says it goes as three chunks.
    const std::string bytes = random_bytes(5 * 1024 * 1024, 1);
    const std::string id = pick(chat_id, "report.pdf", "application/pdf", bytes);

    // Not whole yet: refused, and nothing is sent.
    const auto early = run(ann_.attachments->add(chat_id, "late.bin", "", 10, false));
    const auto refused = run(ann_.conversations->send(
        chat_id, "", std::nullopt, {.attachments = {early.value().id}, .voice_id = {}}, {}));
    ASSERT_TRUE(refused.is_error());
    EXPECT_EQ(refused.error().message, "attachment not ready");
    ASSERT_TRUE(run(ann_.attachments->remove(chat_id, early.value().id)).has_value());

    const std::int64_t message_id = send(chat_id, {id});
    EXPECT_TRUE(run(ann_.attachments->composer(chat_id)).attachments.empty())
        << "the composer's list no longer holds it";
    const std::vector<std::string> links = links_of(chat_id, message_id);
    ASSERT_EQ(links.size(), 1U);
    const json file = stored_file(links[0]);
    EXPECT_EQ(file["sha256"], sha256_hex(bytes));
    EXPECT_EQ(file["size"], bytes.size());

    // Waits for the uploader to go idle before reading the queue, since the link can be written
    // before the upload work has ended.
    EXPECT_TRUE(net::testing::eventually([&] { return !uploads_running(ann_); }));
    const UploadLists lists = run(ann_.attachments->lists());
    EXPECT_TRUE(lists.messages.empty()) << "the queue is empty once the link is written";
    EXPECT_FALSE(std::filesystem::exists(chunk_path(ann_.chunk_dir(), id, 0)));
    // The progress went to the last chunk.
    const auto progress = ann_.updates("attachments.progress");
    ASSERT_FALSE(progress.empty());
    // The last progress update shows a buffer of 1.0, meaning all the data was handed over.
    EXPECT_DOUBLE_EQ(progress.back()["buffer"].get<double>(), 1.0);
}

TEST_F(AttachmentsOnDevserver, AnUploadResumesAtTheSavedChunkAfterARestart) {
    const std::string chat_id = chat();
    const std::string bytes = random_bytes(5 * 1024 * 1024, 2);
    const std::string id = pick(chat_id, "movie.mp4", "video/mp4", bytes);
    // Only the last of three chunks is faulted, so chunks 0 and 1 go through before the upload
    // fails.
    chunk_fault(2, 1, true);  // the last chunk never goes through: the app "stops" there
    const std::int64_t message_id = send(chat_id, {id});
    ASSERT_TRUE(net::testing::eventually(
        [&] { return ann_.upload_state(chat_id, message_id) == "failed"; }));
    const UploadLists before = run(ann_.attachments->lists());
    // The failed upload is still queued, and it keeps a saved position with the upload id the
    // server gave.
    ASSERT_NE(before.messages.empty(), true);
    const ChunkPosition saved = before.positions.at(0).media.at(0);
    // The saved position is chunk 1, not 2, so after the restart chunk 1 is posted again before
    // chunk 2.
    EXPECT_EQ(saved.chunk_num, 1);
    EXPECT_FALSE(saved.upload_id.empty());

    ann_.stop();
    // Faults are cleared while Ann is stopped, and the served log is emptied, so chunk_posts()
    // later counts only the resumed posts.
    server_.dev(net::HttpMethod::Delete, "/dev/faults");
    (void)server_.served(false);
    ann_.start();
    // Opening the chat after the restart is the step that lets the upload resume.
    const auto opened = run(ann_.conversations->open(chat_id, true, "", {}));
    ASSERT_TRUE(opened.has_value());
    const std::vector<std::string> links = links_of(chat_id, message_id);
    ASSERT_EQ(links.size(), 1U);
    EXPECT_EQ(stored_file(links[0])["sha256"], sha256_hex(bytes));
    // Resumed at chunk 1 (sent once more), then chunk 2: never chunk 0 again.
    EXPECT_EQ(chunk_posts(), 2U);
    bool one_upload = false;
    for (const json& upload : server_.dev(net::HttpMethod::Get, "/dev/storage/uploads")) {
        one_upload = one_upload || upload["id"] == saved.upload_id;
    }
    EXPECT_TRUE(one_upload) << "the upload id chunk 0 gave is the one that finished";
}

TEST_F(AttachmentsOnDevserver, AChunkFailingTwiceIsTriedAgainAndFinishes) {
    const std::string chat_id = chat();
    const std::string bytes = random_bytes(3 * 1024 * 1024, 3);
    const std::string id = pick(chat_id, "a.bin", "application/octet-stream", bytes);
    // Chunk 1 fails twice, with no "permanent" flag. The upload retries it, with waits going
    // through the fake sleeper, and finishes without a failed state.
    chunk_fault(1, 2);
    const std::int64_t message_id = send(chat_id, {id});
    const std::vector<std::string> links = links_of(chat_id, message_id);
    ASSERT_EQ(links.size(), 1U);
    EXPECT_EQ(stored_file(links[0])["sha256"], sha256_hex(bytes));
    EXPECT_NE(ann_.upload_state(chat_id, message_id), "failed");
}

TEST_F(AttachmentsOnDevserver, APermanentFailureShowsFailedAndARetryFinishes) {
    const std::string chat_id = chat();
    const std::string bytes = random_bytes(3 * 1024 * 1024, 4);
    const std::string id = pick(chat_id, "b.bin", "application/octet-stream", bytes);
    // Chunk 0 always fails, so no upload starts and the message is left without a link.
    chunk_fault(0, 1, true);
    // The conversation is opened first, so its "messages.changed" updates reach the page and
    // shown_upload_state can see "failed".
    ASSERT_TRUE(run(ann_.conversations->open(chat_id, true, "", {})).has_value());
    const std::int64_t message_id = send(chat_id, {id});
    ASSERT_TRUE(net::testing::eventually([&] {
        return ann_.shown_upload_state(message_id) == "failed";
    })) << "the open conversation shows the message failed";
    EXPECT_EQ(stored_message(chat_id, message_id)["content"]["text"], "files") << "the text stays";

    // Another device of Ann's holds no file: opening the chat there leaves the item alone.
    Client other_device{loop_, http_, server_, pool_, ann_.username};
    (void)server_.served(false);
    ASSERT_TRUE(run(other_device.conversations->open(chat_id, true, "", {})).has_value());
    // Gives the other device time to start any patch or upload it might make after opening; none
    // may appear in the served log.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const std::string& line : server_.served(false)) {
        EXPECT_FALSE(line.starts_with("PATCH") || line.starts_with("POST /api-sfs")) << line;
    }
    const json item = stored_message(chat_id, message_id)["content"]["media"][0];
    // The failed item keeps status "uploading" and its id, so Ann's device can still finish it
    // later.
    EXPECT_EQ(item["status"], "uploading") << "never stripped";
    EXPECT_EQ(item["id"], id);
    other_device.stop();

    server_.dev(net::HttpMethod::Delete, "/dev/faults");
    // With the faults cleared, retry on the failed message restarts its upload from Ann's kept
    // chunks.
    ASSERT_TRUE(run(ann_.attachments->retry(chat_id, message_id)).has_value());
    const std::vector<std::string> links = links_of(chat_id, message_id);
    ASSERT_EQ(links.size(), 1U);
    EXPECT_EQ(stored_file(links[0])["sha256"], sha256_hex(bytes));
    EXPECT_TRUE(
        net::testing::eventually([&] { return ann_.shown_upload_state(message_id) == "none"; }));
    // A message id with nothing queued is refused with "not found".
    EXPECT_EQ(run(ann_.attachments->retry(chat_id, 999999)).error().message, "not found");
}

TEST_F(AttachmentsOnDevserver, TwoFilesOfTheSameNameBothArriveIntact) {
    const std::string chat_id = chat();
    // Both files have the same name but different sizes and bytes, so mixed-up chunk files would
    // show up as a hash mismatch.
    const std::string first = random_bytes(2 * 1024 * 1024 + 7, 5);
    const std::string second = random_bytes(3 * 1024 * 1024, 6);
    const std::string a = pick(chat_id, "photo.png", "image/png", first);
    const std::string b = pick(chat_id, "photo.png", "image/png", second);
    const std::int64_t message_id = send(chat_id, {a, b});
    const std::vector<std::string> links = links_of(chat_id, message_id);
    // The links come back in the order the ids were sent, so links[0] is the first file.
    ASSERT_EQ(links.size(), 2U);
    EXPECT_EQ(stored_file(links[0])["sha256"], sha256_hex(first));
    EXPECT_EQ(stored_file(links[1])["sha256"], sha256_hex(second));
}

TEST_F(AttachmentsOnDevserver, AWebmVideoGoesThroughConvert) {
    const std::string chat_id = chat();
    const std::string bytes = random_bytes(1024 * 1024, 7);
    // A 1 MiB webm file. It is expected to reach storage as .mp4, with an upload record flagged
    // "convert".
    const std::string id = pick(chat_id, "clip.webm", "video/webm", bytes);
    const std::int64_t message_id = send(chat_id, {id});
    const std::vector<std::string> links = links_of(chat_id, message_id);
    ASSERT_EQ(links.size(), 1U);
    EXPECT_TRUE(links[0].ends_with(".mp4")) << links[0];
    bool converted = false;
    for (const json& upload : server_.dev(net::HttpMethod::Get, "/dev/storage/uploads")) {
        converted = converted || upload.value("convert", false);
    }
    EXPECT_TRUE(converted);
}

TEST_F(AttachmentsOnDevserver, ASecureChatsMessageHoldsItsLinksEncrypted) {
    // Both clients get key pairs before the chat is created, so the message content is encrypted.
    const std::string chat_id = chat(true);
    const std::string bytes = random_bytes(100 * 1024, 8);
    const std::string id = pick(chat_id, "secret.png", "image/png", bytes);
    const std::int64_t message_id = send(chat_id, {id});
    // Bob reads the links after decrypting; the service holds only encrypt_data.
    bool linked = net::testing::eventually([&] {
        const auto opened = run(bob_.conversations->open(chat_id, true, "", {}));
        if (!opened.has_value()) {
            return false;
        }
        for (const auto& view : opened.value().messages) {
            if (view.message_id == message_id && !view.media.empty() && !view.media[0].uploading) {
                return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(linked);
    const json content = stored_message(chat_id, message_id)["content"];
    EXPECT_TRUE(messages::is_encrypted(content)) << content.dump();
    // The raw stored content has no "http" anywhere, so no link is kept in the clear.
    EXPECT_EQ(content.dump().find("http"), std::string::npos) << "no link in the clear";
}

TEST_F(AttachmentsOnDevserver, AVoiceMessageGoesUpWholeBeforeTheMessageAndFailsKeepingItsFile) {
    const std::string chat_id = chat();
    // 44 bytes, the size declared for the voice file below, written as a single chunk.
    const std::string wav = "RIFF" + random_bytes(40, 9);
    const auto voice = run(ann_.attachments->add(chat_id, "", "", 44, true));
    ASSERT_TRUE(voice.has_value());
    ASSERT_TRUE(run(ann_.attachments->write_chunk(chat_id, voice.value().id, 0,
                                                  crypto::base64_encode(view_of(wav))))
                    .has_value());
    const messages::MessagesService::Files files{.attachments = {}, .voice_id = voice.value().id};

    // This fault carries no count and no permanent flag. The test expects it to fail only the
    // first voice upload, since the second send goes through without the fault being cleared.
    server_.dev(net::HttpMethod::Post, "/dev/faults",
                {{"path", "/api-sfs/v1/app-media/upload"}, {"method", "POST"}, {"status", 500}});
    // A voice file is uploaded whole before the message. If that fails, send fails and no message
    // is made.
    const auto refused =
        run(ann_.conversations->send(chat_id, "hear this", std::nullopt, files, {}));
    ASSERT_TRUE(refused.is_error());
    EXPECT_EQ(refused.error().message, "voice upload failed");

    const auto sent = run(ann_.conversations->send(chat_id, "hear this", std::nullopt, files, {}));
    // The voice file's chunk was kept after the failure, so the same voice id can be sent again.
    ASSERT_TRUE(sent.has_value()) << "the file was kept for another try";
    ASSERT_EQ(sent.value().media.size(), 1U);
    EXPECT_EQ(sent.value().media[0].kind, "audio");
    EXPECT_FALSE(sent.value().media[0].uploading);
    const json file =
        stored_file(stored_message(chat_id, sent.value().message_id)["content"]["media"][0]["url"]);
    EXPECT_EQ(file["sha256"], sha256_hex(wav));
    EXPECT_TRUE(file["name"].get<std::string>().starts_with("rec_")) << file.dump();
    // As with "x.wav" in the single-file test, the stored name gets ".wav" added even though it
    // already ends in it.
    EXPECT_TRUE(file["name"].get<std::string>().ends_with(".wav.wav")) << file.dump();
    // Once the voice upload succeeds, its chunk file is deleted.
    EXPECT_FALSE(std::filesystem::exists(chunk_path(ann_.chunk_dir(), voice.value().id, 0)));
}

TEST_F(AttachmentsOnDevserver, AVoiceFileStaysBehindWhenAttachmentsAreSent) {
    const std::string chat_id = chat();
    const auto voice = run(ann_.attachments->add(chat_id, "", "", 4, true));
    ASSERT_TRUE(run(ann_.attachments->write_chunk(chat_id, voice.value().id, 0,
                                                  crypto::base64_encode(view_of("RIFF"))))
                    .has_value());
    const std::string id = pick(chat_id, "a.png", "image/png", random_bytes(1000, 10));
    // When both are given, only the attachment is sent; the voice file is not part of this
    // message.
    const auto sent = run(ann_.conversations->send(
        chat_id, "", std::nullopt, {.attachments = {id}, .voice_id = voice.value().id}, {}));
    ASSERT_TRUE(sent.has_value());
    ASSERT_EQ(sent.value().media.size(), 1U);
    EXPECT_EQ(sent.value().media[0].id, id);
    EXPECT_EQ(links_of(chat_id, sent.value().message_id).size(), 1U);
    // The voice chunk is still on disk, left for a later send.
    EXPECT_TRUE(std::filesystem::exists(chunk_path(ann_.chunk_dir(), voice.value().id, 0)));
}

TEST_F(AttachmentsOnDevserver, SingleFileCallsUploadFetchAndReplace) {
    const std::string bytes = random_bytes(3000, 11);
    // A single-file upload returns a link directly. The test asserts the stored name then gets
    // ".wav" added after "x.wav".
    const auto link = run(upload_file(
        ann_.api, FilePart{.name = "x.wav", .mime_type = "audio/wav", .bytes = bytes}, false, {}));
    ASSERT_TRUE(link.has_value());
    const json first = stored_file(link.value());
    EXPECT_EQ(first["name"], "x.wav.wav");
    EXPECT_EQ(first["sha256"], sha256_hex(bytes));

    // A link is fetched and sent as "corvexa" with the type it was served with.
    const auto copied = run(upload_from_link(ann_.api, link.value(), {}));
    ASSERT_TRUE(copied.has_value());
    const json copy = stored_file(copied.value());
    EXPECT_EQ(copy["sha256"], sha256_hex(bytes));
    EXPECT_TRUE(copy["name"].get<std::string>().starts_with("corvexa.")) << copy.dump();
    // A link that does not exist gives an error and no copy.
    EXPECT_TRUE(run(upload_from_link(ann_.api, link.value() + "-missing", {})).is_error());

    const std::string edited = random_bytes(500, 12);
    // replace_file returns a link, and the file stored at that link holds the edited bytes.
    const auto replaced =
        run(replace_file(ann_.api, link.value(),
                         FilePart{.name = "y.mp4", .mime_type = "video/mp4", .bytes = edited}, {}));
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(stored_file(replaced.value())["sha256"], sha256_hex(edited));
    // Another user's file is not theirs to replace.
    const auto foreign = run(replace_file(
        bob_.api, replaced.value(), FilePart{.name = "z", .mime_type = "", .bytes = "z"}, {}));
    ASSERT_TRUE(foreign.is_error());
    EXPECT_EQ(foreign.error().status, 403);
}

}  // namespace
}  // namespace corvexa::attachments
