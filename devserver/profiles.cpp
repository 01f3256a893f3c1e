/*
 * Reads and writes the account_profiles and extra_contacts tables through the Database wrapper and
 * shapes their rows into the JSON records that handlers answer with. Every profile read or write
 * first calls ensure_profile, which inserts a row with the column defaults only when none exists,
 * so the later SELECT or UPDATE always finds a row. user_profile_json builds on account_info_json
 * and adds the newest session time. Profile updates go through a fixed list of field names and a
 * matching set of fixed UPDATE statements, so a name outside that list reaches a logic_error
 * instead of the database. Each extra-contact operation matches on account, kind and value
 * together.
 */
#include "devserver/profiles.h"

#include <array>
#include <chrono>
#include <stdexcept>
#include <string>

#include "devserver/db.h"
#include "devserver/request_log.h"

namespace corvexa::devserver {
namespace {

// The seven fields a client may change, each with the kind of value its check expects;
// update_statement needs a branch for every name listed here, or set_profile_field throws for that
// name.
constexpr std::array kProfileFields{
    ProfileField{"avatar", ProfileValue::text},
    ProfileField{"timezone", ProfileValue::time_zone},
    ProfileField{"week_start", ProfileValue::week_day},
    ProfileField{"third_name", ProfileValue::text},
    ProfileField{"showed_onboarding", ProfileValue::boolean},
    ProfileField{"is_public_account", ProfileValue::boolean},
    ProfileField{"is_allowed_direct_chats", ProfileValue::boolean},
};

// One fixed statement per field: no SQL is ever put together from a request.
std::string_view update_statement(std::string_view field) {
    // In each statement the first placeholder is the new value and the second the account id,
    // which is the order set_profile_field binds them in.
    if (field == "avatar") {
        return "UPDATE account_profiles SET avatar = ? WHERE account_id = ?";
    }
    if (field == "timezone") {
        return "UPDATE account_profiles SET timezone = ? WHERE account_id = ?";
    }
    if (field == "week_start") {
        return "UPDATE account_profiles SET week_start = ? WHERE account_id = ?";
    }
    if (field == "third_name") {
        return "UPDATE account_profiles SET third_name = ? WHERE account_id = ?";
    }
    if (field == "showed_onboarding") {
        return "UPDATE account_profiles SET showed_onboarding = ? WHERE account_id = ?";
    }
    if (field == "is_public_account") {
        return "UPDATE account_profiles SET is_public_account = ? WHERE account_id = ?";
    }
    if (field == "is_allowed_direct_chats") {
        return "UPDATE account_profiles SET is_allowed_direct_chats = ? WHERE account_id = ?";
    }
    // Only a name outside the seven above gets here; set_profile_field relies on its caller having
    // checked the name against profile_fields().
    throw std::logic_error("not a profile field: " + std::string(field));
}

// Turns SQL NULL into JSON null, so avatar, custom_status and type read as null until they are
// set, not as an empty string.
Json nullable_text(const Statement& statement, int column) {
    return statement.is_null(column) ? Json(nullptr) : Json(statement.text(column));
}

}  // namespace

// account_id is the primary key, so INSERT OR IGNORE leaves an existing row untouched.
// showed_onboarding therefore counts only on the first call for an account, and every other column
// takes its schema default.
void ensure_profile(Database& db, std::int64_t account_id, bool showed_onboarding) {
    db.execute(
        "INSERT OR IGNORE INTO account_profiles (account_id, showed_onboarding) VALUES (?, ?)",
        account_id, showed_onboarding);
}

Json account_info_json(Database& db, const Account& account) {
    // The row is created just before the SELECT, so a step() that finds nothing is treated as a
    // logic error and never as a not-found answer.
    ensure_profile(db, account.id);
    auto statement = db.prepare(
        "SELECT third_name, avatar, custom_status, type, timezone, week_start, is_premium, "
        "is_specialist, showed_onboarding, is_public_account, is_allowed_direct_chats "
        "FROM account_profiles WHERE account_id = ?");
    statement.bind_all(account.id);
    if (!statement.step()) {
        throw std::logic_error("the profile row was just made");
    }
    // Column numbers follow the SELECT list (0 third_name, 1 avatar, 2 custom_status, 3 type, 4
    // timezone, 5 week_start, 6 to 10 the flags). Names and contacts come from the accounts
    // record, flag integers become booleans by comparing with zero, and created_at seconds pass
    // through iso_utc.
    return {
        {"username", account.username},
        {"first_name", account.first_name},
        {"last_name", account.last_name},
        {"third_name", statement.text(0)},
        {"avatar", nullable_text(statement, 1)},
        {"custom_status", nullable_text(statement, 2)},
        {"type", nullable_text(statement, 3)},
        {"main_email", account.email},
        {"main_phone", account.phone},
        {"timezone", statement.text(4)},
        {"week_start", statement.integer(5)},
        {"date_joined",
         iso_utc(std::chrono::system_clock::time_point(std::chrono::seconds(account.created_at)))},
        {"is_premium", statement.integer(6) != 0},
        {"is_specialist", statement.integer(7) != 0},
        {"showed_onboarding", statement.integer(8) != 0},
        {"is_public_account", statement.integer(9) != 0},
        {"is_allowed_direct_chats", statement.integer(10) != 0}};
}

std::span<const ProfileField> profile_fields() {
    return kProfileFields;
}

void set_profile_field(Database& db, std::int64_t account_id, std::string_view field,
                       const Json& value) {
    // Creates the row first, because an UPDATE on a missing row would change nothing and give no
    // error.
    ensure_profile(db, account_id);
    auto statement = db.prepare(update_statement(field));
    // The bound type follows the JSON value's own type: bool for the flags, a 64-bit integer for
    // numbers and a string otherwise. Any other JSON type reaches get<std::string>, which
    // nlohmann::json rejects with an exception.
    if (value.is_boolean()) {
        statement.bind_all(value.get<bool>(), account_id);
    } else if (value.is_number_integer()) {
        statement.bind_all(value.get<std::int64_t>(), account_id);
    } else {
        statement.bind_all(value.get<std::string>(), account_id);
    }
    statement.run();
}

bool valid_time_zone(std::string_view text) {
    // Exactly ten characters are required: "UTC ", a sign, two digits and ":00". "UTC -05:00"
    // gives 0*10+5 = 5 and passes. "UTC +13:00" gives 13 > 12 and fails. "UTC +00:30" fails on the
    // ":00" check.
    constexpr int kFurthestHour = 12;
    // "UTC +05:00"
    if (text.size() != 10 || !text.starts_with("UTC ") || (text[4] != '+' && text[4] != '-') ||
        text.substr(7) != ":00") {
        return false;
    }
    const char tens = text[5];
    const char ones = text[6];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') {
        return false;
    }
    return (tens - '0') * 10 + (ones - '0') <= kFurthestHour;
}

namespace {

// MAX over no rows still returns one row, holding NULL, so an account with no sessions reports its
// creation time as last_online.
UnixSeconds last_online(Database& db, const Account& account) {
    auto statement = db.prepare("SELECT MAX(last_online) FROM sessions WHERE account_id = ?");
    statement.bind_all(account.id);
    return statement.step() && !statement.is_null(0) ? statement.integer(0) : account.created_at;
}

}  // namespace

Json user_profile_json(Database& db, const Account& account) {
    // Reuses account_info_json so both records format values the same way, and copies only the
    // listed fields, leaving out the time zone, week start and settings flags. As a side effect it
    // creates the viewed account's profile row.
    const Json info = account_info_json(db, account);
    Json profile = Json::object();
    for (const char* field : {"username", "avatar", "first_name", "last_name", "third_name",
                              "main_email", "main_phone", "is_premium", "is_specialist"}) {
        profile[field] = info[field];
    }
    profile["is_verified"] = false;  // no digital IDs on the devserver yet
    profile["last_online"] = last_online(db, account);
    return profile;
}

Json extra_contacts_json(Database& db, std::int64_t account_id, std::string_view kind) {
    auto statement = db.prepare(
        "SELECT id, value, is_verified FROM extra_contacts WHERE account_id = ? AND kind = ? "
        "ORDER BY id");
    statement.bind_all(account_id, kind);
    Json list = Json::array();
    // Items come in ascending id order, and each item stores its value under the kind's own name,
    // for example {"id": 3, "phone": "...", "is_verified": false} for kind "phone".
    while (statement.step()) {
        list.push_back({{"id", statement.integer(0)},
                        {std::string(kind), statement.text(1)},
                        {"is_verified", statement.integer(2) != 0}});
    }
    return list;
}

std::int64_t add_extra_contact(Database& db, std::int64_t account_id, std::string_view kind,
                               std::string_view value) {
    // UNIQUE (account_id, kind, value) makes a repeated add do nothing. The SELECT that follows
    // finds the id whether the row is new or old, and an existing contact keeps its is_verified.
    db.execute("INSERT OR IGNORE INTO extra_contacts (account_id, kind, value) VALUES (?, ?, ?)",
               account_id, kind, value);
    auto statement =
        db.prepare("SELECT id FROM extra_contacts WHERE account_id = ? AND kind = ? AND value = ?");
    statement.bind_all(account_id, kind, value);
    statement.step();
    return statement.integer(0);
}

void verify_extra_contact(Database& db, std::int64_t account_id, std::string_view kind,
                          std::string_view value) {
    // A value the account does not have updates no row and raises no error; the function cannot
    // tell the caller whether anything changed.
    db.execute(
        "UPDATE extra_contacts SET is_verified = 1 WHERE account_id = ? AND kind = ? AND value = ?",
        account_id, kind, value);
}

bool delete_extra_contact(Database& db, std::int64_t account_id, std::string_view kind,
                          std::string_view value) {
    db.execute("DELETE FROM extra_contacts WHERE account_id = ? AND kind = ? AND value = ?",
               account_id, kind, value);
    // Because (account_id, kind, value) is unique, the DELETE removes at most one row, so the
    // result is true exactly when that contact existed.
    return db.changes() > 0;
}

}  // namespace corvexa::devserver
