// Media reachability against the devserver's test files: which answers count as reachable, the
// three attempts and their waits, the hour of freshness, one check per address, and the index in
// the store.
#include "media/media_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "devserver/testing/local_devserver.h"
#include "media/reachability_check.h"
#include "net_test_support.h"
#include "store/keys/system.h"
#include "store/sync_store.h"

namespace corvexa::media {
namespace {

using net::HttpMethod;
using nlohmann::json;
using std::chrono::milliseconds;
using testing::run_on_loop;
using Lines = std::vector<std::string>;

// Starting value of the fake clock. A finding made before the clock moves carries it as its
// timestamp, as the saved-index test expects.
constexpr std::int64_t kStart = 1'709'651'229'000;
// Test files on the devserver, each answering differently. As the tests below expect, reachable
// answers HEAD with 200. Range-only refuses HEAD with 405 and answers the ranged GET with 206.
// Moved answers 302, and missing answers 404 to both requests.
const std::string kReachable = "/media/test/reachable.gif";
const std::string kRangeOnly = "/media/test/range-only.gif";
const std::string kMoved = "/media/test/moved.gif";
const std::string kMissing = "/media/test/missing.gif";

// Runs one cache on its own event loop against a live devserver. A fake sleeper makes retry waits
// take no real time, the test moves the clock by hand, and a publish sink collects every update
// for the test thread.
class MediaChecks : public ::testing::Test {
  protected:
    MediaChecks() = default;
    MediaChecks(const MediaChecks&) = delete;
    MediaChecks& operator=(const MediaChecks&) = delete;
    MediaChecks(MediaChecks&&) = delete;
    MediaChecks& operator=(MediaChecks&&) = delete;
    // The cache is destroyed by a task on its loop, and only then is the loop stopped, since
    // on_loop needs a running loop to finish its work.
    ~MediaChecks() override {
        on_loop([this] { cache_.reset(); });
        loop_.stop();
    }

    // Wraps plain work in a task and waits for run_on_loop to finish it. Every call into the cache
    // therefore happens on the loop, and its result is visible to the test thread afterwards.
    void on_loop(const std::function<void()>& work) { run_on_loop(loop_, run(work)); }
    static Task<> run(std::function<void()> work) {
        work();
        co_return;
    }

    std::string shown(const std::string& address) {
        std::string out;
        on_loop([&] { out = cache_->displayable(address); });
        return out;
    }

    bool checking(const std::string& address) {
        bool out = false;
        on_loop([&] { out = cache_->checking(address); });
        return out;
    }

    // Waits until `count` checks have finished; their updates.
    std::vector<json> finished(std::size_t count) {
        std::unique_lock lock(mutex_);
        const bool done = updated_.wait_for(lock, std::chrono::seconds(20),
                                            [&] { return updates_.size() >= count; });
        EXPECT_TRUE(done) << "checks finished: " << updates_.size();
        return updates_;
    }

    // The delays the cache asked the fake sleeper for, in order; an empty list means no retry
    // waited.
    std::vector<milliseconds> waits() const { return sleeper_.requested(); }

    // The clock reads now_ atomically because the test thread moves it while the loop thread reads
    // it. Publish appends under the mutex and wakes finished.
    std::unique_ptr<MediaCache> make_cache() {
        return std::make_unique<MediaCache>(MediaCacheParts{
            .loop = loop_.executor(),
            .http = http_,
            .sleep = sleeper_.sleeper(),
            .now = [this] { return now_.load(); },
            .publish =
                [this](const json& update) {
                    const std::scoped_lock lock(mutex_);
                    updates_.push_back(update);
                    updated_.notify_all();
                },
        });
    }

    // Members are built in declaration order. The loop exists before the client and devserver that
    // use its executor, and cache_ comes last because make_cache reads the members above it.
    EventLoop loop_;
    net::HttpClient http_{loop_.executor()};
    testing::LocalDevserver server_{loop_, http_};
    net::testing::FakeSleeper sleeper_;
    std::atomic<std::int64_t> now_{kStart};
    std::mutex mutex_;
    std::condition_variable updated_;
    std::vector<json> updates_;
    std::unique_ptr<MediaCache> cache_ = make_cache();
};

TEST_F(MediaChecks, AnswersFrom200To399CountAsReachable) {
    struct Case {
        std::string path;
        Lines served;
    };
    // Each case lists the requests its check makes: a HEAD alone when that is answered from 200 to
    // 399, or a ranged GET after a HEAD of 405. The 302 counts as reachable without fetching its
    // target.
    const std::vector<Case> cases = {
        {kReachable, {"HEAD " + kReachable + " 200"}},
        {kRangeOnly, {"HEAD " + kRangeOnly + " 405", "GET " + kRangeOnly + " 206"}},
        {kMoved, {"HEAD " + kMoved + " 302"}},  // not followed
    };
    std::size_t checks = 0;
    for (const Case& c : cases) {
        const std::string address = server_.url(c.path);
        EXPECT_EQ(shown(address), address) << "first use: shown as it is";
        // The i-th case waits for i updates in total and takes the newest, which belongs to this
        // case.
        const json update = finished(++checks).back();
        EXPECT_EQ(update, (json{{"type", "media.reachability"},
                                {"url", address},
                                {"reachable", true},
                                {"displayable", address}}));
        EXPECT_EQ(server_.served(), c.served) << c.path;
        EXPECT_EQ(shown(address), address) << c.path;
    }
    // No reachable answer led to a retry, so the sleeper was never asked to wait.
    EXPECT_TRUE(waits().empty());
}

TEST_F(MediaChecks, ThreeFailedAttemptsShowThePlaceholderForAnHour) {
    const std::string address = server_.url(kMissing);
    EXPECT_EQ(shown(address), address);
    EXPECT_EQ(finished(1).back()["displayable"], "/images/corrupted-file.jpg");

    const std::string head = "HEAD " + kMissing + " 404";
    const std::string ranged = "GET " + kMissing + " 404";
    // Each of the three attempts is a HEAD followed by a ranged GET, and the waits double from 200
    // ms: 200, 400, 800.
    EXPECT_EQ(server_.served(), (Lines{head, ranged, head, ranged, head, ranged}));
    EXPECT_EQ(waits(),
              (std::vector<milliseconds>{milliseconds(200), milliseconds(400), milliseconds(800)}));

    // One millisecond short of an hour, the finding is still trusted: the placeholder is shown and
    // no new check starts.
    now_ += kFreshnessMilliseconds - 1;
    EXPECT_EQ(shown(address), kPlaceholderPicture);
    EXPECT_FALSE(checking(address));

    now_ += 1;  // an hour old: shown again while it is checked anew
    EXPECT_EQ(shown(address), address);
    EXPECT_TRUE(checking(address));
    // Two updates in total: the recheck started above has finished.
    finished(2);
}

TEST_F(MediaChecks, AnAddressThatAnswersAgainIsShownAfterTheNextCheck) {
    // Six failing answers cover all three attempts of the first check (a HEAD and a GET each), so
    // that check fails. The check an hour later gets the real 200.
    server_.dev(HttpMethod::Post, "/dev/faults",
                {{"path", kReachable}, {"status", 503}, {"count", 6}});
    const std::string address = server_.url(kReachable);
    (void)shown(address);
    finished(1);
    EXPECT_EQ(shown(address), kPlaceholderPicture);

    // Exactly an hour old counts as stale, so the next use starts a check.
    now_ += kFreshnessMilliseconds;
    (void)shown(address);
    EXPECT_EQ(finished(2).back()["reachable"], true);
    EXPECT_EQ(shown(address), address);
}

TEST_F(MediaChecks, TenSimultaneousAsksStartOneCheck) {
    // The answer is held back long enough for every ask to arrive while the check runs.
    server_.dev(HttpMethod::Post, "/dev/faults", {{"path", kReachable}, {"delay_ms", 300}});
    const std::string address = server_.url(kReachable);
    // Every ask while the check runs gets the address at once and sees the check already in
    // progress instead of starting another.
    for (int ask = 0; ask < 10; ++ask) {
        EXPECT_EQ(shown(address), address);
        EXPECT_TRUE(checking(address));
    }
    finished(1);
    // One HEAD served and one update published show that the ten asks shared a single check.
    EXPECT_EQ(server_.served(), (Lines{"HEAD " + kReachable + " 200"}));
    EXPECT_EQ(updates_.size(), 1U);
}

// A local path, a data: address, a blob: address and an app: address are shown as they are and
// send no request; the empty address comes back empty.
TEST_F(MediaChecks, AddressesThatAreNotRemoteAreNeverChecked) {
    for (const std::string address :
         {"/images/loading.png", "data:image/gif;base64,R0lGODlh", "blob:app://corvexa/1",
          "app://corvexa/images/chats/saved_messages.svg"}) {
        EXPECT_EQ(shown(address), address);
        EXPECT_FALSE(checking(address)) << address;
    }
    EXPECT_EQ(shown(""), "");
    EXPECT_TRUE(server_.served().empty());
}

TEST_F(MediaChecks, ACheckStillRunningWhenTheCacheGoesRecordsNothing) {
    // The five-second delay keeps the check waiting for its answer when the cache is destroyed; 50
    // ms later no update has been published.
    server_.dev(HttpMethod::Post, "/dev/faults", {{"path", kReachable}, {"delay_ms", 5000}});
    (void)shown(server_.url(kReachable));
    on_loop([this] { cache_.reset(); });
    std::this_thread::sleep_for(milliseconds(50));
    const std::scoped_lock lock(mutex_);
    EXPECT_TRUE(updates_.empty());
}

// The probe address gains a _= parameter with the given value, joined with ? or with & after an
// existing query. The fragment is dropped, so a.jpg#top with 5 gives a.jpg?_=5.
TEST(ProbeAddress, AddsAFreshValueAndKeepsTheQuery) {
    EXPECT_EQ(probe_address("https://cdn.example/a.jpg", 5), "https://cdn.example/a.jpg?_=5");
    EXPECT_EQ(probe_address("https://cdn.example/a.jpg?size=s", 5),
              "https://cdn.example/a.jpg?size=s&_=5");
    EXPECT_EQ(probe_address("https://cdn.example/a.jpg#top", 5), "https://cdn.example/a.jpg?_=5");
}

// Adds a store in a temporary directory; stored and put run a blocking call on it against the
// system-data record.
class MediaIndex : public MediaChecks {
  protected:
    json stored(std::string_view key) {
        return store_.run_blocking(
            [&](store::SyncStore& sync) { return sync.get(store::Record::SystemData, key); });
    }
    void put(std::string_view key, const json& value) {
        store_.run_blocking(
            [&](store::SyncStore& sync) { sync.set(store::Record::SystemData, key, value); });
    }

    // Declared before store_, so the directory exists when the store opens it.
    testing::TempDir dir_;
    store::Store store_{dir_.path()};
};

TEST_F(MediaIndex, SavedFindingsComeBackInAFreshCache) {
    const std::string missing = server_.url(kMissing);
    (void)shown(missing);
    finished(1);
    // Saving writes both maps as JSON texts. The local-copy map stays empty here and saves as {},
    // and the finding for the missing file keeps kStart, since the clock never moved.
    run_on_loop(loop_, cache_->save(store_));

    EXPECT_EQ(stored(store::keys::system::kLazyCachingDb), "{}");
    const json reachability =
        json::parse(stored(store::keys::system::kLazyCachingDbFileExistance).get<std::string>());
    EXPECT_EQ(reachability, (json{{missing, {{"status", false}, {"timestamp", kStart}}}}));

    // A fresh cache is built on the loop and restored. The saved finding is under an hour old, so
    // the placeholder is shown without a new check.
    on_loop([this] { cache_ = make_cache(); });
    run_on_loop(loop_, cache_->restore(store_));
    EXPECT_EQ(shown(missing), kPlaceholderPicture);
    EXPECT_FALSE(checking(missing));
}

TEST_F(MediaIndex, RestoreKeepsTheMapsWithoutAStoredIndexOrWithABrokenOne) {
    const std::string address = server_.url(kReachable);
    (void)shown(address);
    finished(1);
    const ReachabilityMap before = cache_->reachability();

    // With nothing stored, restore keeps the maps it already has.
    run_on_loop(loop_, cache_->restore(store_));  // nothing stored
    EXPECT_EQ(cache_->reachability(), before);

    net::testing::CapturedLogs logs;
    put(store::keys::system::kLazyCachingDb, "{}");
    // A stored text that is not JSON keeps the maps as they were and logs one error.
    put(store::keys::system::kLazyCachingDbFileExistance, "{not json");
    run_on_loop(loop_, cache_->restore(store_));
    EXPECT_EQ(cache_->reachability(), before);
    EXPECT_EQ(logs.errors().size(), 1U);

    // A stored index without findings empties them; entries of another shape are left out.
    put(store::keys::system::kLazyCachingDbFileExistance,
        json{{"https://a.example/x.jpg", {{"status", "yes"}, {"timestamp", 1}}},
             {"https://b.example/y.jpg", {{"status", false}, {"timestamp", kStart}}}}
            .dump());
    // Only b's entry remains: a's status is a text, and the earlier finding for the devserver
    // address is dropped with the old map.
    run_on_loop(loop_, cache_->restore(store_));
    EXPECT_EQ(
        cache_->reachability(),
        (ReachabilityMap{{"https://b.example/y.jpg", {.status = false, .timestamp = kStart}}}));
}

}  // namespace
}  // namespace corvexa::media
