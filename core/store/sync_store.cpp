/*
 * Implements SyncStore by sealing each JSON value with the at-rest key before EntryTable stores it
 * under (record name, key), and by opening it again on read. A read ends in one of three ways: a
 * value; an undecryptable value, which erases everything and throws; or an unparsable value, which
 * reads as null and calls the session-end handler.
 */
#include "store/sync_store.h"

#include <utility>

#include "base/log.h"
#include "store/durable_file.h"
#include "store/store_error.h"
#include "store/value_codec.h"

namespace corvexa::store {
namespace {

// Runs inside the initializer list so the directory exists before the key is loaded from it.
// data_dir_ is declared before key_, so it is already moved in by then.
const std::filesystem::path& prepared(const std::filesystem::path& data_dir) {
    ensure_private_directory(data_dir);
    return data_dir;
}

}  // namespace

SyncStore::SyncStore(std::filesystem::path data_dir)
    : data_dir_(std::move(data_dir)),
      key_(AtRestKey::load_or_create(prepared(data_dir_))),
      table_(data_dir_ / kDatabaseFileName) {
    if (key_.newly_created()) {
        table_.erase_all();  // whatever is there was sealed under a key that is gone
    }
}

nlohmann::json SyncStore::get(Record record, std::string_view key) {
    const std::string_view name = record_name(record);
    const auto sealed = table_.find(name, key);
    if (!sealed) {
        return nullptr;
    }
    // The record name and key go into opening just as into sealing, so a value copied to another
    // row fails here as undecryptable.
    OpenedValue opened = open_value(key_.bytes(), name, key, *sealed);
    if (auto* value = std::get_if<nlohmann::json>(&opened)) {
        return std::move(*value);
    }
    if (const auto* undecryptable = std::get_if<UndecryptableValue>(&opened)) {
        log_error("Error decrypting value", undecryptable->reason);
        // The store is erased before the throw, so the caller finds it empty whether or not it
        // handles the error.
        table_.erase_all();
        throw UndecryptableValueError(undecryptable->reason);
    }
    debug_log(std::get<UnparsableValue>(opened).reason, "Error parsing JSON from decrypted data:");
    // With no handler installed, an unparsable value still reads as null and nothing else happens.
    if (session_end_handler_) {
        session_end_handler_();
    }
    return nullptr;
}

void SyncStore::set(Record record, std::string_view key, const nlohmann::json& value) {
    const std::string_view name = record_name(record);
    table_.put(name, key, seal_value(key_.bytes(), name, key, value));
}

bool SyncStore::remove(Record record, std::string_view key) {
    return table_.erase(record_name(record), key);
}

void SyncStore::clear_record(Record record) {
    table_.erase_record(record_name(record));
}

std::vector<StoreKey> SyncStore::keys() {
    std::vector<StoreKey> keys;
    for (EntryKey& entry : table_.list_keys()) {
        // Rows of a record this build does not know are left to clear().
        if (const auto record = record_from_name(entry.record)) {
            keys.push_back({*record, std::move(entry.key)});
        }
    }
    return keys;
}

void SyncStore::clear() {
    table_.erase_all();
}

void SyncStore::set_session_end_handler(std::function<void()> handler) {
    session_end_handler_ = std::move(handler);
}

}  // namespace corvexa::store
