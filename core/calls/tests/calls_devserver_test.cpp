// Calls against the in-process devserver, with two clients made as the app makes them: a call
// declined by its callee (dropped for the caller), one never answered (missed for the callee),
// one accepted, joined and closed (both histories show its duration), the incoming-call poll
// (announced once, held on the call screen, going on after a failure), the `call` channel's
// frames and its reopening, the history's cache and search, and the chat a call was started from.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "calls/calls_service.h"
#include "devserver/testing/local_devserver.h"
#include "net_test_support.h"
#include "scripted_websocket_server.h"
#include "store/keys/account.h"
#include "store/keys/chats.h"
#include "store/keys/collections.h"
#include "store/keys/system.h"
#include "store/store.h"

namespace corvexa::calls {
namespace {

using net::testing::eventually;
using net::testing::run_on_loop;
using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;
namespace account = store::keys::account;

constexpr std::string_view kMeetingServer = "http://meet.localhost:8787";

struct Client {
    Client(EventLoop& loop, net::HttpClient& http, corvexa::testing::LocalDevserver& server,
           const std::string& name)
        : username(name),
          api{.store = store,
              .http = http,
              .settings = server.api_settings(),
              .sleep = sleeper.sleeper(),
              .publish_update =
                  [this](const json& update) {
                      const std::scoped_lock lock(mutex);
                      published.push_back(update);
                  }},
          service(std::make_shared<CallsService>(CallsServices{
              .api = api,
              .loop = loop.executor(),
              .send_action = [this](std::string chat_id, std::string action,
                                    CancellationScope) -> Task<Result<Done>> {
                  const std::scoped_lock lock(mutex);
                  actions.push_back(chat_id + " " + action);
                  co_return Done{};
              },
              .meeting_server = std::string(kMeetingServer),
              .now =
                  [this] {
                      const std::scoped_lock lock(mutex);
                      return now;
                  },
              .channel_timing =
                  net::SocketTiming{
                      .sleep = [this](net::SocketWait wait, milliseconds duration,
                                      const CancellationScope& scope) -> Task<SleepOutcome> {
                          if (wait == net::SocketWait::BeforeAttempt) {
                              const std::scoped_lock lock(mutex);
                              reconnect_waits.push_back(duration);
                          }
                          // The reopening's wait is shortened; the others keep their length.
                          co_return co_await sleep_for(
                              wait == net::SocketWait::BeforeAttempt ? milliseconds(1) : duration,
                              scope);
                      },
                      .draw_min_delay = [] { return milliseconds(1000); }}})) {
        const json tokens = server.make_account(name);
        store.run_blocking([&](store::SyncStore& sync) {
            sync.set(store::Record::Account, account::kAccessToken, tokens["access"]);
            sync.set(store::Record::Account, account::kRefreshToken, tokens["refresh"]);
            sync.set(store::Record::Account, account::kUsername, name);
            sync.set(store::Record::Account, account::kMainEmail, name + "@example.org");
        });
    }

    std::vector<json> updates(std::string_view type) {
        const std::scoped_lock lock(mutex);
        std::vector<json> found;
        for (const json& update : published) {
            if (update.value("type", "") == type) {
                found.push_back(update);
            }
        }
        return found;
    }
    void advance(seconds by) {
        const std::scoped_lock lock(mutex);
        now += by;
    }

    std::string username;
    net::testing::TempDir dir;
    store::Store store{dir.path()};
    net::testing::FakeSleeper sleeper;
    std::mutex mutex;
    std::vector<json> published;
    std::vector<std::string> actions;
    std::vector<milliseconds> reconnect_waits;
    dates::Moment now{std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} +
                      std::chrono::hours{9}};
    net::ApiContext api;
    std::shared_ptr<CallsService> service;
};

class CallsOnDevserver : public ::testing::Test {
  protected:
    ~CallsOnDevserver() override {
        on_loop([&] {
            ann_.service->stop_incoming_poll();
            bob_.service->stop_incoming_poll();
        });
        page_.cancel();
        loop_.stop();
    }

    template <class T>
    T run(Task<T> task) {
        return run_on_loop(loop_, std::move(task));
    }
    // Runs `action` on the loop, where the service lives.
    void on_loop(const std::function<void()>& action) {
        run([](const std::function<void()>& act) -> Task<int> {
            act();
            co_return 0;
        }(action));
    }

    // Ann calls Bob: the screen's answer.
    api::CallScreen call_bob() {
        auto screen = run(ann_.service->open_screen({.to = "bob_c", .crn = "call_given"}, {}));
        EXPECT_TRUE(screen.has_value());
        return screen.has_value() ? screen.value() : api::CallScreen{};
    }

    // The kind of the newest record of a user's history.
    std::string newest_kind(Client& client) {
        const auto history = run(client.service->history({}));
        EXPECT_TRUE(history.has_value());
        if (!history.has_value() || history.value().days.empty()) {
            return "none";
        }
        return history.value().days.front().rows.front().kind;
    }
    api::CallRow newest_row(Client& client) {
        const auto history = run(client.service->history({}));
        EXPECT_TRUE(history.has_value() && !history.value().days.empty());
        return history.value().days.front().rows.front();
    }

    EventLoop loop_;
    net::HttpClient http_{loop_.executor()};
    corvexa::testing::LocalDevserver server_{loop_, http_};
    Client ann_{loop_, http_, server_, "ann_c"};
    Client bob_{loop_, http_, server_, "bob_c"};
    CancellationScope page_;
};

TEST_F(CallsOnDevserver, ADeclinedCallIsDroppedForTheCallerAndTheRingingViewSendsNothing) {
    on_loop([&] { bob_.service->start_incoming_poll(page_); });
    const api::CallScreen calling = call_bob();
    EXPECT_EQ(calling.mode, "outgoing");
    EXPECT_TRUE(calling.room_name.starts_with("call_")) << calling.room_name;
    EXPECT_NE(calling.room_name, "call_given");
    EXPECT_EQ(calling.others, std::vector<std::string>{"bob_c"});
    EXPECT_EQ(calling.label, "@bob_c");
    EXPECT_TRUE(calling.meeting.configured);
    EXPECT_EQ(calling.meeting.domain, "meet.localhost:8787");
    EXPECT_EQ(calling.meeting.script_url, std::string(kMeetingServer) + "/external_api.js");
    EXPECT_EQ(calling.meeting.options["roomName"], calling.room_name);
    EXPECT_EQ(calling.meeting.options["userInfo"]["email"], "ann_c@example.org");

    // Bob's poll finds the call within one round, and announces it once only.
    ASSERT_TRUE(eventually([&] { return !bob_.updates("calls.incoming").empty(); }));
    const auto rounds = bob_.sleeper.requested().size();
    ASSERT_TRUE(eventually([&] { return bob_.sleeper.requested().size() > rounds + 3; }));
    const auto incoming = bob_.updates("calls.incoming");
    ASSERT_EQ(incoming.size(), 1U);
    EXPECT_EQ(incoming[0]["from"], "ann_c");
    EXPECT_EQ(incoming[0]["crn"], calling.room_name);
    EXPECT_EQ(bob_.sleeper.requested().front(), kIncomingPollPeriod);
    EXPECT_TRUE(ann_.updates("calls.incoming").empty());

    server_.served();
    const auto ringing =
        run(bob_.service->open_screen({.from = "ann_c", .crn = calling.room_name}, {}));
    ASSERT_TRUE(ringing.has_value());
    EXPECT_EQ(ringing.value().mode, "incoming");
    ASSERT_TRUE(ringing.value().caller.has_value());
    EXPECT_EQ(ringing.value().caller->username, "ann_c");
    for (const std::string& line : server_.served(false)) {
        EXPECT_EQ(line.find("/update/"), std::string::npos) << line;
    }
    EXPECT_EQ(newest_kind(bob_), "missed");

    ASSERT_TRUE(run(bob_.service->decline(calling.room_name, {})).has_value());
    EXPECT_EQ(newest_kind(ann_), "dropped");
    EXPECT_EQ(newest_kind(bob_), "missed");
}

TEST_F(CallsOnDevserver, ACallNeverAnsweredIsMissedForTheCallee) {
    // Cancelled by the caller before anyone answered: never marked accepted.
    const api::CallScreen cancelled = call_bob();
    ASSERT_TRUE(run(ann_.service->cancel(cancelled.room_name, {})).has_value());
    EXPECT_EQ(newest_kind(ann_), "dropped");
    EXPECT_EQ(newest_kind(bob_), "missed");

    // The caller's meeting closed without a join and without an answer.
    ann_.advance(seconds(60));
    const api::CallScreen closed = call_bob();
    const auto duration = run(ann_.service->meeting_closed(closed.room_name, {}));
    ASSERT_TRUE(duration.has_value());
    EXPECT_EQ(duration.value(), 0);
    const api::CallRow ann_row = newest_row(ann_);
    EXPECT_EQ(ann_row.room_name, closed.room_name);
    EXPECT_EQ(ann_row.kind, "outgoing");
    EXPECT_EQ(ann_row.duration_label, "00:00:00");
    const api::CallRow bob_row = newest_row(bob_);
    EXPECT_EQ(bob_row.kind, "missed");
    EXPECT_EQ(bob_row.duration_label, "");
}

TEST_F(CallsOnDevserver, AnAcceptedCallShowsItsDurationInBothHistoriesAndLeavesItsChat) {
    run(ann_.store.set(store::Record::SystemData, store::keys::system::kCallChatId, "chat-7"));
    const api::CallScreen calling = call_bob();
    ASSERT_TRUE(run(bob_.service->accept(calling.room_name, {})).has_value());
    EXPECT_EQ(newest_kind(ann_), "active");
    EXPECT_EQ(newest_row(ann_).menu.front().action, "rejoin");

    on_loop([&] {
        ann_.service->meeting_joined(calling.room_name);
        bob_.service->meeting_joined(calling.room_name);
    });
    ann_.advance(seconds(3725));
    const auto duration = run(ann_.service->meeting_closed(calling.room_name, {}));
    ASSERT_TRUE(duration.has_value());
    EXPECT_EQ(duration.value(), 3725);
    EXPECT_EQ(ann_.actions, std::vector<std::string>{"chat-7 leave_call"});
    EXPECT_TRUE(
        run(ann_.store.get(store::Record::SystemData, store::keys::system::kCallChatId)).is_null());

    const api::CallRow ann_row = newest_row(ann_);
    EXPECT_EQ(ann_row.kind, "outgoing");
    EXPECT_EQ(ann_row.duration_label, "01:02:05");
    const api::CallRow bob_row = newest_row(bob_);
    EXPECT_EQ(bob_row.kind, "incoming");
    EXPECT_EQ(bob_row.duration_label, "01:02:05");

    const auto details = run(bob_.service->details(bob_row.call_id, {}));
    ASSERT_TRUE(details.has_value());
    EXPECT_EQ(details.value().kind, "incoming");
    EXPECT_EQ(details.value().duration_label, "01:02:05");
    ASSERT_EQ(details.value().participants.size(), 2U);
    EXPECT_FALSE(details.value().participants[0].is_self);
    EXPECT_TRUE(details.value().participants[1].is_self);
}

TEST_F(CallsOnDevserver, TheIncomingPollIsHeldOnTheCallScreenAndGoesOnAfterAFailure) {
    on_loop([&] {
        bob_.service->path_changed("/calls/call");
        bob_.service->start_incoming_poll(page_);
    });
    server_.dev(
        net::HttpMethod::Post, "/dev/faults",
        {{"path", "/api-general/calls/v1/call-incomings/"}, {"method", "GET"}, {"status", 500}});
    const api::CallScreen calling = call_bob();
    const auto rounds = bob_.sleeper.requested().size();
    ASSERT_TRUE(eventually([&] { return bob_.sleeper.requested().size() > rounds + 3; }));
    EXPECT_TRUE(bob_.updates("calls.incoming").empty());

    // Off the call screen: the first request fails (the fault), the next finds the call.
    on_loop([&] { bob_.service->path_changed("/chats"); });
    ASSERT_TRUE(eventually([&] { return !bob_.updates("calls.incoming").empty(); }));
    EXPECT_EQ(bob_.updates("calls.incoming")[0]["crn"], calling.room_name);

    // Stopped: nothing more is asked for.
    on_loop([&] { bob_.service->stop_incoming_poll(); });
    server_.served();
    const auto stopped_at = bob_.sleeper.requested().size();
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_LE(bob_.sleeper.requested().size(), stopped_at + 1);
}

TEST_F(CallsOnDevserver, AFrameEndingTheOpenRoomEndsTheScreenAndTheChannelComesBack) {
    const api::CallScreen calling = call_bob();
    ASSERT_TRUE(run(bob_.service->open_channel(calling.room_name, page_)).has_value());
    const auto send = [&](const json& frame) {
        return server_
            .dev(net::HttpMethod::Post, "/dev/channels/send",
                 {{"channel", "call"}, {"username", "bob_c"}, {"frame", frame}})
            .value("sent", 0);
    };
    ASSERT_TRUE(eventually([&] { return send("[]") > 0; }));

    // Frames that must be ignored: another room, not ended, not a list, not JSON, too deep.
    const json ignored[] = {
        json::array({{{"room_name", "call_other"}, {"is_ended", true}}}),
        json::array({{{"room_name", calling.room_name}, {"is_ended", false}}}),
        json::array({{{"room_name", calling.room_name}, {"is_ended", "yes"}}}),
        json{{"room_name", calling.room_name}, {"is_ended", true}},
        json::array({json::array({calling.room_name, true})}),
        "not json [",
        std::string(5000, '[') + std::string(5000, ']'),
        "Token is invalid or expired.",
    };
    for (const json& frame : ignored) {
        EXPECT_EQ(send(frame), 1);
    }
    // The call ends for real (Ann cancels): Bob's screen hears it through the devserver.
    ASSERT_TRUE(run(ann_.service->cancel(calling.room_name, {})).has_value());
    ASSERT_TRUE(eventually([&] { return !bob_.updates("calls.ended").empty(); }));
    const auto ended = bob_.updates("calls.ended");
    ASSERT_EQ(ended.size(), 1U);
    EXPECT_EQ(ended[0]["roomName"], calling.room_name);

    // The server drops the channel: it comes back after 2.5 s.
    server_.dev(net::HttpMethod::Post, "/dev/channels/close", {{"channel", "call"}});
    ASSERT_TRUE(eventually([&] {
        const std::scoped_lock lock(bob_.mutex);
        return !bob_.reconnect_waits.empty();
    }));
    {
        const std::scoped_lock lock(bob_.mutex);
        EXPECT_EQ(bob_.reconnect_waits.front(), kChannelReopenDelay);
    }
    ASSERT_TRUE(eventually([&] { return send("[]") > 0; }));
    EXPECT_EQ(send(json::array({{{"room_name", calling.room_name}, {"is_ended", true}}})), 1);
    ASSERT_TRUE(eventually([&] { return bob_.updates("calls.ended").size() == 2; }));

    // Closed for good: no session is left.
    on_loop([&] { bob_.service->close_channel(); });
    ASSERT_TRUE(eventually([&] { return send("[]") == 0; }));
}

TEST_F(CallsOnDevserver, TheHistoryIsCachedSearchedFilteredAndCleared) {
    const api::CallScreen first = call_bob();
    ASSERT_TRUE(run(bob_.service->decline(first.room_name, {})).has_value());
    ann_.advance(seconds(30));
    const api::CallScreen second = call_bob();
    ASSERT_TRUE(run(ann_.service->meeting_closed(second.room_name, {})).has_value());

    const auto history = run(ann_.service->history({}));
    ASSERT_TRUE(history.has_value());
    ASSERT_EQ(history.value().days.size(), 1U);
    EXPECT_EQ(history.value().days[0].rows.size(), 2U);
    const json cached = run(ann_.store.get(store::Record::Calls, store::keys::calls::kHistory));
    ASSERT_TRUE(cached.is_array());
    EXPECT_EQ(cached[0]["rows"].size(), 2U);

    const auto found = [&](std::string term, std::string filter) {
        const auto answer = run(ann_.service->search(std::move(term), std::move(filter), {}));
        EXPECT_TRUE(answer.has_value());
        std::vector<std::string> kinds;
        for (const auto& row : answer.value().rows) {
            kinds.push_back(row.kind);
        }
        std::ranges::sort(kinds);
        return kinds;
    };
    EXPECT_EQ(found("BOB", "all"), (std::vector<std::string>{"dropped", "outgoing"}));
    EXPECT_EQ(found("bob", "dropped"), std::vector<std::string>{"dropped"});
    EXPECT_EQ(found("bob", "missed"), std::vector<std::string>{});
    server_.served();
    EXPECT_EQ(found("  ", "all"), std::vector<std::string>{});
    EXPECT_TRUE(server_.served(false).empty());

    const auto removed = history.value().days[0].rows[0].call_id;
    ASSERT_TRUE(run(ann_.service->remove(removed, {})).has_value());
    EXPECT_EQ(run(ann_.service->history({})).value().days[0].rows.size(), 1U);
    ASSERT_TRUE(run(ann_.service->clear_history({})).has_value());
    EXPECT_TRUE(run(ann_.store.get(store::Record::Calls, store::keys::calls::kHistory)).is_null());
    EXPECT_TRUE(run(ann_.service->history({})).value().days.empty());
    EXPECT_EQ(run(bob_.service->history({})).value().days[0].rows.size(), 2U);
}

TEST_F(CallsOnDevserver, TheScreenAddressesParticipantsAndRoomNames) {
    EXPECT_EQ(run(ann_.service->open_screen({.crn = "call_x"}, {})).value().mode, "none");
    const auto rejoin =
        run(ann_.service->open_screen({.crn = "call_x", .users = "ann_c,bob_c"}, {}));
    ASSERT_TRUE(rejoin.has_value());
    EXPECT_EQ(rejoin.value().mode, "rejoin");
    EXPECT_EQ(rejoin.value().others, std::vector<std::string>{"bob_c"});

    // Adding someone already in the call sends nothing and changes nothing.
    const api::CallScreen calling = call_bob();
    const auto same =
        run(ann_.service->add_participants(calling.room_name, {"bob_c", "ann_c"}, {}));
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same.value().others, std::vector<std::string>{"bob_c"});
    const auto more = run(ann_.service->add_participants(calling.room_name, {"cy_nobody"}, {}));
    ASSERT_TRUE(more.has_value());
    EXPECT_EQ(more.value().others, (std::vector<std::string>{"bob_c", "cy_nobody"}));
    EXPECT_EQ(more.value().label, "@bob_c, @cy_nobody");

    const std::string a = run(ann_.service->new_room());
    const std::string b = run(ann_.service->new_room());
    EXPECT_TRUE(a.starts_with("call_")) << a;
    EXPECT_NE(a.find("_ann_c_"), std::string::npos) << a;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace corvexa::calls
