// The reconnecting socket against a scripted WebSocket server on 127.0.0.1, with the socket's
// waits driven by the test.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "base/asio.h"
#include "base/event_loop.h"
#include "net/channel_socket.h"
#include "net_test_support.h"
#include "scripted_websocket_server.h"
#include "socket_clock.h"

namespace corvexa::net {
namespace {

using std::chrono::milliseconds;
using testing::closed_port;
using testing::eventually;
using testing::ScriptedWebSocketServer;
using testing::SocketClock;
using Mode = SocketClock::Mode;
using Events = std::vector<std::string>;

class ChannelSocketTest : public ::testing::Test {
  protected:
    ChannelSocketTest() = default;
    ChannelSocketTest(const ChannelSocketTest&) = delete;
    ChannelSocketTest& operator=(const ChannelSocketTest&) = delete;
    ChannelSocketTest(ChannelSocketTest&&) = delete;
    ChannelSocketTest& operator=(ChannelSocketTest&&) = delete;
    // The cancel finishes on the loop thread before the loop is stopped.
    ~ChannelSocketTest() override {
        on_loop([this] { owner_.cancel(); });
        loop_.stop();
    }

    // Runs `work` on the loop thread and returns its value; task can be held by reference because
    // result.get() waits until it has run.
    template <class Work>
    auto on_loop(Work work) -> decltype(work()) {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        asio::post(loop_.executor(), [&task] { task(); });
        return result.get();
    }

    // A socket whose handlers record what happens; its open handler sends `greeting` if any.
    ChannelSocket start(const std::string& address, milliseconds min_delay = milliseconds(1000),
                        std::string greeting = {}) {
        ChannelHandlers handlers{
            .on_open =
                [this, greeting](const ChannelSocket& socket) {
                    record("open");
                    if (!greeting.empty()) {
                        socket.send(greeting);
                    }
                },
            .on_message = [this](const std::string& text) { record("message:" + text); },
            .on_error = [this](const std::string& error) { record("error:" + error); },
            .on_close = [this] { record("close"); },
        };
        // The socket is constructed on the loop thread, and given back to the test through
        // on_loop.
        return on_loop([&] {
            // The clock's timing lets the test hold, release and record each of the socket's
            // waits.
            return ChannelSocket(loop_.executor(), connector_, address, handlers,
                                 clock_.timing(min_delay), owner_);
        });
    }

    [[nodiscard]] std::string channel_address() const {
        return "ws://127.0.0.1:" + std::to_string(server_.port()) + "/ws/counters/";
    }

    // Called from the loop thread by the handlers while the test reads, hence the lock.
    void record(std::string event) {
        const std::scoped_lock lock(mutex_);
        events_.push_back(std::move(event));
    }
    [[nodiscard]] Events events() const {
        const std::scoped_lock lock(mutex_);
        return events_;
    }
    [[nodiscard]] std::size_t count(const std::string& event) const {
        const Events seen = events();
        return static_cast<std::size_t>(std::count(seen.begin(), seen.end(), event));
    }

    mutable std::mutex mutex_;
    Events events_;
    // server_ and clock_ are declared before loop_, so they are destroyed after the loop and its
    // sockets.
    ScriptedWebSocketServer server_;
    SocketClock clock_;
    EventLoop loop_;
    WebSocketConnector connector_;
    CancellationScope owner_;
};

TEST_F(ChannelSocketTest, FramesQueuedWhileDisconnectedGoOutInOrderBeforeTheOpenHandlersFrame) {
    // Holding the stable wait keeps the attempt count from starting again while the test runs.
    clock_.set_mode(SocketWait::BeforeAttempt, Mode::Held);
    clock_.set_mode(SocketWait::Stable, Mode::Held);
    const ChannelSocket socket = start(channel_address(), milliseconds(1000), "first");
    // The first connection gets only the open handler's greeting.
    ASSERT_TRUE(eventually([&] { return server_.frames(0).size() == 1; }));

    server_.drop();
    // The socket is now disconnected, waiting before its next attempt.
    ASSERT_TRUE(eventually([&] { return clock_.held(SocketWait::BeforeAttempt) == 1; }));
    // Frames sent while disconnected are queued, not dropped.
    on_loop([&] {
        for (const char* text : {"q1", "q2", "q3"}) {
            socket.send(text);
        }
    });
    EXPECT_EQ(on_loop([&] { return socket.queued(); }), 3U);

    // Releasing the wait lets the socket reconnect.
    clock_.elapse(SocketWait::BeforeAttempt);
    ASSERT_TRUE(eventually([&] { return server_.frames(1).size() == 4; }));
    // The queued frames go first, in the order they were sent, then the frame the open handler
    // sends.
    EXPECT_EQ(server_.frames(1), (std::vector<std::string>{"q1", "q2", "q3", "first"}));

    // While open, a frame goes out at once.
    on_loop([&] { socket.send("live"); });
    ASSERT_TRUE(eventually([&] { return server_.frames(1).size() == 5; }));
    EXPECT_EQ(server_.frames(0), std::vector<std::string>{"first"});
}

TEST_F(ChannelSocketTest, HandlersSeeFramesAndTellACleanCloseFromABrokenConnection) {
    clock_.set_mode(SocketWait::BeforeAttempt, Mode::Held);
    start(channel_address());
    ASSERT_TRUE(eventually([&] { return server_.open_connections() == 1; }));
    server_.send("hello");
    server_.send("Token is invalid or expired.");
    // open and two messages: the control text reaches on_message like any other frame.
    ASSERT_TRUE(eventually([&] { return events().size() == 3; }));

    // A clean close with code 1000.
    server_.close(1000);
    ASSERT_TRUE(eventually([&] { return clock_.held(SocketWait::BeforeAttempt) == 1; }));
    clock_.elapse(SocketWait::BeforeAttempt);
    ASSERT_TRUE(eventually([&] { return server_.open_connections() == 1 && count("open") == 2; }));

    // A broken connection, which is reported as an error before the close.
    server_.drop();
    ASSERT_TRUE(eventually([&] { return clock_.held(SocketWait::BeforeAttempt) == 1; }));
    const Events seen = events();
    // open, two messages, close, open, error, close: the clean close gave no error.
    ASSERT_EQ(seen.size(), 7U);
    EXPECT_EQ(
        Events(seen.begin(), seen.begin() + 5),
        (Events{"open", "message:hello", "message:Token is invalid or expired.", "close", "open"}));
    EXPECT_TRUE(seen[5].starts_with("error:")) << seen[5];
    EXPECT_EQ(seen[6], "close");
}

TEST_F(ChannelSocketTest, DelaysFollowTheBackoffAndStayCappedAfterTenFailedAttempts) {
    // Every connect to this port is refused, so each attempt fails.
    const std::string nowhere = "ws://127.0.0.1:" + std::to_string(closed_port()) + "/ws/call/";
    const ChannelSocket socket = start(nowhere, milliseconds(1000));
    // Thirteen waits is enough to reach the cap and stay on it three times.
    ASSERT_TRUE(eventually([&] { return clock_.waits(SocketWait::BeforeAttempt).size() >= 13; }));
    on_loop([&] { socket.close(); });

    const auto waits = clock_.waits(SocketWait::BeforeAttempt);
    // Attempts 1 to 13 of the backoff: the first wait is already the 1000 ms min, and attempt 0's
    // zero delay is not among them.
    const std::vector<milliseconds> expected = {
        milliseconds(1000), milliseconds(1300),  milliseconds(1690),  milliseconds(2197),
        milliseconds(2856), milliseconds(3713),  milliseconds(4827),  milliseconds(6275),
        milliseconds(8157), milliseconds(10000), milliseconds(10000), milliseconds(10000),
        milliseconds(10000)};
    EXPECT_EQ(std::vector<milliseconds>(waits.begin(), waits.begin() + 13), expected);
    // Every failed attempt is an error followed by a close; none opened.
    const Events seen = events();
    ASSERT_GE(seen.size(), 26U);
    // Checked in pairs: error, then close.
    for (std::size_t i = 0; i + 1 < seen.size(); i += 2) {
        EXPECT_TRUE(seen[i].starts_with("error:connect")) << seen[i];
        EXPECT_EQ(seen[i + 1], "close");
    }
}

TEST_F(ChannelSocketTest, AStableConnectionStartsTheCountAgain) {
    // Held, so each connection stays unstable until the test releases its stable wait.
    clock_.set_mode(SocketWait::Stable, Mode::Held);
    start(channel_address(), milliseconds(2000));

    // Two connections dropped before they were stable: the count goes on.
    for (std::size_t connection = 1; connection <= 2; ++connection) {
        ASSERT_TRUE(eventually([&] { return server_.open_connections() == 1; }));
        ASSERT_TRUE(eventually([&] { return server_.connections() == connection; }));
        // Dropped before its stable wait ended, so the next delay grows.
        server_.drop();
    }
    ASSERT_TRUE(eventually([&] { return server_.connections() == 3; }));
    ASSERT_TRUE(eventually([&] { return clock_.held(SocketWait::Stable) == 1; }));
    // The third connection becomes stable.
    clock_.elapse(SocketWait::Stable);
    ASSERT_TRUE(eventually([&] { return clock_.held(SocketWait::Stable) == 0; }));
    // An empty task that waits until what the released wait posted on the loop has run, before the
    // next drop.
    on_loop([] {});  // the stable wait's owner has run

    server_.drop();
    ASSERT_TRUE(eventually([&] { return server_.connections() == 4; }));
    // 2000, then 2000 × 1.3 = 2600, then 2000 again because the stable connection started the
    // count over.
    EXPECT_EQ(
        clock_.waits(SocketWait::BeforeAttempt),
        (std::vector<milliseconds>{milliseconds(2000), milliseconds(2600), milliseconds(2000)}));
    // One 5000 ms stable wait for each of the four connections that opened.
    EXPECT_EQ(clock_.waits(SocketWait::Stable), std::vector<milliseconds>(4, milliseconds(5000)));
}

TEST_F(ChannelSocketTest, AnAttemptNotOpenWithinItsTimeIsAnErrorAndTheNextAttemptFollows) {
    clock_.set_mode(SocketWait::OpenTimeout, Mode::Held);
    // The server leaves every upgrade unanswered, so no attempt can open.
    server_.hold_upgrades(true);
    start(channel_address());
    ASSERT_TRUE(eventually([&] { return clock_.held(SocketWait::OpenTimeout) == 1; }));
    ASSERT_TRUE(eventually([&] { return server_.unanswered_upgrades() == 1; }));

    // The first attempt's timeout ends: it is an error, then a close, and the next attempt follows
    // after its delay.
    clock_.elapse(SocketWait::OpenTimeout);
    ASSERT_TRUE(eventually([&] { return server_.unanswered_upgrades() == 2; }));
    EXPECT_EQ(events(), (Events{"error:TIMEOUT", "close"}));

    // Upgrades are answered again, but the second attempt is still pending.
    server_.hold_upgrades(false);
    ASSERT_TRUE(eventually([&] { return clock_.held(SocketWait::OpenTimeout) == 1; }));
    // This ends the second attempt too; the third one, after the 1300 ms wait, is answered and
    // opens.
    clock_.elapse(SocketWait::OpenTimeout);
    ASSERT_TRUE(eventually([&] { return count("open") == 1; }));
    // Three attempts, each with a 4000 ms timeout.
    EXPECT_EQ(clock_.waits(SocketWait::OpenTimeout),
              std::vector<milliseconds>(3, milliseconds(4000)));
    EXPECT_EQ(clock_.waits(SocketWait::BeforeAttempt),
              (std::vector<milliseconds>{milliseconds(1000), milliseconds(1300)}));
}

TEST_F(ChannelSocketTest, ClosingStopsEverythingWhetherOpenOrWaiting) {
    clock_.set_mode(SocketWait::BeforeAttempt, Mode::Held);
    const ChannelSocket open_one = start(channel_address());
    ASSERT_TRUE(eventually([&] { return server_.open_connections() == 1; }));
    // Closing an open socket ends its connection on the server.
    on_loop([&] { open_one.close(); });
    ASSERT_TRUE(eventually([&] { return server_.open_connections() == 0; }));
    EXPECT_EQ(on_loop([&] { return open_one.state(); }), SocketState::Closed);

    // The second socket waits to reconnect when its owner goes away.
    const ChannelSocket waiting_one = start(channel_address());
    ASSERT_TRUE(eventually([&] { return server_.open_connections() == 1; }));
    server_.drop();
    ASSERT_TRUE(eventually([&] { return clock_.held(SocketWait::BeforeAttempt) == 1; }));
    // Cancelling the owner while the socket waits to reconnect closes it.
    on_loop([&] { owner_.cancel(); });
    // The cancel also ends the held wait.
    ASSERT_TRUE(eventually([&] { return clock_.held(SocketWait::BeforeAttempt) == 0; }));
    // A send after the close is discarded, not queued.
    on_loop([&] { waiting_one.send("dropped"); });

    const Events before = events();
    server_.send("after close");
    // Time for any late reconnection or handler call to show up.
    std::this_thread::sleep_for(milliseconds(100));
    // Two: one for each socket, and no reconnection after either close.
    EXPECT_EQ(server_.connections(), 2U);
    EXPECT_EQ(events(), before);
    EXPECT_EQ(on_loop([&] { return waiting_one.state(); }), SocketState::Closed);
    EXPECT_EQ(on_loop([&] { return waiting_one.queued(); }), 0U);
}

}  // namespace
}  // namespace corvexa::net
