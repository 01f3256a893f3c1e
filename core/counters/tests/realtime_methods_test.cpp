// counters.* and channels.* through a real dispatcher on a real runtime, against the devserver
// (counters) and a scripted WebSocket server (screens' channels), both on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "app/core_runtime.h"
#include "app/tests/bridge_connection.h"
#include "base/testing/run_on_loop.h"
#include "base/testing/temp_dir.h"
#include "counters/realtime_methods.h"
#include "devserver/devserver.h"
#include "scripted_websocket_server.h"
#include "store/keys/account.h"
#include "store/sync_store.h"

namespace corvexa::app {
namespace {

using corvexa::testing::TempDir;
using net::testing::eventually;
using net::testing::ScriptedWebSocketServer;
using nlohmann::json;
using testing::Connection;

// The error code that calls answer with when there is no result, as when no access token is
// stored.
constexpr int kNoResultCode = -32800;

// All four server settings use the given port: the primary under one host name, the other three
// under a second one.
net::ApiSettings settings_on_port(std::uint16_t port) {
    const std::string secondary = "http://test-api.localhost:" + std::to_string(port);
    return {.primary_api_server = "http://test-api-lb.localhost:" + std::to_string(port),
            .secondary_api_server = secondary,
            .file_storage_server = secondary,
            .distributed_file_storage_server = secondary,
            .production_build = false};
}

void store_access_token(const TempDir& dir, const std::string& token) {
    // The SyncStore is a local, so it is gone before the caller builds a runtime on the same
    // directory.
    store::SyncStore seeded(dir.path());
    seeded.set(store::Record::Account, store::keys::account::kAccessToken, token);
}

// The updates of one type a connection has received so far.
std::vector<json> updates_of(Connection& ui, std::string_view type) {
    std::vector<json> found;
    for (auto& update : ui.updates()) {
        if (update["params"]["type"] == type) {
            found.push_back(update["params"]);
        }
    }
    return found;
}

// The devserver listens on a port it picks itself (port 0) and is served on its own thread, with
// the /dev control routes enabled; each test creates the runtime through start_runtime. server_ is
// declared before serving_ because the thread calls server_.run().
class RealtimeOnDevserver : public ::testing::Test {
  protected:
    RealtimeOnDevserver() = default;
    RealtimeOnDevserver(const RealtimeOnDevserver&) = delete;
    RealtimeOnDevserver& operator=(const RealtimeOnDevserver&) = delete;
    RealtimeOnDevserver(RealtimeOnDevserver&&) = delete;
    RealtimeOnDevserver& operator=(RealtimeOnDevserver&&) = delete;
    // The runtime goes first, while the server still answers. Then stop comes before join, since
    // join waits for server_.run() on serving_ to return.
    ~RealtimeOnDevserver() override {
        runtime_.reset();
        server_.stop();
        serving_.join();
    }

    // POSTs a JSON body to a dev route and parses the answer. The request runs on a new thread
    // with its own event loop and client, apart from the runtime's loop. std::get throws if the
    // send yielded an error instead of a response.
    json dev(const std::string& path, const json& body) {
        net::HttpRequest request{.method = net::HttpMethod::Post,
                                 .url = server_.base_url() + path,
                                 .headers = {{"Content-Type", "application/json"}},
                                 .body = body.dump()};
        auto answer = std::async(std::launch::async, [&] {
            EventLoop loop;
            net::HttpClient http(loop.executor());
            return corvexa::testing::run_on_loop(loop, http.send(std::move(request), {}));
        });
        return json::parse(std::get<net::HttpResponse>(answer.get()).body);
    }

    void start_runtime(const std::optional<std::string>& username) {
        if (username) {
            // With a username, creates that account and stores its access token before the runtime
            // opens the directory; with nullopt the runtime starts with no token.
            store_access_token(dir_, dev("/dev/accounts", {{"username", *username}})["access"]);
        }
        // With the development tools' raw channels, as corvexa-web has them.
        runtime_ = std::make_unique<CoreRuntime>(
            CoreOptions{.data_dir = dir_.path(),
                        .api_settings = settings_on_port(server_.port()),
                        .add_methods = counters::add_raw_channel_methods});
    }

    // POSTs each body to `path` in turn on one client.
    void dev_each(const std::string& path, const std::vector<json>& bodies) {
        // Unlike dev, this reuses one loop and one client for every body and discards the answers.
        // The get() at the end blocks until every POST has been sent.
        std::async(std::launch::async, [&] {
            EventLoop loop;
            net::HttpClient http(loop.executor());
            for (const json& body : bodies) {
                net::HttpRequest request{.method = net::HttpMethod::Post,
                                         .url = server_.base_url() + path,
                                         .headers = {{"Content-Type", "application/json"}},
                                         .body = body.dump()};
                (void)corvexa::testing::run_on_loop(loop, http.send(std::move(request), {}));
            }
        }).get();
    }

    // The GET counterpart of dev, with the same separate thread and loop.
    json dev_get(const std::string& path) {
        net::HttpRequest request{.method = net::HttpMethod::Get, .url = server_.base_url() + path};
        auto answer = std::async(std::launch::async, [&] {
            EventLoop loop;
            net::HttpClient http(loop.executor());
            return corvexa::testing::run_on_loop(loop, http.send(std::move(request), {}));
        });
        return json::parse(std::get<net::HttpResponse>(answer.get()).body);
    }

    // How many sessions of the counters channel the server has (it sends each a "[]").
    int counters_sessions() {
        // The tests poll this with eventually, to wait until a channel has opened or closed on the
        // server.
        return dev("/dev/channels/send", {{"channel", "counters"}, {"frame", "[]"}})["sent"];
    }

    // Port 0 lets the server choose a free port, which server_.port() reports. dev_control enables
    // the /dev routes these tests call.
    devserver::DevServer server_{devserver::Options{.port = 0, .dev_control = true}};
    std::thread serving_{[this] { server_.run(); }};
    TempDir dir_;
    std::unique_ptr<CoreRuntime> runtime_;
};

TEST_F(RealtimeOnDevserver, TheRootsChannelReloadsTheCountersWhenTheyChange) {
    start_runtime("ann");
    auto ui = std::make_unique<Connection>(*runtime_);
    // A fresh runtime's record starts at zero calls, before any load.
    EXPECT_EQ(ui->call("counters.get")["result"]["calls"], 0);

    dev("/dev/counters", {{"username", "ann"}, {"counters", {{"chats", 2}}}});
    // reload fetches the server's counters and answers with the updated record.
    EXPECT_EQ(ui->call("counters.reload")["result"]["chats"], 2);

    EXPECT_EQ(ui->call("counters.openChannel")["result"], json({{"opened", true}}));
    // A second open still answers opened true, and the server sees only one session.
    EXPECT_EQ(ui->call("counters.openChannel")["result"], json({{"opened", true}}));
    ASSERT_TRUE(eventually([&] { return counters_sessions() == 1; }));

    // A change on the server reaches the record, and the UI, without anyone asking.
    dev("/dev/counters", {{"username", "ann"}, {"counters", {{"calls", 3}}}});
    ASSERT_TRUE(eventually([&] {
        const auto updates = updates_of(*ui, "counters");
        return !updates.empty() && updates.back()["counters"]["calls"] == 3;
    }));
    EXPECT_EQ(ui->call("counters.get")["result"]["calls"], 3);

    // The page goes: its channel closes and the next page starts from zero.
    ui.reset();
    ASSERT_TRUE(eventually([&] { return counters_sessions() == 0; }));
    Connection next_page(*runtime_);
    EXPECT_EQ(next_page.call("counters.get")["result"]["calls"], 0);
    EXPECT_EQ(next_page.call("counters.openChannel")["result"], json({{"opened", true}}));
    ASSERT_TRUE(eventually([&] { return counters_sessions() == 1; }));
}

TEST_F(RealtimeOnDevserver, PeriodicReloadStartsOnceAndStops) {
    start_runtime("ann");
    Connection ui(*runtime_);
    EXPECT_TRUE(ui.call("counters.startPeriodicReload").contains("result"));
    // A second start also answers with a result, not an error.
    EXPECT_TRUE(ui.call("counters.startPeriodicReload").contains("result"));
    EXPECT_TRUE(ui.call("counters.stopPeriodicReload").contains("result"));
    EXPECT_TRUE(ui.call("counters.recount").contains("result"));
}

TEST_F(RealtimeOnDevserver, WithoutATokenNoChannelOpens) {
    start_runtime(std::nullopt);
    Connection ui(*runtime_);
    // Without a token, both counters and screen channels answer with kNoResultCode, while
    // counters.reload still answers with a result of zero calls.
    EXPECT_EQ(ui.call("counters.openChannel")["error"]["code"], kNoResultCode);
    EXPECT_EQ(ui.call("channels.open",
                      {{"name", "messages"}, {"screen", "ChatDetails"}})["error"]["code"],
              kNoResultCode);
    EXPECT_EQ(ui.call("counters.reload")["result"]["calls"], 0);
    // No counters session ever reached the server.
    EXPECT_EQ(counters_sessions(), 0);
}

// The token is stored before the runtime is built, and the optional lets emplace happen after that
// in the constructor body. runtime_ is declared last, so it is destroyed before dir_ and server_.
class ScreenChannels : public ::testing::Test {
  protected:
    ScreenChannels() {
        store_access_token(dir_, "token-A");
        runtime_.emplace(CoreOptions{.data_dir = dir_.path(),
                                     .api_settings = settings_on_port(server_.port()),
                                     .add_methods = counters::add_raw_channel_methods});
    }

    // The frames a channel handed to the UI so far.
    std::vector<json> frames_of(Connection& ui, int handle) {
        // Collects the data of the channel updates for one handle, in the order they arrived.
        std::vector<json> data;
        for (const auto& update : updates_of(ui, "channel")) {
            if (update["handle"] == handle) {
                data.push_back(update["data"]);
            }
        }
        return data;
    }

    ScriptedWebSocketServer server_;
    TempDir dir_;
    std::optional<CoreRuntime> runtime_;
};

TEST_F(ScreenChannels, FramesReachTheScreenButControlFramesNeverDo) {
    auto ui = std::make_unique<Connection>(*runtime_);
    const json messages =
        ui->call("channels.open", {{"name", "messages"}, {"screen", "ChatDetails"}});
    // Handles are numbered from 1, in opening order.
    ASSERT_EQ(messages["result"]["handle"], 1) << messages;
    const json call = ui->call("channels.open", {{"name", "call"}, {"screen", "Call"}});
    ASSERT_EQ(call["result"]["handle"], 2) << call;
    ASSERT_TRUE(eventually([&] { return server_.open_connections() == 2; }));
    // Each connection's first frame is the token; this waits for the second connection's one too.
    ASSERT_TRUE(eventually([&] { return server_.frames(1).size() == 1; }));
    EXPECT_EQ(server_.frames(0), std::vector<std::string>{R"({"token":"token-A"})"});

    // Both open connections receive each sent frame. The two authentication texts and "[]" are
    // dropped; the object arrives parsed and "not json" arrives as a string.
    for (const char* frame : {"Authentication successful.", "Token is invalid or expired.", "[]",
                              R"({"chat":7})", "not json"}) {
        server_.send(frame);
    }
    ASSERT_TRUE(
        eventually([&] { return frames_of(*ui, 1).size() == 2 && frames_of(*ui, 2).size() == 2; }));
    EXPECT_EQ(frames_of(*ui, 1), (std::vector<json>{{{"chat", 7}}, "not json"}));
    EXPECT_EQ(frames_of(*ui, 2), (std::vector<json>{{{"chat", 7}}, "not json"}));
    // The first update names the screen and channel given when it was opened.
    const auto update = updates_of(*ui, "channel").front();
    EXPECT_EQ(update["screen"], "ChatDetails");
    EXPECT_EQ(update["channel"], "messages");

    // A string is sent as it is, and an object as its JSON text.
    EXPECT_TRUE(ui->call("channels.send", {{"handle", 1}, {"data", "hello"}}).contains("result"));
    EXPECT_TRUE(
        ui->call("channels.send", {{"handle", 1}, {"data", {{"a", 1}}}}).contains("result"));
    ASSERT_TRUE(eventually([&] { return server_.frames(0).size() == 3; }));
    EXPECT_EQ(server_.frames(0)[1], "hello");
    EXPECT_EQ(server_.frames(0)[2], R"({"a":1})");

    EXPECT_EQ(ui->call("channels.close", {{"handle", 1}})["result"], json({{"closed", true}}));
    // A second close answers closed false rather than an error, but sending on a closed handle
    // fails with -32000.
    EXPECT_EQ(ui->call("channels.close", {{"handle", 1}})["result"], json({{"closed", false}}));
    EXPECT_EQ(ui->call("channels.send", {{"handle", 1}, {"data", "x"}})["error"]["code"], -32000);
    // Only the call channel's connection stays open.
    ASSERT_TRUE(eventually([&] { return server_.open_connections() == 1; }));

    // The page goes: its channels close with it.
    ui.reset();
    ASSERT_TRUE(eventually([&] { return server_.open_connections() == 0; }));
}

TEST_F(ScreenChannels, OnlyKnownChannelsOpenAndQrLoginStaysInTheCore) {
    Connection ui(*runtime_);
    // Refused: qr-login, an unknown name, a missing screen, and a tagsList given as a string where
    // the accepted open below passes an array.
    const json refused[] = {
        {{"name", "qr-login"}, {"screen", "Login"}},
        {{"name", "echo"}, {"screen", "Chats"}},
        {{"name", "messages"}},
        {{"name", "new-timeline-items"}, {"screen", "Timeline"}, {"tagsList", "cats"}},
    };
    for (const auto& params : refused) {
        EXPECT_EQ(ui.call("channels.open", params)["error"]["code"], -32000) << params;
    }
    const json timeline = ui.call(
        "channels.open",
        {{"name", "new-timeline-items"}, {"screen", "Timeline"}, {"tagsList", {"cats", "dogs"}}});
    ASSERT_TRUE(timeline.contains("result")) << timeline;
    ASSERT_TRUE(eventually([&] { return server_.frames(0).size() == 1; }));
    // The first frame carries the token and the tags, renamed to tags_list.
    EXPECT_EQ(json::parse(server_.frames(0)[0]),
              json({{"token", "token-A"}, {"tags_list", {"cats", "dogs"}}}));
    // The only connection made went to the timeline path.
    EXPECT_EQ(server_.targets(), std::vector<std::string>{"/ws/new-timeline-items/"});
}

// A frame nested 100,000 deep (about 200 KB) reaches the screen as the text it is: nothing in
// the core parses or writes it out recursively, and the next frame still arrives.
TEST_F(ScreenChannels, ADeeplyNestedFrameReachesTheScreenAsText) {
    Connection ui(*runtime_);
    const json opened = ui.call("channels.open", {{"name", "messages"}, {"screen", "ChatDetails"}});
    ASSERT_TRUE(opened.contains("result")) << opened;
    ASSERT_TRUE(eventually([&] { return server_.frames(0).size() == 1; }));
    // 200,000 bytes of brackets, nested 100,000 deep.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    server_.send(deep);
    server_.send(R"({"chat":7})");
    ASSERT_TRUE(eventually([&] { return frames_of(ui, 1).size() == 2; }));
    // The deep frame arrives as a JSON string equal to the text sent, not as nested arrays.
    EXPECT_EQ(frames_of(ui, 1), (std::vector<json>{deep, {{"chat", 7}}}));
}

// 200 frames on the counters channel in a burst, while a load takes its time: one load in
// flight and one after it, not 200.
TEST_F(RealtimeOnDevserver, ABurstOfCounterFramesGivesAtMostTwoLoads) {
    start_runtime("ann");
    Connection ui(*runtime_);
    EXPECT_EQ(ui.call("counters.openChannel")["result"], json({{"opened", true}}));
    ASSERT_TRUE(eventually([&] { return counters_sessions() == 1; }));
    constexpr std::string_view kLoad = "/api-general/counters/v1/get/all/";
    // For the next 1000 counters loads, the devserver holds each answer for 3000 ms.
    dev("/dev/faults", {{"path", kLoad}, {"count", 1000}, {"delay_ms", 3000}});
    const auto loads = [&] {
        const auto requests = dev_get("/dev/requests");
        return std::count_if(requests.begin(), requests.end(),
                             [&](const json& entry) { return entry["path"] == kLoad; });
    };
    // Loads made before the burst are left out of the count.
    const auto before = loads();

    // The burst over one kept-alive connection: far quicker than one load.
    std::vector<json> frames;
    for (int frame = 0; frame < 200; ++frame) {
        frames.push_back({{"channel", "counters"}, {"frame", {{"n", frame}}}});
    }
    dev_each("/dev/channels/send", frames);
    // 20 seconds, because each delayed load takes at least 3.
    ASSERT_TRUE(eventually([&] { return loads() - before >= 2; }, std::chrono::seconds(20)));
    // Waits past the length of one slow load, so that a third load, if one started, would show up
    // in the log.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    // Two when the burst fits in one slow load, as it does here by far; a slow machine might
    // see a third cycle start, never dozens.
    EXPECT_LE(loads() - before, 3);
}

}  // namespace
}  // namespace corvexa::app
