/*
 * Checks the shape of user names, e-mail addresses and phone numbers, and reads and writes rows of
 * the accounts table through Database and Statement. Each lookup prepares one SELECT with the
 * shared column list, binds its single argument as a parameter and turns the first row, if any,
 * into an Account. Writes go through Database::execute with bound values. create_account builds
 * its result from its input and the new row id rather than reading the row back.
 */
#include "devserver/accounts.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "devserver/db.h"

namespace corvexa::devserver {
namespace {

// The column order must match the indices read_account reads, and the trailing space lets a WHERE
// clause be appended directly.
constexpr std::string_view kSelectAccount =
    "SELECT id, username, first_name, last_name, email, phone, created_at FROM accounts ";

// Steps once, so only the first matching row is read; no row gives nullopt.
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

bool valid_email(std::string_view email) {
    const auto at = email.find('@');
    if (at == 0 || at == std::string_view::npos ||
        email.find('@', at + 1) != std::string_view::npos ||
        std::ranges::any_of(email, [](unsigned char c) { return std::isspace(c) != 0; })) {
        return false;
    }
    const auto domain = email.substr(at + 1);
    const auto dot = domain.find('.');
    return dot != std::string_view::npos && dot > 0 && domain.back() != '.';
}

std::optional<std::string> normalized_phone(std::string_view phone) {
    constexpr std::size_t kShortest = 10;
    constexpr std::size_t kLongest = 15;
    constexpr std::string_view kSeparators = " -()";
    if (!phone.starts_with('+')) {
        return std::nullopt;
    }
    std::string digits;
    // For example "+1 (555) 123-4567" keeps 15551234567, which is 11 digits, and gives
    // "+15551234567"; a letter or a second "+" gives nothing.
    for (const char c : phone.substr(1)) {
        if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            digits.push_back(c);
        } else if (kSeparators.find(c) == std::string_view::npos) {
            return std::nullopt;
        }
    }
    if (digits.size() < kShortest || digits.size() > kLongest) {
        return std::nullopt;
    }
    return "+" + digits;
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

bool username_taken(Database& db, std::string_view username) {
    // lower() on both sides makes "Ann" and "ann" collide, unlike the exact match in
    // find_account_by_username.
    auto statement = db.prepare("SELECT 1 FROM accounts WHERE lower(username) = lower(?)");
    statement.bind_all(username);
    return statement.step();
}

std::optional<Account> find_account_by_email(Database& db, std::string_view email) {
    auto statement =
        db.prepare(std::string(kSelectAccount) + "WHERE email <> '' AND lower(email) = lower(?)");
    statement.bind_all(email);
    return read_account(statement);
}

std::optional<Account> find_account_by_phone(Database& db, std::string_view phone) {
    auto statement = db.prepare(std::string(kSelectAccount) + "WHERE phone <> '' AND phone = ?");
    statement.bind_all(phone);
    return read_account(statement);
}

void set_account_names(Database& db, std::int64_t account_id, std::string_view first_name,
                       std::string_view last_name) {
    db.execute("UPDATE accounts SET first_name = ?, last_name = ? WHERE id = ?", first_name,
               last_name, account_id);
}

void set_main_contact(Database& db, std::int64_t account_id, std::string_view kind,
                      std::string_view value) {
    // Any other kind throws std::invalid_argument before a statement runs.
    if (kind == "email") {
        db.execute("UPDATE accounts SET email = ? WHERE id = ?", value, account_id);
    } else if (kind == "phone") {
        db.execute("UPDATE accounts SET phone = ? WHERE id = ?", value, account_id);
    } else {
        throw std::invalid_argument("a main contact is an email or a phone");
    }
}

}  // namespace corvexa::devserver
