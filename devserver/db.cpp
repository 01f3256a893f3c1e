#include "devserver/db.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace corvexa::devserver {
namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    // A null handle comes only from an open that could not allocate one, so there is no connection
    // to ask for a message.
    throw std::runtime_error(std::string(what) + ": " +
                             (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

Database configure(Database db) {
    // Foreign key enforcement is a per-connection setting in SQLite, so it is set on each open.
    // The busy timeout lets a locked database be retried for up to 2000 ms before a statement
    // fails.
    db.execute_script(
        "PRAGMA journal_mode = WAL;"
        "PRAGMA foreign_keys = ON;"
        "PRAGMA busy_timeout = 2000;");
    return db;
}

}  // namespace

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
        fail(db, "preparing a statement");
    }
    statement_.reset(raw);
}

void Statement::check(int code) const {
    if (code != SQLITE_OK) {
        fail(db_, "binding a value");
    }
}

void Statement::bind_null(int index) {
    check(sqlite3_bind_null(statement_.get(), index));
}

void Statement::bind_integer(int index, std::int64_t value) {
    check(sqlite3_bind_int64(statement_.get(), index, value));
}

void Statement::bind_real(int index, double value) {
    check(sqlite3_bind_double(statement_.get(), index, value));
}

void Statement::bind_text(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string_view may end right after the
    // bind.
    check(sqlite3_bind_text64(statement_.get(), index, value.data(), value.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
}

bool Statement::step() {
    const int code = sqlite3_step(statement_.get());
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    // Any other result code, such as a constraint violation, throws.
    fail(db_, "running a statement");
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

std::string Statement::text(int column) const {
    const auto* text = sqlite3_column_text(statement_.get(), column);
    // The byte count is read after the text, so it measures the text as returned. A NULL column
    // yields an empty string, and is_null() tells that apart from empty text.
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return text != nullptr
               ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
               : std::string();
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

void Database::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

Database Database::open_file(const std::filesystem::path& path) {
    sqlite3* raw = nullptr;
    const int code =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle is wrapped before the result is checked, so it is closed even when opening fails.
    Database db(raw);
    if (code != SQLITE_OK) {
        fail(raw, "opening " + path.string());
    }
    return configure(std::move(db));
}

Database Database::open_in_memory() {
    sqlite3* raw = nullptr;
    const int code = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
    Database db(raw);
    if (code != SQLITE_OK) {
        fail(raw, "opening an in-memory database");
    }
    return configure(std::move(db));
}

void Database::execute_script(std::string_view sql) {
    while (!sql.empty()) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, &tail) !=
            SQLITE_OK) {
            fail(db_.get(), "preparing the schema");
        }
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(
            raw, &sqlite3_finalize);
        // A null statement means the remaining text held no statement, such as trailing
        // whitespace; then only tail is advanced.
        if (raw != nullptr) {
            int code = SQLITE_ROW;
            while (code == SQLITE_ROW) {
                code = sqlite3_step(raw);
            }
            if (code != SQLITE_DONE) {
                fail(db_.get(), "running the schema");
            }
        }
        // tail points just past the statement prepared above, so each pass consumes one statement.
        sql.remove_prefix(static_cast<std::size_t>(tail - sql.data()));
    }
}

std::int64_t Database::last_insert_id() const {
    return sqlite3_last_insert_rowid(db_.get());
}

int Database::changes() const {
    return sqlite3_changes(db_.get());
}

Transaction::Transaction(Database& db) : db_(db) {
    // IMMEDIATE takes the write lock at once, so the transaction holds it from its start; a
    // competing writer waits on the busy timeout.
    db_.execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!done_) {
        // A destructor must not throw, so a failed rollback is dropped.
        try {
            db_.execute("ROLLBACK");
        } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): nothing left to undo
        }
    }
}

void Transaction::commit() {
    db_.execute("COMMIT");
    // done_ is set only after COMMIT succeeds; if COMMIT throws, the destructor still tries a
    // rollback.
    done_ = true;
}

}  // namespace corvexa::devserver
