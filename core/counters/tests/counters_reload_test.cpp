// Loading the counters against the real devserver (in-process): the record, its stored copies,
// the updates, and the periodic reload with a fake clock.
#include <gtest/gtest.h>

#include <thread>

#include "base/asio.h"
#include "counters/counters_reload.h"
#include "devserver/testing/local_devserver.h"
#include "net_test_support.h"
#include "scripted_websocket_server.h"
#include "store/keys/account.h"
#include "store/store.h"

namespace corvexa::counters {
namespace {

using net::testing::run_on_loop;
using nlohmann::json;
namespace account = store::keys::account;

// Wraps reload_periodically so the tests get a value to wait on through get(). Its true result
// only shows that the loop came to an end once the scope was cancelled, instead of hanging or
// throwing.
Task<bool> reload_until_cancelled(net::ApiContext& api, CountersState& state,
                                  net::UpdatePublisher publish, CancellationScope scope) {
    co_await reload_periodically(api, state, std::move(publish), std::move(scope));
    co_return true;
}

// Each test gets a fresh temp directory with its own store, an event loop, and an in-process
// devserver reached through one HttpClient. Member order matters: store_ needs dir_, http_ needs
// loop_, server_ needs both, and api_ refers to store_, http_, sleeper_ and the server's settings.
class CountersReload : public ::testing::Test {
  protected:
    CountersReload() = default;
    CountersReload(const CountersReload&) = delete;
    CountersReload& operator=(const CountersReload&) = delete;
    CountersReload(CountersReload&&) = delete;
    CountersReload& operator=(CountersReload&&) = delete;
    // The destructor body runs before any member is destroyed, so the loop is stopped while the
    // server, client and store it drives still exist.
    ~CountersReload() override { loop_.stop(); }

    json dev(net::HttpMethod method, const std::string& path, const json& body = nullptr) {
        return server_.dev(method, path, body);
    }

    // Creates the account on the devserver and keeps only its access token, in the account record
    // of the store. Without that token a reload yields no result, as
    // WithoutATokenNothingIsStoredOrChanged shows.
    void sign_in(const std::string& username) {
        const json tokens = server_.make_account(username);
        store_.run_blocking([&](store::SyncStore& store) {
            store.set(store::Record::Account, account::kAccessToken, tokens["access"]);
        });
    }
    // Sets what the devserver answers for this user's next counters load.
    void change(const std::string& username, const json& counters) {
        dev(net::HttpMethod::Post, "/dev/counters",
            {{"username", username}, {"counters", counters}});
    }
    json stored(std::string_view key) {
        return store_.run_blocking(
            [&](store::SyncStore& store) { return store.get(store::Record::Account, key); });
    }
    // Counts the counters loads in the devserver's request log. Tests clear the log first, so only
    // loads made by the code under test are counted.
    std::size_t loads_served() {
        std::size_t count = 0;
        for (const auto& entry : dev(net::HttpMethod::Get, "/dev/requests")) {
            count += entry["path"] == "/api-general/counters/v1/get/all/" ? 1 : 0;
        }
        return count;
    }

    // Runs one reload on the loop with an empty cancellation argument and blocks until it
    // finishes; published_ is read only after this returns.
    Result<json> reload() {
        return run_on_loop(loop_, reload_counters(api_, state_, publish_, {}));
    }

    net::testing::TempDir dir_;
    store::Store store_{dir_.path()};
    net::testing::FakeSleeper sleeper_;
    EventLoop loop_;
    net::HttpClient http_{loop_.executor()};
    corvexa::testing::LocalDevserver server_{loop_, http_};
    net::ApiContext api_{
        .store = store_,
        .http = http_,
        .settings = server_.api_settings(),
        .sleep = sleeper_.sleeper(),
    };
    CountersState state_;
    std::vector<json> published_;  // on the loop; read once a call is over
    net::UpdatePublisher publish_ = [this](const json& update) { published_.push_back(update); };
};

TEST_F(CountersReload, AnAnswerForOneChatKeepsTheOthersAndTheStoredCopiesFollowIt) {
    sign_in("ann");
    // A chat the server's answer never mentions, seeded in memory to show it survives the merge.
    state_.record["each_chat"] = {{"9", {{"messages", 3}}}};
    change("ann", {{"notifications", 0}, {"chats", 1}, {"each_chat", {{"7", {{"messages", 2}}}}}});

    const Result<json> reloaded = reload();
    ASSERT_TRUE(reloaded.has_value());
    EXPECT_EQ(reloaded.value()["chats"], 1);
    // The merged record holds the server's chat 7 and the local chat 9.
    EXPECT_EQ(reloaded.value()["each_chat"],
              json({{"7", {{"messages", 2}}}, {"9", {{"messages", 3}}}}));
    // The stored copy is the answer as it came; the flag follows its notifications.
    EXPECT_EQ(stored(account::kCounters)["each_chat"], json({{"7", {{"messages", 2}}}}));
    // Notifications of 0 give false here; the 2 set below turns the flag to true.
    EXPECT_EQ(stored(account::kHasInappNotifications), false);
    ASSERT_EQ(published_.size(), 1U);
    // The update carries the whole merged record, not only the server's answer.
    EXPECT_EQ(published_[0], json({{"type", "counters"}, {"counters", state_.record}}));

    // The same answer again changes nothing and tells nobody.
    ASSERT_TRUE(reload().has_value());
    // Still one publication: an unchanged answer publishes nothing.
    EXPECT_EQ(published_.size(), 1U);

    // Only notifications are set now; after the reload the flag is true and the latest published
    // record shows 2.
    change("ann", {{"notifications", 2}});
    ASSERT_TRUE(reload().has_value());
    EXPECT_EQ(stored(account::kHasInappNotifications), true);
    EXPECT_EQ(published_.back()["counters"]["notifications"], 2);
}

TEST_F(CountersReload, WithoutATokenNothingIsStoredOrChanged) {
    const json before = state_.record;
    // With no access token stored, the reload yields no result rather than an error, and the
    // record, both stored keys and the publisher stay untouched.
    EXPECT_TRUE(reload().is_no_result());
    EXPECT_EQ(state_.record, before);
    EXPECT_TRUE(stored(account::kCounters).is_null());
    EXPECT_TRUE(stored(account::kHasInappNotifications).is_null());
    EXPECT_TRUE(published_.empty());
}

TEST_F(CountersReload, PeriodicReloadsGoOnAfterAFailureUntilCancelled) {
    sign_in("ann");
    // Clears the request log so loads_served counts only loads made in this test.
    dev(net::HttpMethod::Delete, "/dev/requests");
    dev(net::HttpMethod::Post, "/dev/faults",
        {{"path", "/api-general/counters/v1/get/all/"}, {"status", 500}});
    CancellationScope scope;
    auto running =
        net::testing::start_on_loop(loop_, reload_until_cancelled(api_, state_, publish_, scope));
    // Three loads served in spite of the 500 answers show that a failed load does not end the
    // loop.
    ASSERT_TRUE(net::testing::eventually([&] { return loads_served() >= 3; }));
    // Cancels from the loop's own executor, where the reload coroutine runs.
    asio::post(loop_.executor(), [&scope] { scope.cancel(); });
    EXPECT_TRUE(running.get());
    // Every wait asked of the fake sleeper is either the 3000 ms one or the 10000 ms period, so a
    // failure neither shortens nor lengthens the period.
    for (const auto waited : sleeper_.requested()) {
        if (waited != std::chrono::milliseconds(3000)) {  // the health checks' time limit
            EXPECT_EQ(waited, std::chrono::milliseconds(10000));
        }
    }
    // After only failed loads the record keeps notifications at 0.
    EXPECT_EQ(state_.record["notifications"], 0);
}

TEST_F(CountersReload, PeriodicReloadsLoadOncePerPeriodAndStopWhenCancelled) {
    sign_in("ann");
    dev(net::HttpMethod::Delete, "/dev/requests");
    CancellationScope scope;
    auto running =
        net::testing::start_on_loop(loop_, reload_until_cancelled(api_, state_, publish_, scope));
    // They happen: several periods go by, each followed by a load.
    ASSERT_TRUE(net::testing::eventually([&] { return loads_served() >= 3; }));
    asio::post(loop_.executor(), [&scope] { scope.cancel(); });
    EXPECT_TRUE(running.get());

    // Once per period: no more loads than periods, and every period was followed by its load
    // but for the last two: the cancellation may cut a load short, and the wait that follows it
    // is asked for (and ends at once) on the cancelled scope.
    std::size_t periods = 0;
    // Each 10-second wait marks one period.
    for (const auto waited : sleeper_.requested()) {
        periods += waited == std::chrono::milliseconds(10000) ? 1 : 0;
    }
    const std::size_t loads = loads_served();
    // For example, with 5 periods the loads may number 3, 4 or 5, never 6.
    EXPECT_GE(loads + 2, periods);
    EXPECT_LE(loads, periods);
    EXPECT_GE(loads, 3U);

    // And they stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(loads_served(), loads);
    std::size_t periods_after = 0;
    for (const auto waited : sleeper_.requested()) {
        periods_after += waited == std::chrono::milliseconds(10000) ? 1 : 0;
    }
    EXPECT_EQ(periods_after, periods);
}

TEST_F(CountersReload, RecountAsksTheService) {
    sign_in("ann");
    dev(net::HttpMethod::Delete, "/dev/requests");
    // Recount is expected to reach the sync endpoint; the log is searched for a 200 answer there.
    EXPECT_TRUE(run_on_loop(loop_, recount_counters(api_, {})).has_value());
    bool asked = false;
    for (const auto& entry : dev(net::HttpMethod::Get, "/dev/requests")) {
        asked =
            asked || (entry["path"] == "/api-general/counters/v1/sync/" && entry["status"] == 200);
    }
    EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace corvexa::counters
