/*
 * Opens the SQLite file through open_store_database, prepares every statement once in the
 * constructor, and runs each public operation by putting a StatementUse around one of those
 * prepared statements. Reads step a select with no transaction. Each write opens a
 * WriteTransaction (BEGIN IMMEDIATE), steps its statement inside an inner scope and then calls
 * commit(). An exception from binding or stepping therefore skips commit(), and the transaction's
 * destructor sends ROLLBACK. The begin, commit and rollback statements belong to the table, so a
 * WriteTransaction relies on its table for its whole scope.
 */
#include "store/entry_table.h"

#include "store/durable_file.h"
#include "store/store_error.h"

namespace corvexa::store {
namespace {

// How long, in milliseconds, SQLite keeps retrying a lock held by another connection before the
// statement fails as busy; 5000 is five seconds.
constexpr int kBusyTimeoutMs = 5000;

SqliteConnection open_store_database(const std::filesystem::path& file) {
    ensure_owner_only_file(file);  // SQLite gives its -wal and -shm files the same mode
    SqliteConnection connection = open_sqlite(file);
    sqlite3_busy_timeout(connection.get(), kBusyTimeoutMs);
    if (execute(connection.get(), "PRAGMA journal_mode=WAL") != "wal") {
        throw StoreError("SQLite refused the WAL journal");
    }
    // synchronous is a per-connection setting that is not kept in the file, so it has to be set
    // again on every open.
    execute(connection.get(), "PRAGMA synchronous=FULL");
    // IF NOT EXISTS makes reopening an existing file harmless. WITHOUT ROWID keeps each row in the
    // primary-key tree, which is what lookups by (record, key) use.
    execute(connection.get(),
            "CREATE TABLE IF NOT EXISTS entries("
            "record TEXT NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL, "
            "PRIMARY KEY(record, key)) WITHOUT ROWID");
    return connection;
}

}  // namespace

// BEGIN IMMEDIATE now; ROLLBACK when it ends without commit() (an exception on the way).
class EntryTable::WriteTransaction {
  public:
    // BEGIN IMMEDIATE takes the write lock at once, so a second writer waits here, up to the busy
    // timeout. If this step throws, the constructor fails and no destructor runs, so no ROLLBACK
    // is sent for a transaction that never began.
    explicit WriteTransaction(EntryTable& table) : table_(table) {
        StatementUse(table_.begin_)->step();
    }
    // Neither copyable nor movable, so exactly one object owns the open transaction and only one
    // destructor can decide whether to roll it back.
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    WriteTransaction(WriteTransaction&&) = delete;
    WriteTransaction& operator=(WriteTransaction&&) = delete;
    ~WriteTransaction() {
        // committed_ turns true only after COMMIT stepped without throwing, so a COMMIT that threw
        // also leads to ROLLBACK here.
        if (!committed_) {
            try {
                StatementUse(table_.rollback_)->step();
            } catch (const StoreError&) {  // NOLINT(bugprone-empty-catch)
                // SQLite has already rolled back after the failure that brought us here.
            }
        }
    }

    void commit() {
        StatementUse(table_.commit_)->step();
        committed_ = true;
    }

  private:
    // A reference to the table whose begin_, commit_ and rollback_ it steps; the table must
    // outlive the transaction.
    EntryTable& table_;
    bool committed_ = false;
};

// Members are initialised in declaration order. connection_ is therefore opened, and the entries
// table created, before any statement naming that table is prepared; preparing against a missing
// table would fail.
EntryTable::EntryTable(const std::filesystem::path& file)
    : connection_(open_store_database(file)),
      begin_(connection_.get(), "BEGIN IMMEDIATE"),
      commit_(connection_.get(), "COMMIT"),
      rollback_(connection_.get(), "ROLLBACK"),
      select_value_(connection_.get(), "SELECT value FROM entries WHERE record = ?1 AND key = ?2"),
      select_exists_(connection_.get(), "SELECT 1 FROM entries WHERE record = ?1 AND key = ?2"),
      upsert_(connection_.get(),
              "INSERT INTO entries(record, key, value) VALUES(?1, ?2, ?3) "
              "ON CONFLICT(record, key) DO UPDATE SET value = excluded.value"),
      delete_one_(connection_.get(), "DELETE FROM entries WHERE record = ?1 AND key = ?2"),
      delete_record_(connection_.get(), "DELETE FROM entries WHERE record = ?1"),
      delete_all_(connection_.get(), "DELETE FROM entries"),
      select_keys_(connection_.get(), "SELECT record, key FROM entries ORDER BY record, key") {}

// Returns nullopt when the select yields no row. Otherwise the blob in column 0 is copied into an
// owned Bytes, because the view points into the statement's current row.
std::optional<crypto::Bytes> EntryTable::find(std::string_view record, std::string_view key) {
    StatementUse select(select_value_);
    select->bind_text(1, record);
    select->bind_text(2, key);
    if (!select->step()) {
        return std::nullopt;
    }
    const crypto::ByteView value = select->column_blob(0);
    return crypto::Bytes(value.begin(), value.end());
}

// The primary key allows at most one matching row, so a single step answers the question.
bool EntryTable::contains(std::string_view record, std::string_view key) {
    StatementUse select(select_exists_);
    select->bind_text(1, record);
    select->bind_text(2, key);
    return select->step();
}

// The upsert inserts a new row or, when (record, key) already exists, replaces only its value.
// Example: put("a","k",{1}) then put("a","k",{2}) leaves one row holding {2}.
void EntryTable::put(std::string_view record, std::string_view key, crypto::ByteView value) {
    WriteTransaction transaction(*this);
    {
        StatementUse upsert(upsert_);
        upsert->bind_text(1, record);
        upsert->bind_text(2, key);
        upsert->bind_blob(3, value);
        upsert->step();
    }
    transaction.commit();
}

// The existence check runs first and outside any transaction, so an absent row returns false
// without a BEGIN. True means the row was found by that check.
bool EntryTable::erase(std::string_view record, std::string_view key) {
    if (!contains(record, key)) {
        return false;
    }
    WriteTransaction transaction(*this);
    {
        StatementUse erase(delete_one_);
        erase->bind_text(1, record);
        erase->bind_text(2, key);
        erase->step();
    }
    transaction.commit();
    return true;
}

// Deletes every key stored under record in one transaction. An unknown record deletes nothing but
// still commits.
void EntryTable::erase_record(std::string_view record) {
    WriteTransaction transaction(*this);
    {
        StatementUse erase(delete_record_);
        erase->bind_text(1, record);
        erase->step();
    }
    transaction.commit();
}

// Removes all rows in one transaction; the table and its schema stay.
void EntryTable::erase_all() {
    WriteTransaction transaction(*this);
    StatementUse(delete_all_)->step();
    transaction.commit();
}

// Steps until no row is left and copies both text columns into strings, because each view is only
// good for the current row. An empty table gives an empty vector.
std::vector<EntryKey> EntryTable::list_keys() {
    StatementUse select(select_keys_);
    std::vector<EntryKey> keys;
    while (select->step()) {
        keys.push_back({std::string(select->column_text(0)), std::string(select->column_text(1))});
    }
    return keys;
}

}  // namespace corvexa::store
