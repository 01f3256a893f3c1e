// SQLite access: one connection, prepared statements with bound values only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace corvexa::devserver {

class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);

    // Binds values to the parameters 1..n in order: integers, floating point, text, nullptr
    // (SQL NULL) and std::optional of those.
    template <class... Values>
    Statement& bind_all(const Values&... values) {
        int index = 0;
        (bind_value(++index, values), ...);
        return *this;
    }

    // Advances to the next row; false once the statement is done.
    bool step();
    // Runs the statement to its end.
    void run();

    [[nodiscard]] std::int64_t integer(int column) const;
    [[nodiscard]] std::string text(int column) const;
    [[nodiscard]] bool is_null(int column) const;

  private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };

    template <class T>
    void bind_value(int index, const T& value) {
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
            bind_null(index);
        } else if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T>) {
            bind_integer(index, static_cast<std::int64_t>(value));
        } else if constexpr (std::is_floating_point_v<T>) {
            bind_real(index, static_cast<double>(value));
        } else if constexpr (requires { value.has_value(); }) {
            if (value.has_value()) {
                bind_value(index, *value);
            } else {
                bind_null(index);
            }
        } else {
            bind_text(index, std::string_view(value));
        }
    }

    void bind_null(int index);
    void bind_integer(int index, std::int64_t value);
    void bind_real(int index, double value);
    void bind_text(int index, std::string_view value);
    void check(int code) const;

    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

class Database {
  public:
    // Opens (creating when missing) a database file, or a private in-memory database.
    static Database open_file(const std::filesystem::path& path);
    static Database open_in_memory();

    [[nodiscard]] Statement prepare(std::string_view sql) { return {db_.get(), sql}; }

    // Prepares, binds and runs one statement that returns no rows.
    template <class... Values>
    void execute(std::string_view sql, const Values&... values) {
        prepare(sql).bind_all(values...).run();
    }

    // Runs a fixed script of several statements (the schema); never pass outside input.
    void execute_script(std::string_view sql);

    [[nodiscard]] std::int64_t last_insert_id() const;
    [[nodiscard]] int changes() const;

  private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    explicit Database(sqlite3* db) : db_(db) {}

    std::unique_ptr<sqlite3, Closer> db_;
};

// Rolls back unless committed.
class Transaction {
  public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    Transaction(Transaction&&) = delete;
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();
    void commit();

  private:
    Database& db_;
    bool done_ = false;
};

}  // namespace corvexa::devserver
