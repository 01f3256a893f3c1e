// The menus' checks against the devserver: the newer-version check and its hourly repeat, the
// moments check every 10 s, the updates they publish, and the badges following the counters.
// Waits are released by hand, so each repeat is one step of the test.
#include "menus/menus_service.h"

#include <gtest/gtest.h>

#include <map>

#include "base/asio.h"
#include "devserver/testing/local_devserver.h"
#include "net_test_support.h"
#include "store/keys/account.h"
#include "store/keys/blogs.h"
#include "store/keys/settings.h"
#include "store/sync_store.h"

namespace corvexa::menus {
namespace {

using net::HttpMethod;
using nlohmann::json;
using std::chrono::milliseconds;
using testing::run_on_loop;
namespace account = store::keys::account;

// checks_served matches served request lines by the distinctive tail of these paths.
const std::string kVersionPath = "/api-general/utils/v1/version/";
const std::string kMomentsPath = "/api-general/blogs/v1/feed/moments/";

// Every wait lasts until the test releases waits of its length, or until it is cancelled.
// Loop only.
class ManualSleeper {
  public:
    // The returned sleeper captures this, so this ManualSleeper must outlive every Menus that
    // waits through it.
    [[nodiscard]] net::Sleeper sleeper() {
        return [this](milliseconds duration, const CancellationScope& scope) {
            return wait(this, duration, scope);
        };
    }

    // Counts the waits of this length that are pending right now; a wait leaves the count once it
    // resumes.
    [[nodiscard]] std::size_t waiting(milliseconds duration) const {
        return static_cast<std::size_t>(std::count_if(
            waits_.begin(), waits_.end(),
            [duration](const auto& entry) { return entry.second.duration == duration; }));
    }

    // Cancelling the timer resumes the wait early. Because its scope is not cancelled, the wait
    // reports Elapsed, so a release acts like the interval passing.
    void release(milliseconds duration) {
        for (auto& [id, wait] : waits_) {
            if (wait.duration == duration) {
                wait.timer->cancel();
            }
        }
    }

  private:
    // timer points into the waiting coroutine's frame and is valid only while the entry stays in
    // waits_.
    struct Wait {
        milliseconds duration;
        asio::steady_timer* timer;
    };

    // A scope that is already cancelled returns at once without registering a wait. Otherwise a
    // 24-hour timer is used, so only a release or a cancellation ends the wait within a test.
    static Task<SleepOutcome> wait(ManualSleeper* self, milliseconds duration,
                                   const CancellationScope& scope) {
        if (scope.cancelled()) {
            co_return SleepOutcome::Cancelled;
        }
        asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::hours(24));
        const int id = self->next_id_++;
        self->waits_.emplace(id, Wait{duration, &timer});
        // Cancelling the scope also ends the wait. The outcome is then told apart from a release
        // by checking scope.cancelled() afterwards.
        const CancelRegistration registration = scope.on_cancel([&timer] { timer.cancel(); });
        boost::system::error_code ignored;
        // A cancelled timer completes with an error, so the error is captured and ignored rather
        // than thrown.
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        // The entry is erased before returning, which drops the dangling timer pointer and updates
        // waiting().
        self->waits_.erase(id);
        co_return scope.cancelled() ? SleepOutcome::Cancelled : SleepOutcome::Elapsed;
    }

    // Keyed by a running id so that several waits of the same length can be pending at once.
    std::map<int, Wait> waits_;
    int next_id_ = 0;
};

class MenusChecks : public ::testing::Test {
  protected:
    // Stores a devserver account's tokens so that the checks send authenticated requests. The
    // served() call empties the request log so the account creation is not counted later.
    MenusChecks() {
        const json tokens =
            server_.dev(HttpMethod::Post, "/dev/accounts", {{"username", "menu_user"}});
        put(store::Record::Account, account::kAccessToken, tokens["access"]);
        put(store::Record::Account, account::kRefreshToken, tokens["refresh"]);
        server_.served();
    }
    MenusChecks(const MenusChecks&) = delete;
    MenusChecks& operator=(const MenusChecks&) = delete;
    MenusChecks(MenusChecks&&) = delete;
    MenusChecks& operator=(MenusChecks&&) = delete;
    // Menus is reset on the loop first, because its destructor stops the checks of every menu and
    // the menus are used on the loop only. The loop is stopped only after that.
    ~MenusChecks() override {
        run_on_loop(loop_, run_void([this] { menus_.reset(); }));
        loop_.stop();
    }

    // Wraps the work in a coroutine, runs it on the loop and blocks until it finishes. The void
    // case is split off because a void result cannot be returned.
    template <class Work>
    auto on_loop(Work work) {
        using Value = decltype(work());
        if constexpr (std::is_void_v<Value>) {
            run_on_loop(loop_, run_void(std::function<void()>(work)));
        } else {
            return run_on_loop(loop_, run_value<Value>(std::function<Value()>(work)));
        }
    }
    static Task<> run_void(std::function<void()> work) {
        work();
        co_return;
    }
    template <class Value>
    static Task<Value> run_value(std::function<Value()> work) {
        co_return work();
    }

    // Waits (up to 10 s) until `done` holds on the loop.
    void eventually(const std::function<bool()>& done, const char* what) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!on_loop(done)) {
            if (std::chrono::steady_clock::now() > give_up) {
                ADD_FAILURE() << "never happened: " << what;
                return;
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
    }

    // Both checks have run and wait for their next turn.
    void settled(std::size_t bottom_menus) {
        eventually(
            [&] {
                return sleeper_.waiting(kVersionCheckInterval) == bottom_menus &&
                       sleeper_.waiting(kMomentsCheckInterval) == bottom_menus;
            },
            "the checks wait for their next turn");
    }

    // Writes through the store's blocking synchronous access, so the value is in place before the
    // next step.
    void put(store::Record record, std::string_view key, const json& value) {
        store_.run_blocking([&](store::SyncStore& sync) { sync.set(record, key, value); });
    }

    // The version and moments requests served since the last call.
    std::vector<std::string> checks_served() {
        std::vector<std::string> lines;
        for (const std::string& line : server_.served()) {
            if (line.find("/utils/v1/version/") != std::string::npos ||
                line.find("/feed/moments/") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // Asks the devserver to give the next GET to this path the given status and body, instead of
    // its usual answer.
    void answer_next(const std::string& path, int status, const json& body) {
        server_.dev(HttpMethod::Post, "/dev/faults",
                    {{"path", path}, {"method", "GET"}, {"status", status}, {"body", body}});
    }

    json state() { return run_on_loop(loop_, menus_->state()); }
    std::vector<json> menu_updates() {
        return on_loop([this] { return updates_; });
    }

    EventLoop loop_;
    net::HttpClient http_{loop_.executor()};
    testing::LocalDevserver server_{loop_, http_};
    testing::TempDir dir_;
    store::Store store_{dir_.path()};
    ManualSleeper sleeper_;
    // The sleeper is the test's manual one, so every interval that Menus waits through is released
    // by hand.
    net::ApiContext api_{
        .store = store_,
        .http = http_,
        .settings =
            net::ApiSettings{
                .primary_api_server =
                    "http://test-api-lb.localhost:" + std::to_string(server_.port()),
                .secondary_api_server =
                    "http://test-api.localhost:" + std::to_string(server_.port()),
                .file_storage_server = server_.url(""),
                .distributed_file_storage_server = server_.url(""),
                .production_build = false,
            },
        .sleep = sleeper_.sleeper(),
    };
    // Filled by the publish callback, which Menus calls on the loop.
    std::vector<json> updates_;  // loop only
    // displayable adds a "shown:" prefix so the header test can see that the avatar went through
    // it.
    std::unique_ptr<Menus> menus_ = std::make_unique<Menus>(MenusParts{
        .loop = loop_.executor(),
        .api = api_,
        .client_version = "2.10.7",
        .production_build = false,
        .publish = [this](const json& update) { updates_.push_back(update); },
        .displayable = [](std::string_view address) { return "shown:" + std::string(address); },
    });
    CancellationScope connection_;
};

// A side menu runs only the version check. After its first request it waits for the hour-long
// interval.
TEST_F(MenusChecks, TheVersionIsCheckedAtOnceThenHourlyAndAnErrorKeepsTheFlag) {
    const int handle = on_loop([&] { return menus_->start(MenuKind::Side, connection_); });
    eventually([&] { return sleeper_.waiting(kVersionCheckInterval) == 1; }, "first check");
    EXPECT_EQ(checks_served(), (std::vector<std::string>{"GET " + kVersionPath + " 200"}));
    EXPECT_EQ(state()["newerVersion"], false);               // the devserver knows 2.10.7
    EXPECT_EQ(sleeper_.waiting(kMomentsCheckInterval), 0U);  // the side menu has no moments

    // 2.10.10 is newer than 2.10.7. The menu badge becomes 1 because no notifications counter is
    // stored and the newer version adds one.
    answer_next(kVersionPath, 200, {{"version", "2.10.10"}});
    on_loop([&] { sleeper_.release(kVersionCheckInterval); });
    eventually([&] { return !updates_.empty(); }, "an update for the newer version");
    const json update = menu_updates().back();
    EXPECT_EQ(update["type"], "menus");
    EXPECT_EQ(update["newerVersion"], true);
    EXPECT_EQ(update["badges"]["menu"], 1);

    // A failed check keeps the earlier flag, and because nothing changed no second update is
    // published.
    answer_next(kVersionPath, 500, {{"detail", "down"}});
    on_loop([&] { sleeper_.release(kVersionCheckInterval); });
    eventually([&] { return sleeper_.waiting(kVersionCheckInterval) == 1; }, "third check");
    EXPECT_EQ(checks_served().back(), "GET " + kVersionPath + " 500");
    EXPECT_EQ(state()["newerVersion"], true);
    EXPECT_EQ(menu_updates().size(), 1U);

    // Stopping cancels the pending hourly wait, and no further request follows.
    on_loop([&] { menus_->stop(handle); });
    eventually([&] { return sleeper_.waiting(kVersionCheckInterval) == 0; }, "stopped");
    EXPECT_EQ(on_loop([&] { return menus_->open_menus(); }), 0U);
    EXPECT_TRUE(checks_served().empty());
}

// An empty feed still counts as unavailable; only a non-empty one makes moments available, and
// that change is published.
TEST_F(MenusChecks, MomentsAreAvailableFromTheStoredCopyOrANonEmptyFeed) {
    put(store::Record::Settings, store::keys::settings::kReplaceMomentsWithBlogs, true);
    on_loop([&] { (void)menus_->start(MenuKind::Bottom, connection_); });
    settled(1);
    // The devserver has no moments yet (404): unavailable, so the bottom menu shows "Blogs".
    EXPECT_EQ(state()["momentsAvailable"], false);
    EXPECT_EQ(state()["bottomTabs"]["moments"], false);

    answer_next(kMomentsPath, 200, {{"data", json::array()}});
    on_loop([&] { sleeper_.release(kMomentsCheckInterval); });
    settled(1);
    EXPECT_EQ(state()["momentsAvailable"], false);

    answer_next(kMomentsPath, 200, {{"data", {{{"id", 1}}}}});
    on_loop([&] { sleeper_.release(kMomentsCheckInterval); });
    eventually([&] { return !updates_.empty(); }, "an update for available moments");
    EXPECT_EQ(menu_updates().back()["bottomTabs"]["moments"], true);

    // A stored copy answers without asking the service.
    put(store::Record::Blogs, store::keys::blogs::kMoments, json::array());
    checks_served();
    on_loop([&] { sleeper_.release(kMomentsCheckInterval); });
    settled(1);
    EXPECT_EQ(state()["momentsAvailable"], true);
    EXPECT_TRUE(checks_served().empty());
}

// Two starts on one scope give two independent sets of waits. Cancelling that scope ends all of
// them, both moments and version.
TEST_F(MenusChecks, AClosedConnectionStopsItsMenus) {
    on_loop([&] {
        (void)menus_->start(MenuKind::Bottom, connection_);
        (void)menus_->start(MenuKind::Bottom, connection_);  // a cached page keeps its own
    });
    settled(2);
    on_loop([&] { connection_.cancel(); });
    eventually([&] { return sleeper_.waiting(kMomentsCheckInterval) == 0; }, "stopped");
    EXPECT_EQ(sleeper_.waiting(kVersionCheckInterval), 0U);
}

// No menu is open yet, so the badges come from the stored counters: notifications 0 with no newer
// version gives no menu badge.
TEST_F(MenusChecks, BadgesFollowTheCountersAndTheNewerVersion) {
    put(store::Record::Account, account::kCounters, {{"notifications", 0}, {"chats", 2}});
    EXPECT_EQ(state()["badges"]["menu"], nullptr);
    EXPECT_EQ(state()["badges"]["chats"], 2);

    // The fault is queued before start() because the first version check runs at once.
    answer_next(kVersionPath, 200, {{"version", "3"}});
    on_loop([&] { (void)menus_->start(MenuKind::Side, connection_); });
    eventually([&] { return !updates_.empty(); }, "newer version");
    EXPECT_EQ(menu_updates().back()["badges"]["menu"], 1);

    // With the newer version, the new notifications counter of 4 gives 4 + 1 = 5, and menuBadge
    // shows the same value.
    on_loop([&] { menus_->counters_changed({{"notifications", 4}, {"chats", 2}}); });
    eventually([&] { return updates_.size() == 2; }, "an update for the counters");
    EXPECT_EQ(menu_updates().back()["badges"]["menu"], 5);
    EXPECT_EQ(menu_updates().back()["menuBadge"], 5);
    EXPECT_EQ(menu_updates().back()["badges"]["notificationsDot"], true);

    // A counter no menu shows changes no badge: nothing is published.
    on_loop([&] { menus_->counters_changed({{"notifications", 4}, {"chats", 2}, {"x", 1}}); });
    EXPECT_EQ(state()["badges"]["menu"], 5);
    EXPECT_EQ(menu_updates().size(), 2U);
}

// Without a digital id the full name comes from the first and last names. With one, the real names
// are used instead and the blank third name is skipped.
TEST_F(MenusChecks, TheHeaderShowsRealNamesForADigitalId) {
    put(store::Record::Account, account::kUsername, "anna");
    put(store::Record::Account, account::kFirstName, "Ann");
    put(store::Record::Account, account::kLastName, "B");
    put(store::Record::Account, account::kAvatar, "https://res.example/a.webp");
    EXPECT_EQ(state()["header"], (json{{"username", "anna"},
                                       {"fullName", "Ann B"},
                                       {"avatar", "shown:https://res.example/a.webp"},
                                       {"isPremium", false},
                                       {"hasDigitalId", false}}));

    put(store::Record::Account, account::kHasDigitalId, true);
    put(store::Record::Account, account::kRealFirstName, "Anna");
    put(store::Record::Account, account::kRealThirdName, "");
    put(store::Record::Account, account::kRealLastName, "Berg");
    EXPECT_EQ(state()["header"]["fullName"], "Anna Berg");
}

// Both the empty address and the default avatar give an empty avatar rather than a "shown:" one,
// so neither is passed through displayable.
TEST_F(MenusChecks, TheHeaderGivesNoAvatarForTheDefaultOne) {
    for (const char* stored : {"", "https://res.example/avatars/default-avatar-150.webp"}) {
        put(store::Record::Account, account::kAvatar, stored);
        EXPECT_EQ(state()["header"]["avatar"], "") << stored;
    }
}

}  // namespace
}  // namespace corvexa::menus
