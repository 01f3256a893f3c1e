// Accounts of the devserver's users.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devserver/clock.h"

namespace corvexa::devserver {

class Database;

struct Account {
    std::int64_t id = 0;
    std::string username;
    std::string first_name;
    std::string last_name;
    std::string email;
    std::string phone;
    UnixSeconds created_at = 0;
};

struct NewAccount {
    std::string username;
    std::string first_name;
    std::string last_name;
    std::string email;
    std::string phone;
};

// Letters, digits and @ . + - _, 1 to 150 characters (what the service accepts as a user name).
[[nodiscard]] bool valid_username(std::string_view username);

// One "@" with text on both sides, a dot inside the domain, no white space.
[[nodiscard]] bool valid_email(std::string_view email);
// "+" and 10 to 15 digits once spaces, "-", "(" and ")" are left out; nothing otherwise.
[[nodiscard]] std::optional<std::string> normalized_phone(std::string_view phone);

// Throws when the user name is taken; check with find_account_by_username first.
Account create_account(Database& db, const NewAccount& account, UnixSeconds now);
[[nodiscard]] std::optional<Account> find_account(Database& db, std::int64_t id);
[[nodiscard]] std::optional<Account> find_account_by_username(Database& db,
                                                              std::string_view username);
// Whether an account has this user name, ignoring case.
[[nodiscard]] bool username_taken(Database& db, std::string_view username);
// The account whose main e-mail address is `email`, ignoring case.
[[nodiscard]] std::optional<Account> find_account_by_email(Database& db, std::string_view email);
// The account whose main phone number is `phone` (normalized_phone form).
[[nodiscard]] std::optional<Account> find_account_by_phone(Database& db, std::string_view phone);

// Updates the fields kept in the accounts table.
void set_account_names(Database& db, std::int64_t account_id, std::string_view first_name,
                       std::string_view last_name);

// Sets the main e-mail address (kind "email") or phone number (kind "phone"); "" for none.
void set_main_contact(Database& db, std::int64_t account_id, std::string_view kind,
                      std::string_view value);

}  // namespace corvexa::devserver
