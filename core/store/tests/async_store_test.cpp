/*
 * Tests Store from the event loop: each fixture owns a temporary directory, an event loop and a
 * Store. Coroutines are driven with run_on_loop, or spawned detached and awaited through a
 * Countdown. The tests cover thread placement, order under many concurrent writers, copying of
 * arguments, the clearing helpers, undecryptable and unparsable values, a failed open, and device
 * id stability.
 */
#include "base/asio.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "base/event_loop.h"
#include "store/clear_operations.h"
#include "store/device_id.h"
#include "store/first_run_defaults.h"
#include "store/keys.h"
#include "store/store_error.h"
#include "store_test_support.h"

namespace corvexa::store {
namespace {

using nlohmann::json;
using testing::run_on_loop;
using testing::TempDir;

class AsyncStore : public ::testing::Test {
  protected:
    // Members are destroyed in reverse order, so the Store, whose thread joins first, never
    // outlives its directory.
    TempDir dir_;
    EventLoop loop_;
    Store store_{dir_.path()};
};

TEST_F(AsyncStore, WorkRunsOffTheLoopAndResumesOnIt) {
    struct Seen {
        bool work_on_loop;
        bool resumed_on_loop;
        json value;
    };
    const Seen seen = run_on_loop(loop_, [&]() -> Task<Seen> {
        co_await store_.set(Record::Settings, keys::settings::kTheme, "dark");
        const bool work_on_loop =
            co_await store_.run([&](SyncStore& /*store*/) { return loop_.running_in_loop(); });
        json value = co_await store_.record(Record::Settings).get(keys::settings::kTheme);
        co_return Seen{work_on_loop, loop_.running_in_loop(), std::move(value)};
    }());
    EXPECT_FALSE(seen.work_on_loop);
    EXPECT_TRUE(seen.resumed_on_loop);
    EXPECT_EQ(seen.value, "dark");
}

// Counts finished coroutines and wakes the test thread when all are done.
struct Countdown {
    explicit Countdown(int count) : remaining(count) {}
    void finish_one() {
        // The decrement returns the new count, so only the call that reaches zero sets the
        // promise. The count must equal the number of finish_one calls.
        if (--remaining == 0) {
            done.set_value();
        }
    }
    void wait() { done.get_future().get(); }

    std::atomic<int> remaining;
    std::promise<void> done;
};

// Parameters, not lambda captures: the coroutine outlives the expression that starts it.
Task<> set_chat_info(Store& store, int chat, Countdown& countdown) {
    // Built outside the co_await: g++ 12 rejects an initializer list inside one.
    json value = {{"id", chat}};
    co_await store.record(Record::Chats)
        .set(keys::chat_key(std::to_string(chat), keys::ChatPart::Info), std::move(value));
    countdown.finish_one();
}

Task<> set_call_history(Store& store, int value, Countdown& countdown) {
    co_await store.set(Record::Calls, keys::calls::kHistory, value);
    countdown.finish_one();
}

TEST_F(AsyncStore, ConcurrentSetsOfDifferentKeysOfOneRecordAllSurvive) {
    constexpr int kWriters = 200;
    Countdown countdown(kWriters);
    // The writers are started from the loop's executor while the test thread blocks on the
    // countdown.
    asio::post(loop_.executor(), [&] {
        for (int i = 0; i < kWriters; ++i) {
            spawn_detached(loop_.executor(), set_chat_info(store_, i, countdown));
        }
    });
    countdown.wait();

    // run_blocking is allowed here because the test thread is neither the loop nor the store
    // thread.
    const auto keys = store_.run_blocking([](SyncStore& store) { return store.keys(); });
    // Each of the 200 writers uses a distinct chat key in a fresh store, so exactly 200 keys means
    // no write was lost.
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(kWriters));
    for (int i = 0; i < kWriters; ++i) {
        const std::string key = keys::chat_key(std::to_string(i), keys::ChatPart::Info);
        EXPECT_EQ(run_on_loop(loop_, store_.get(Record::Chats, key)), (json{{"id", i}})) << key;
    }
}

TEST_F(AsyncStore, OperationsApplyInTheOrderTheyAreSubmitted) {
    constexpr int kWrites = 100;
    Countdown countdown(kWrites);
    asio::post(loop_.executor(), [&] {
        for (int i = 0; i < kWrites; ++i) {
            // Writes 0 to 99 to one key; the final value 99 survives only if the jobs reached the
            // store thread in spawn order.
            spawn_detached(loop_.executor(), set_call_history(store_, i, countdown));
        }
    });
    countdown.wait();
    EXPECT_EQ(run_on_loop(loop_, store_.get(Record::Calls, keys::calls::kHistory)), kWrites - 1);
}

TEST_F(AsyncStore, ATemporaryKeyTextMayEndBeforeTheOperationRuns) {
    // The key built by chat_key is a temporary that ends with this statement, before the task runs
    // below. The write still lands because set copies the key into its job.
    Task<> pending = store_.set(Record::Chats, keys::chat_key("9", keys::ChatPart::Polls), 1);
    run_on_loop(loop_, std::move(pending));
    EXPECT_EQ(run_on_loop(loop_, store_.get(Record::Chats, "stored_chats_chat_9_polls")), 1);
}

TEST_F(AsyncStore, ClearingOperationsAndDefaultsRunThroughTheStoreThread) {
    DefaultsInput input{{"es"}, "https://r.example"};
    run_on_loop(loop_, [&]() -> Task<> {
        co_await apply_first_run_defaults(store_, input);
        co_await mark_first_run_defaults_applied(store_);
        co_await store_.set(Record::Account, keys::account::kUsername, "ann");
        co_await store_.set(Record::Wallet, "stored_wallet_anything", 1);
        // The expectations below show the username and the language default kept by
        // clear_application_cache, and the wallet value gone.
        co_await clear_application_cache(store_);
    }());
    EXPECT_EQ(run_on_loop(loop_, store_.get(Record::Account, keys::account::kUsername)), "ann");
    EXPECT_EQ(run_on_loop(loop_, store_.get(Record::Settings, keys::settings::kLanguage)), "es");
    EXPECT_TRUE(run_on_loop(loop_, store_.get(Record::Wallet, "stored_wallet_anything")).is_null());

    // remove_every_key leaves no key at all, including the ones clear_application_cache kept.
    run_on_loop(loop_, remove_every_key(store_));
    EXPECT_TRUE(run_on_loop(loop_, store_.keys()).empty());
}

TEST_F(AsyncStore, AnUndecryptableValueFailsTheAwaitingCoroutine) {
    testing::CapturedLogs logs;
    store_.run_blocking([](SyncStore& store) { store.set(Record::Account, "stored_x", 1); });
    {
        // The inner scope ends the RawDatabase before the store reads the altered row.
        testing::RawDatabase raw(dir_.path());
        auto value = raw.table.find("storedAccount", "stored_x").value();
        // Flipping the last bit of the sealed bytes makes decryption fail. That clears the store,
        // which is why keys() is empty afterwards.
        value.back() ^= 1U;
        raw.table.put("storedAccount", "stored_x", value);
    }
    EXPECT_THROW(run_on_loop(loop_, store_.get(Record::Account, "stored_x")),
                 UndecryptableValueError);
    EXPECT_TRUE(run_on_loop(loop_, store_.keys()).empty());
}

TEST(AsyncStoreOpening, AFailedOpenSurfacesInEveryOperation) {
    TempDir dir;
    const std::filesystem::path not_a_folder = dir.path() / "file";
    // A regular file stands where the data directory should be, so opening fails, and both
    // opened() and the later get() rethrow that failure.
    std::ofstream(not_a_folder) << "x";
    EventLoop loop;
    Store store(not_a_folder);
    EXPECT_THROW(run_on_loop(loop, store.opened()), StoreError);
    EXPECT_THROW(run_on_loop(loop, store.get(Record::Account, "stored_x")), StoreError);
}

TEST(AsyncStoreSessionEnd, TheInstalledHandlerFiresForADecryptedValueThatIsNotJson) {
    TempDir dir;
    EventLoop loop;
    Store store(dir.path());
    // A promise, because the handler runs on the store thread and the test thread must wait for
    // it.
    std::promise<bool> fired;
    store.on_session_must_end([&] { fired.set_value(true); });
    store.run_blocking(
        [](SyncStore& sync_store) { sync_store.set(Record::Account, "stored_x", 1); });
    // The text is sealed properly but is not JSON, so it decrypts and then fails to parse.
    testing::write_sealed_text(dir.path(), "storedAccount", "stored_x", "{oops");
    EXPECT_TRUE(run_on_loop(loop, store.get(Record::Account, "stored_x")).is_null());
    EXPECT_TRUE(fired.get_future().get());
}

TEST(AsyncStoreDeviceId, IsStableAcrossStartsUntilForgotten) {
    TempDir dir;
    EventLoop loop;
    Store store(dir.path());
    const std::string agent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36";
    const std::string first = run_on_loop(loop, load_device_id(store, agent));
    EXPECT_EQ(run_on_loop(loop, load_device_id(store, agent)), first);
    // The expected suffix is taken from the platform part of the user agent.
    EXPECT_TRUE(first.ends_with("_web_X11_Linux_x86_64")) << first;

    // The uuid is forgotten on disk directly, so the next load must produce a different id.
    forget_device_uuid(dir.path());
    EXPECT_NE(run_on_loop(loop, load_device_id(store, agent)), first);
}

}  // namespace
}  // namespace corvexa::store
