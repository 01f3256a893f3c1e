// The local store as the event loop uses it. All SQLite and disk work runs on one dedicated
// store thread, so the loop never waits on the disk and operations apply strictly one at a time,
// in the order they reach that thread (the order in which they are awaited). Each awaitable
// resumes on the awaiting coroutine's executor.
//
// Failures follow sync_store.h: an undecryptable value clears the store and the read throws
// UndecryptableValueError in the awaiting coroutine; disk failures throw StoreError.
//
// The blocking form, run_blocking(), is for tools, tests and benchmarks; never call it on the
// event loop or on the store thread.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/task.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include "base/thread_pool.h"  // ThreadPool (of one thread)
#include "store/record.h"
#include "store/sync_store.h"

namespace corvexa::store {

class RecordAccess;

class Store {
  public:
    // Returns at once; opening (key file, database) is the first job of the store thread.
    explicit Store(std::filesystem::path data_dir);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    Store(Store&&) = delete;
    Store& operator=(Store&&) = delete;
    // Finishes the queued operations, then closes the database.
    ~Store() = default;

    // Completes when the store is open; throws what opening threw.
    Task<> opened();

    Task<nlohmann::json> get(Record record, std::string_view key);
    Task<> set(Record record, std::string_view key, nlohmann::json value);
    Task<bool> remove(Record record, std::string_view key);
    Task<> clear_record(Record record);
    Task<std::vector<StoreKey>> keys();
    Task<> clear();

    [[nodiscard]] RecordAccess record(Record record);

    // Installs what runs when a read meets a decrypted value that is not JSON. The handler runs
    // on the store thread: post to the loop from it.
    void on_session_must_end(std::function<void()> handler);

    // Runs `work(SyncStore&)` on the store thread and resumes on the caller's executor. The job
    // is queued when the returned awaitable is awaited.
    template <class Work>
    Task<std::invoke_result_t<Work&, SyncStore&>> run(Work work) {
        // Not a coroutine itself, and no temporary inside a co_await: g++ 12 destroys a
        // temporary with a non-trivial destructor twice when it appears in a co_await
        // expression (base's run_on_pool hits this for captures such as strings).
        return asio::co_spawn(thread_.executor(), job(std::move(work)), asio::use_awaitable);
    }

    // Runs `work(SyncStore&)` on the store thread and waits for it.
    template <class Work>
    std::invoke_result_t<Work&, SyncStore&> run_blocking(Work work) {
        if (thread_.executor().running_in_this_thread()) {
            throw std::logic_error("run_blocking on the store thread would wait for itself");
        }
        return asio::post(thread_.executor(),
                          asio::use_future([this, &work] { return work(opened_store()); }))
            .get();
    }

  private:
    template <class Work>
    Task<std::invoke_result_t<Work&, SyncStore&>> job(Work work) {
        co_return work(opened_store());
    }

    // Only on the store thread.
    SyncStore& opened_store();

    std::optional<SyncStore> store_;  // touched only on the store thread
    std::exception_ptr open_failure_;
    ThreadPool thread_{1};  // declared last: joined before the members above go away
};

// One record's keys: an absent record reads as empty (every key null).
class RecordAccess {
  public:
    RecordAccess(Store& store, Record record) : store_(store), record_(record) {}

    Task<nlohmann::json> get(std::string_view key) { return store_.get(record_, key); }
    Task<> set(std::string_view key, nlohmann::json value) {
        return store_.set(record_, key, std::move(value));
    }
    Task<bool> remove(std::string_view key) { return store_.remove(record_, key); }
    Task<> clear() { return store_.clear_record(record_); }

  private:
    Store& store_;
    Record record_;
};

}  // namespace corvexa::store
