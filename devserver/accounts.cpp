#include "devserver/accounts.h"

#include <algorithm>
#include <cctype>

#include "devserver/db.h"

namespace corvexa::devserver {
namespace {

constexpr std::string_view kSelectAccount =
    "SELECT id, username, first_name, last_name, email, phone, created_at FROM accounts ";

std::optional<Account> read_account(Statement& statement) {
    if (!statement.step()) {
        return std::nullopt;
    }
    return Account{.id = statement.integer(0),
                   .username = statement.text(1),
                   .first_name = statement.text(2),
                   .last_name = statement.text(3),
                   .email = statement.text(4),
                   .phone = statement.text(5),
                   .created_at = statement.integer(6)};
}

}  // namespace

bool valid_username(std::string_view username) {
    constexpr std::size_t kMaxLength = 150;
    constexpr std::string_view kAllowedMarks = "@.+-_";
    return !username.empty() && username.size() <= kMaxLength &&
           std::ranges::all_of(username, [&](unsigned char c) {
               return std::isalnum(c) != 0 ||
                      kAllowedMarks.find(static_cast<char>(c)) != std::string_view::npos;
           });
}

Account create_account(Database& db, const NewAccount& account, UnixSeconds now) {
    db.execute(
        "INSERT INTO accounts (username, first_name, last_name, email, phone, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        account.username, account.first_name, account.last_name, account.email, account.phone, now);
    return Account{.id = db.last_insert_id(),
                   .username = account.username,
                   .first_name = account.first_name,
                   .last_name = account.last_name,
                   .email = account.email,
                   .phone = account.phone,
                   .created_at = now};
}

std::optional<Account> find_account(Database& db, std::int64_t id) {
    auto statement = db.prepare(std::string(kSelectAccount) + "WHERE id = ?");
    statement.bind_all(id);
    return read_account(statement);
}

std::optional<Account> find_account_by_username(Database& db, std::string_view username) {
    auto statement = db.prepare(std::string(kSelectAccount) + "WHERE username = ?");
    statement.bind_all(username);
    return read_account(statement);
}

}  // namespace corvexa::devserver
