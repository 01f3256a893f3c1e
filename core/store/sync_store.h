// The store's synchronous core: every call touches the disk. It is used on the store's own
// thread (see store.h), or directly by single-threaded tools, tests and benchmarks.
//
// Reading rules:
//  - an absent key reads as null;
//  - a value that does not decrypt (another at-rest key, altered, moved to another row) writes
//    "Error decrypting value" to the error console, clears the WHOLE store, and fails the read
//    by throwing UndecryptableValueError (a failure the caller sees, not a quiet null: the data
//    it expected is gone, and the session with it);
//  - a value that decrypts but is not UTF-8 JSON writes "Error parsing JSON from decrypted data:"
//    to the debug log, reads as null, and calls the session-end handler (the app sends the UI
//    to /out from there).
// Other disk or SQLite failures throw StoreError.
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "store/at_rest_key.h"
#include "store/entry_table.h"
#include "store/record.h"

namespace corvexa::store {

inline constexpr std::string_view kDatabaseFileName = "store.sqlite3";

struct StoreKey {
    Record record;
    std::string key;
    bool operator==(const StoreKey&) const = default;
};

class SyncStore {
  public:
    // Opens the store of `data_dir` (created when missing): the key file and store.sqlite3.
    // A lost key (see AtRestKey) clears the store.
    explicit SyncStore(std::filesystem::path data_dir);

    [[nodiscard]] nlohmann::json get(Record record, std::string_view key);
    void set(Record record, std::string_view key, const nlohmann::json& value);
    // Whether the key was there; writes nothing when it was not.
    bool remove(Record record, std::string_view key);
    void clear_record(Record record);
    // Every stored (record, key), by record name then key.
    [[nodiscard]] std::vector<StoreKey> keys();
    // Removes everything (the key stays).
    void clear();

    // Called, on the calling thread of get(), when a value decrypts to something that is not
    // JSON: the session must end.
    void set_session_end_handler(std::function<void()> handler);

    [[nodiscard]] const std::filesystem::path& data_dir() const { return data_dir_; }

  private:
    std::filesystem::path data_dir_;
    AtRestKey key_;
    EntryTable table_;
    std::function<void()> session_end_handler_;
};

}  // namespace corvexa::store
