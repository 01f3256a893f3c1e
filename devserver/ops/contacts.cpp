// Services "contacts", "user" (the global search and digital IDs) and "blocked-users". Contact
// lists are opaque texts the client encrypted; the devserver stores them as they come.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "contacts/contacts_endpoints.h"
#include "devserver/clock.h"
#include "devserver/db.h"
#include "devserver/ops/services.h"
#include "devserver/profiles.h"
#include "devserver/request_log.h"
#include "devserver/router.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

constexpr int kMaxFound = 50;

HttpResponse device_lists(Call& call) {
    auto statement = call.state.db.prepare(
        "SELECT device_id, data FROM device_contacts WHERE account_id = ? ORDER BY id");
    statement.bind_all(call.signed_in().id);
    Json lists = Json::array();
    while (statement.step()) {
        lists.push_back({{"device_id", statement.text(0)}, {"data", statement.text(1)}});
    }
    return ok({{"data", std::move(lists)}});
}

// A device's list replaces that device's earlier one and no other.
HttpResponse save_device_list(Call& call) {
    call.state.db.execute(
        "INSERT INTO device_contacts (account_id, device_id, data) VALUES (?, ?, ?) "
        "ON CONFLICT (account_id, device_id) DO UPDATE SET data = excluded.data",
        call.signed_in().id, required_string(call, "device_id"), required_string(call, "data"));
    return ok(Json::object());
}

// {data: null} while nothing was saved.
HttpResponse combined_list(Call& call) {
    auto statement =
        call.state.db.prepare("SELECT data FROM combined_contacts WHERE account_id = ?");
    statement.bind_all(call.signed_in().id);
    return ok({{"data", statement.step() ? Json(statement.text(0)) : Json(nullptr)}});
}

HttpResponse save_combined_list(Call& call) {
    call.state.db.execute(
        "INSERT INTO combined_contacts (account_id, data) VALUES (?, ?) "
        "ON CONFLICT (account_id) DO UPDATE SET data = excluded.data",
        call.signed_in().id, required_string(call, "data"));
    return ok(Json::object());
}

// The texts of a body list; 400 naming the field when it is not a list of texts.
std::vector<std::string> text_list(const Call& call, std::string_view field) {
    const auto& body = body_object(call);
    const auto value = body.find(field);
    if (value == body.end() || !value->is_array()) {
        throw bad_request(field, "Expected a list of items.");
    }
    std::vector<std::string> texts;
    for (const auto& item : *value) {
        if (!item.is_string()) {
            throw bad_request(field, "Not a valid string.");
        }
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

// Each sent phone and e-mail address with the user name of the account whose main one it is.
HttpResponse detect_users(Call& call) {
    auto& db = call.state.db;
    Json phones = Json::object();
    for (const auto& phone : text_list(call, "phones")) {
        const auto normalized = normalized_phone(phone);
        const auto owner = normalized ? find_account_by_phone(db, *normalized) : std::nullopt;
        phones[phone] = owner ? Json(owner->username) : Json(nullptr);
    }
    Json emails = Json::object();
    for (const auto& email : text_list(call, "emails")) {
        const auto owner = find_account_by_email(db, email);
        emails[email] = owner ? Json(owner->username) : Json(nullptr);
    }
    return ok({{"phones", std::move(phones)}, {"emails", std::move(emails)}});
}

HttpResponse delete_all_contacts(Call& call) {
    auto& db = call.state.db;
    Transaction transaction(db);
    db.execute("DELETE FROM device_contacts WHERE account_id = ?", call.signed_in().id);
    db.execute("DELETE FROM combined_contacts WHERE account_id = ?", call.signed_in().id);
    transaction.commit();
    return ok(Json::object());
}

// Users whose user name or names contain the term, ignoring case; nothing for an empty term.
HttpResponse global_search(Call& call) {
    auto& db = call.state.db;
    const auto term = call.query("search_term").value_or("");
    Json found = Json::array();
    if (!term.empty()) {
        auto statement = db.prepare(
            "SELECT id FROM accounts WHERE instr(lower(username), lower(?1)) > 0 "
            "OR instr(lower(first_name), lower(?1)) > 0 OR instr(lower(last_name), lower(?1)) > 0 "
            "ORDER BY username LIMIT ?2");
        statement.bind_all(term, kMaxFound);
        while (statement.step()) {
            if (const auto account = find_account(db, statement.integer(0))) {
                found.push_back(user_profile_json(db, *account));
            }
        }
    }
    return ok({{"data", std::move(found)}});
}

// No digital IDs on the devserver yet: every user's list is empty.
HttpResponse user_digital_id(Call& call) {
    if (!find_account_by_username(call.state.db, call.param("username"))) {
        throw not_found();
    }
    return ok(Json::array());
}

Account named_account(Call& call, const std::string& username) {
    auto account = find_account_by_username(call.state.db, username);
    if (!account) {
        throw not_found();
    }
    return *account;
}

Json blocked_records(Call& call, const std::string& term) {
    auto statement = call.state.db.prepare(
        "SELECT a.username, b.created_at FROM blocked_users b JOIN accounts a ON a.id = "
        "b.blocked_id "
        "WHERE b.account_id = ? AND instr(lower(a.username), lower(?)) > 0 ORDER BY b.created_at, "
        "a.username");
    statement.bind_all(call.signed_in().id, term);
    Json records = Json::array();
    while (statement.step()) {
        const auto since =
            std::chrono::system_clock::time_point(std::chrono::seconds(statement.integer(1)));
        records.push_back({{"blocked", statement.text(0)}, {"creation_datetime", iso_utc(since)}});
    }
    return records;
}

HttpResponse blocked_users(Call& call) {
    return ok(blocked_records(call, ""));
}

HttpResponse search_blocked_users(Call& call) {
    return ok(blocked_records(call, call.query("search_term").value_or("")));
}

HttpResponse block_user(Call& call) {
    const auto blocked = named_account(call, required_string(call, "blocked"));
    if (blocked.id == call.signed_in().id) {
        throw bad_request("blocked", "You cannot block yourself.");
    }
    call.state.db.execute(
        "INSERT OR IGNORE INTO blocked_users (account_id, blocked_id, created_at) VALUES (?, ?, ?)",
        call.signed_in().id, blocked.id, unix_now());
    return ok(Json::object());
}

HttpResponse unblock_user(Call& call) {
    const auto blocked = named_account(call, call.param("username"));
    auto& db = call.state.db;
    db.execute("DELETE FROM blocked_users WHERE account_id = ? AND blocked_id = ?",
               call.signed_in().id, blocked.id);
    if (db.changes() == 0) {
        throw not_found();
    }
    return ok(Json::object());
}

HttpResponse unblock_everyone(Call& call) {
    call.state.db.execute("DELETE FROM blocked_users WHERE account_id = ?", call.signed_in().id);
    return ok(Json::object());
}

HttpResponse is_blocked(Call& call) {
    const auto blocked = named_account(call, call.param("username"));
    auto statement = call.state.db.prepare(
        "SELECT 1 FROM blocked_users WHERE account_id = ? AND blocked_id = ?");
    statement.bind_all(call.signed_in().id, blocked.id);
    return ok({{"is_blocked", statement.step()}});
}

}  // namespace

void add_contacts_routes(Router& router) {
    using namespace contacts;
    router.add({
        route_of(kDeviceContactLists, Access::bearer, device_lists),
        route_of(kSaveDeviceContacts, Access::bearer, save_device_list),
        route_of(kCombinedContacts, Access::bearer, combined_list),
        route_of(kSaveCombinedContacts, Access::bearer, save_combined_list),
        route_of(kDetectUsers, Access::bearer, detect_users),
        route_of(kDeleteAllContacts, Access::bearer, delete_all_contacts),
        route_of(kGlobalUserSearch, Access::bearer, global_search),
        route_of(kUserDigitalId, Access::bearer, user_digital_id),
        route_of(kBlockedUsers, Access::bearer, blocked_users),
        route_of(kBlockUser, Access::bearer, block_user),
        route_of(kUnblockUser, Access::bearer, unblock_user),
        route_of(kUnblockEveryone, Access::bearer, unblock_everyone),
        route_of(kSearchBlockedUsers, Access::bearer, search_blocked_users),
        route_of(kIsBlocked, Access::bearer, is_blocked),
    });
}

}  // namespace corvexa::devserver
