// Opening channels by name: tokens, servers, addresses, first frames and the error rule, against
// a scripted WebSocket server on 127.0.0.1 that also answers the health checks.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/asio.h"
#include "base/event_loop.h"
#include "net/api_context.h"
#include "net/channel_open.h"
#include "net_test_support.h"
#include "scripted_websocket_server.h"
#include "socket_clock.h"
#include "store/keys/account.h"
#include "store/keys/system.h"
#include "store/store.h"

namespace corvexa::net {
namespace {

using nlohmann::json;
using testing::closed_port;
using testing::eventually;
using testing::ScriptedWebSocketServer;
using testing::SocketClock;
namespace account = store::keys::account;

class OpenChannel : public ::testing::Test {
  protected:
    OpenChannel() = default;
    OpenChannel(const OpenChannel&) = delete;
    OpenChannel& operator=(const OpenChannel&) = delete;
    OpenChannel(OpenChannel&&) = delete;
    OpenChannel& operator=(OpenChannel&&) = delete;
    // The cancel runs and finishes on the loop thread before the loop is stopped.
    ~OpenChannel() override {
        on_loop([this] { owner_.cancel(); });
        loop_.stop();
    }

    // Runs `work` on the loop thread and waits for its value; called from the loop thread itself
    // it would never return.
    template <class Work>
    auto on_loop(Work work) -> decltype(work()) {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        // The lambda can hold task by reference because result.get() does not return until the
        // task has run; an exception thrown by work is rethrown by get().
        asio::post(loop_.executor(), [&task] { task(); });
        return result.get();
    }

    void put(store::Record record, std::string_view key, const json& value) {
        store_.run_blocking([&](store::SyncStore& store) { store.set(record, key, value); });
    }
    json read(store::Record record, std::string_view key) {
        return store_.run_blocking([&](store::SyncStore& store) { return store.get(record, key); });
    }

    // Only on_message is set; frames are collected under mutex_ because they arrive on the loop
    // thread.
    Result<ChannelSocket> open(ChannelRequest request) {
        ChannelHandlers handlers{
            .on_message =
                [this](const std::string& text) {
                    const std::scoped_lock lock(mutex_);
                    messages_.push_back(text);
                },
        };
        return testing::run_on_loop(
            loop_, open_channel(channels_, std::move(request), std::move(handlers), owner_));
    }

    std::vector<std::string> messages() const {
        const std::scoped_lock lock(mutex_);
        return messages_;
    }

    [[nodiscard]] ApiSettings test_settings(std::string primary) const {
        const std::string secondary = "http://test-api.localhost:" + std::to_string(server_.port());
        return ApiSettings{.primary_api_server = std::move(primary),
                           .secondary_api_server = secondary,
                           .file_storage_server = secondary,
                           .distributed_file_storage_server = secondary,
                           .production_build = false};
    }

    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    // Collects the log lines that the token and error tests look for.
    testing::CapturedLogs logs_;
    // Declared before api_ and channels_, whose initializers use its port.
    ScriptedWebSocketServer server_;
    SocketClock clock_;
    testing::TempDir dir_;
    store::Store store_{dir_.path()};
    testing::FakeSleeper sleeper_;
    EventLoop loop_;
    HttpClient http_{loop_.executor()};
    WebSocketConnector connector_;
    ApiContext api_{
        .store = store_,
        .http = http_,
        .settings = test_settings("http://test-api-lb.localhost:" + std::to_string(server_.port())),
        .sleep = sleeper_.sleeper(),
    };
    // A 1 s min delay through clock_, so the tests decide when the socket's waits end.
    ChannelContext channels_{
        .api = api_, .connector = connector_, .timing = clock_.timing(std::chrono::seconds(1))};
    CancellationScope owner_;
};

TEST_F(OpenChannel, TheFirstFrameGoesAfterEveryOpenWithTheTokenOfTheOpening) {
    put(store::Record::Account, account::kAccessToken, "token-A");
    ASSERT_TRUE(open({.name = "counters"}).has_value());
    // The exact text of the frame, with only the token in it.
    const std::vector<std::string> first = {R"({"token":"token-A"})"};
    ASSERT_TRUE(eventually([&] { return server_.frames(0) == first; }));
    // An http:// server gives a ws:// address on the same host and port.
    EXPECT_EQ(server_.targets(), std::vector<std::string>{"/ws/counters/"});

    // A renewed token serves later openings only.
    put(store::Record::Account, account::kAccessToken, "token-B");
    // A broken connection; the reconnection still sends token-A, read when the channel was opened.
    server_.drop();
    ASSERT_TRUE(eventually([&] { return server_.frames(1) == first; }));
    // A clean close is followed by a reconnection too, again with token-A.
    server_.close(1000);
    ASSERT_TRUE(eventually([&] { return server_.frames(2) == first; }));
    EXPECT_EQ(server_.connections(), 3U);
}

TEST_F(OpenChannel, EachKindSendsItsFirstFrameWithTheChosenToken) {
    struct Case {
        ChannelRequest request;
        bool custom_backend;
        json expected;
    };
    const std::vector<Case> cases = {
        {{.name = "messages"}, false, {{"token", "personal"}}},
        {{.name = "new-blog-posts", .blog_id = 5}, false, {{"token", "personal"}, {"blog_id", 5}}},
        {{.name = "new-timeline-items", .tags_list = {"x", "y"}},
         false,
         {{"token", "personal"}, {"tags_list", {"x", "y"}}}},
        // With a custom backend, its server and the enterprise token.
        {{.name = "call"}, true, {{"token", "enterprise"}}},
    };
    // Both tokens are stored, so each case shows which one its kind picks.
    put(store::Record::Account, account::kAccessToken, "personal");
    put(store::Record::Account, account::kEnterpriseToken, "enterprise");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [request, custom, expected] = cases[i];
        // An empty backend means no custom backend; a non-empty one points the channel at the
        // scripted server and the enterprise token.
        put(store::Record::SystemData, store::keys::system::kBackendIp,
            custom ? json(server_.api_server()) : json(""));
        auto socket = open(request);
        ASSERT_TRUE(socket.has_value()) << request.name;
        // Each case opens a fresh connection, so the i-th connection holds this case's frames.
        ASSERT_TRUE(eventually([&] { return server_.frames(i).size() == 1; })) << request.name;
        EXPECT_EQ(json::parse(server_.frames(i)[0]), expected) << request.name;
        EXPECT_EQ(server_.targets()[i], "/ws/" + request.name + "/");
        // Closed so it cannot reconnect and shift the connection indexes of later cases.
        on_loop([&] { socket.value().close(); });
    }
}

// No token is stored in this test at all.
TEST_F(OpenChannel, QrLoginNeedsNoTokenAndSendsNothing) {
    auto socket = open({.name = "qr-login"});
    ASSERT_TRUE(socket.has_value());
    // The server can only send once the connection is open.
    ASSERT_TRUE(eventually([&] { return server_.open_connections() == 1; }));
    server_.send("client-7");
    ASSERT_TRUE(eventually([&] { return messages() == std::vector<std::string>{"client-7"}; }));
    // No first frame was sent, not even an empty one.
    EXPECT_TRUE(server_.frames(0).empty());
    EXPECT_EQ(server_.targets(), std::vector<std::string>{"/ws/qr-login/"});
}

TEST_F(OpenChannel, KindsThatNeedATokenOpenNothingWithoutOne) {
    const std::pair<std::string, std::string> cases[] = {
        {"messages", "Access token is not available for mainSocket()"},
        {"new-blog-posts", "Access token is not available for blogSocket()"},
        {"new-timeline-items", "Access token is not available for timelineSocket()"},
    };
    // No token is stored here, so each of these kinds must give no result rather than an error.
    for (const auto& [name, log] : cases) {
        EXPECT_TRUE(open({.name = name}).is_no_result()) << name;
        const auto lines = logs_.debug();
        // The captured debug lines carry a leading "|" before the message.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "|" + log), lines.end()) << name;
    }
    // An unknown name is an error, unlike a missing token.
    const auto unknown = open({.name = "echo"});
    ASSERT_TRUE(unknown.is_error());
    EXPECT_EQ(unknown.error().message, "unknown channel: echo");
    // Neither the refused opens nor the unknown name reached the server, not even as an unanswered
    // upgrade.
    EXPECT_EQ(server_.connections() + server_.unanswered_upgrades(), 0U);
}

TEST_F(OpenChannel, AnErrorForgetsTheRememberedServerAndResolvesAgain) {
    // The primary is down, so the secondary is chosen and remembered (reused without a health
    // check in a test build until it is forgotten).
    api_.settings = test_settings("http://test-api-lb.localhost:" + std::to_string(closed_port()));
    put(store::Record::Account, account::kAccessToken, "token-A");
    // Held so that, after the error, the socket waits before its next attempt until the test lets
    // it go.
    clock_.set_mode(SocketWait::BeforeAttempt, SocketClock::Mode::Held);
    // The server answers each upgrade with 404, which makes the first attempt an error.
    server_.refuse_upgrades(404);

    ASSERT_TRUE(open({.name = "counters"}).has_value());
    // The refused upgrade has been asked when the open answers; the resolution after its error may
    // already have followed on a busy machine.
    EXPECT_GE(server_.plain_requests(), 1U);
    ASSERT_TRUE(eventually([&] { return server_.plain_requests() == 2; }));
    // The secondary is what got stored as the chosen server.
    ASSERT_TRUE(eventually([&] {
        return read(store::Record::ApiServer, store::keys::api_server::kApiServer) ==
               api_.settings.secondary_api_server;
    }));
    const auto lines = logs_.debug();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) {
                               // The error is logged with the upgrade failure in it.
                               return line.starts_with("WebSocket error:|upgrade");
                           }),
              lines.end());

    // The socket keeps its address: the next attempt goes to the same server.
    server_.refuse_upgrades(0);
    clock_.elapse(SocketWait::BeforeAttempt);
    // The first frame arrives on connection 0: the refused upgrade never became a connection, and
    // the socket kept its address.
    ASSERT_TRUE(eventually([&] { return server_.frames(0).size() == 1; }));
}

}  // namespace
}  // namespace corvexa::net
