// Thin owning wrappers over the SQLite C interface: a connection and a prepared statement.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/bytes.h"

namespace corvexa::store {

struct SqliteCloser {
    void operator()(sqlite3* connection) const noexcept { sqlite3_close_v2(connection); }
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteCloser>;

// Opens (creating when missing) the database file for use by one thread at a time.
[[nodiscard]] SqliteConnection open_sqlite(const std::filesystem::path& file);

// A prepared statement, kept for reuse. Text and blobs are bound without copying: they must
// outlive the statement's use, which ends with reset().
class Statement {
  public:
    Statement(sqlite3* connection, std::string_view sql);

    void bind_text(int index, std::string_view text);
    void bind_blob(int index, crypto::ByteView blob);
    // True when a row is ready to read; false when the statement has run to its end.
    bool step();
    [[nodiscard]] std::string_view column_text(int column) const;
    [[nodiscard]] crypto::ByteView column_blob(int column) const;
    // Readies the statement for its next use and drops its bindings.
    void reset() noexcept;

  private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
    };
    sqlite3* connection_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

// One use of a cached statement: resets it when the use ends, also on an exception.
class StatementUse {
  public:
    explicit StatementUse(Statement& statement) : statement_(statement) {}
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    StatementUse(StatementUse&&) = delete;
    StatementUse& operator=(StatementUse&&) = delete;
    ~StatementUse() { statement_.reset(); }

    Statement* operator->() { return &statement_; }

  private:
    Statement& statement_;
};

// Runs a statement that needs no parameters (schema, pragmas) to its end; returns the first
// column of its first row, if any.
std::optional<std::string> execute(sqlite3* connection, std::string_view sql);

}  // namespace corvexa::store
