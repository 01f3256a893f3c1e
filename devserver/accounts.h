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

// Throws when the user name is taken; check with find_account_by_username first.
Account create_account(Database& db, const NewAccount& account, UnixSeconds now);
[[nodiscard]] std::optional<Account> find_account(Database& db, std::int64_t id);
[[nodiscard]] std::optional<Account> find_account_by_username(Database& db,
                                                              std::string_view username);

}  // namespace corvexa::devserver
