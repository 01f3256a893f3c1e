// The SQLite table under the store: one row per (record, key) holding an opaque value.
//   entries(record TEXT, key TEXT, value BLOB, PRIMARY KEY(record, key)) WITHOUT ROWID
// WAL journal, synchronous=FULL: a write that returned is on the disk. Every write is one
// transaction; statements are prepared once and reused. One thread at a time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/bytes.h"
#include "store/sqlite_statement.h"

namespace corvexa::store {

struct EntryKey {
    std::string record;
    std::string key;
    bool operator==(const EntryKey&) const = default;
};

class EntryTable {
  public:
    // Opens or creates the database file and the table.
    explicit EntryTable(const std::filesystem::path& file);

    [[nodiscard]] std::optional<crypto::Bytes> find(std::string_view record, std::string_view key);
    void put(std::string_view record, std::string_view key, crypto::ByteView value);
    // Removes the row; writes nothing (no transaction at all) when there is none.
    bool erase(std::string_view record, std::string_view key);
    void erase_record(std::string_view record);
    void erase_all();
    // Every (record, key), ordered by record then key.
    [[nodiscard]] std::vector<EntryKey> list_keys();

  private:
    class WriteTransaction;
    bool contains(std::string_view record, std::string_view key);

    SqliteConnection connection_;  // first: outlives the statements below
    Statement begin_;
    Statement commit_;
    Statement rollback_;
    Statement select_value_;
    Statement select_exists_;
    Statement upsert_;
    Statement delete_one_;
    Statement delete_record_;
    Statement delete_all_;
    Statement select_keys_;
};

}  // namespace corvexa::store
