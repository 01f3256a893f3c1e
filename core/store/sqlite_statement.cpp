/*
 * Implements the SQLite wrappers. open_sqlite returns an owning connection; a Statement is
 * prepared once, then bound, stepped and read, and reset() readies it for its next use. Every
 * failing SQLite call becomes a StoreError that carries SQLite's own message for the operation.
 */
#include "store/sqlite_statement.h"

#include <climits>
#include <string>

#include "store/store_error.h"

namespace corvexa::store {
namespace {

[[noreturn]] void throw_sqlite_error(sqlite3* connection, std::string_view operation) {
    std::string message = "SQLite ";
    message.append(operation).append(": ");
    // A null connection means SQLite could not allocate a handle at all, so there is no handle to
    // ask for a message.
    message.append(connection != nullptr ? sqlite3_errmsg(connection) : "out of memory");
    throw StoreError(message);
}

// SQLite takes lengths as int, so any size above INT_MAX is refused here rather than passed on.
int checked_size(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX)) {
        throw StoreError("SQLite value too large");
    }
    return static_cast<int>(size);
}

}  // namespace

SqliteConnection open_sqlite(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    const int status =
        sqlite3_open_v2(file.string().c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually returns a handle even when opening fails. Wrapping it before the status check
    // lets the error message be read from it, and closes it when the throw unwinds.
    SqliteConnection connection(raw);
    if (status != SQLITE_OK) {
        throw_sqlite_error(connection.get(), "open");
    }
    // step() compares against SQLITE_ROW and SQLITE_DONE, which have no extended forms, so turning
    // extended codes on does not change its branches.
    sqlite3_extended_result_codes(connection.get(), 1);
    return connection;
}

Statement::Statement(sqlite3* connection, std::string_view sql) : connection_(connection) {
    sqlite3_stmt* raw = nullptr;
    // The persistent flag suits statements kept for reuse through StatementUse. The tail argument
    // is null, so only the first statement in sql is compiled.
    if (sqlite3_prepare_v3(connection, sql.data(), checked_size(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        throw_sqlite_error(connection, "prepare");
    }
    statement_.reset(raw);
}

void Statement::bind_text(int index, std::string_view text) {
    if (sqlite3_bind_text(statement_.get(), index, text.data(), checked_size(text.size()),
                          SQLITE_STATIC) != SQLITE_OK) {
        throw_sqlite_error(connection_, "bind");
    }
}

void Statement::bind_blob(int index, crypto::ByteView blob) {
    if (sqlite3_bind_blob(statement_.get(), index, blob.data(), checked_size(blob.size()),
                          SQLITE_STATIC) != SQLITE_OK) {
        throw_sqlite_error(connection_, "bind");
    }
}

bool Statement::step() {
    const int status = sqlite3_step(statement_.get());
    if (status == SQLITE_ROW) {
        return true;
    }
    if (status == SQLITE_DONE) {
        return false;
    }
    // Any other status, such as a busy or constraint error, throws. The statement then needs
    // reset() before reuse, which StatementUse's destructor does while unwinding.
    throw_sqlite_error(connection_, "step");
}

std::string_view Statement::column_text(int column) const {
    const auto* text = sqlite3_column_text(statement_.get(), column);
    const int size = sqlite3_column_bytes(statement_.get(), column);
    // A NULL column gives a null pointer and size 0, an empty view. The view points into SQLite's
    // buffer and is valid only until the next step() or reset().
    return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)};
}

crypto::ByteView Statement::column_blob(int column) const {
    const auto* blob =
        static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_.get(), column));
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return {blob, static_cast<std::size_t>(size)};
}

void Statement::reset() noexcept {
    // Errors from sqlite3_reset are ignored: it only repeats the last step's failure, which step()
    // has already thrown.
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
}

std::optional<std::string> execute(sqlite3* connection, std::string_view sql) {
    Statement statement(connection, sql);
    std::optional<std::string> first;
    // Only the first row's first column is copied, but stepping continues to the end so the
    // statement runs completely.
    while (statement.step()) {
        if (!first) {
            first = std::string(statement.column_text(0));
        }
    }
    return first;
}

}  // namespace corvexa::store
