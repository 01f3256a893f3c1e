/*
 * Forwards each store operation as a job to the one-thread pool. The first job posted builds the
 * SyncStore, and every later job uses it. An opening error is kept and rethrown by each job, so a
 * failed open fails every operation rather than the constructor.
 */
#include "store/store.h"

#include <utility>

#include "base/asio.h"

namespace corvexa::store {

Store::Store(std::filesystem::path data_dir) {
    // Jobs run in posting order, so this one finishes before any later job reads store_ or
    // open_failure_.
    asio::post(thread_.executor(), [this, data_dir = std::move(data_dir)] {
        try {
            store_.emplace(data_dir);
        } catch (...) {
            open_failure_ = std::current_exception();
        }
    });
}

SyncStore& Store::opened_store() {
    if (open_failure_) {
        std::rethrow_exception(open_failure_);
    }
    return *store_;
}

// Each operation copies its arguments into the job before returning the awaitable, so a caller's
// temporary key text may end before the job runs.

Task<> Store::opened() {
    // An empty job: awaiting it only passes through opened_store(), which rethrows any opening
    // failure.
    return run([](SyncStore& /*store*/) {});
}

Task<nlohmann::json> Store::get(Record record, std::string_view key) {
    return run(
        [record, key = std::string(key)](SyncStore& store) { return store.get(record, key); });
}

Task<> Store::set(Record record, std::string_view key, nlohmann::json value) {
    return run([record, key = std::string(key), value = std::move(value)](SyncStore& store) {
        store.set(record, key, value);
    });
}

Task<bool> Store::remove(Record record, std::string_view key) {
    return run(
        [record, key = std::string(key)](SyncStore& store) { return store.remove(record, key); });
}

Task<> Store::clear_record(Record record) {
    return run([record](SyncStore& store) { store.clear_record(record); });
}

Task<std::vector<StoreKey>> Store::keys() {
    return run([](SyncStore& store) { return store.keys(); });
}

Task<> Store::clear() {
    return run([](SyncStore& store) { store.clear(); });
}

RecordAccess Store::record(Record record) {
    return {*this, record};
}

void Store::on_session_must_end(std::function<void()> handler) {
    asio::post(thread_.executor(), [this, handler = std::move(handler)]() mutable {
        // When opening failed there is no SyncStore, and the handler is dropped.
        if (store_) {
            store_->set_session_end_handler(std::move(handler));
        }
    });
}

}  // namespace corvexa::store
