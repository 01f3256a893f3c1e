// Service "key": the user's key pair record and the chat keys wrapped under its public key.
// One record per user (key_id, last_updated, data {public_key, private_key?}); every operation
// reaches only the signed-in user's record, so nobody reads or deletes another user's private
// key. A private key is kept only while the user keeps a backup on the server: deleting it ends
// that, and a key rotation then replaces the public key alone.
#include <optional>
#include <string>

#include "devserver/db.h"
#include "devserver/ops/services.h"
#include "devserver/router.h"
#include "devserver/state.h"
#include "keys/key_endpoints.h"

namespace corvexa::devserver {
namespace {

struct KeyRecord {
    std::int64_t key_id = 0;
    std::string public_key;
    std::optional<std::string> private_key;
    UnixSeconds last_updated = 0;
};

std::optional<KeyRecord> find_key_record(Database& db, std::int64_t account_id) {
    auto statement = db.prepare(
        "SELECT key_id, public_key, private_key, last_updated FROM user_keys "
        "WHERE account_id = ?");
    statement.bind_all(account_id);
    if (!statement.step()) {
        return std::nullopt;
    }
    KeyRecord record{.key_id = statement.integer(0),
                     .public_key = statement.text(1),
                     .private_key = std::nullopt,
                     .last_updated = statement.integer(3)};
    if (!statement.is_null(2)) {
        record.private_key = statement.text(2);
    }
    return record;
}

Json record_json(const KeyRecord& record) {
    Json data = {{"public_key", record.public_key}};
    if (record.private_key) {
        data["private_key"] = *record.private_key;
    }
    return {{"key_id", record.key_id}, {"last_updated", record.last_updated}, {"data", data}};
}

// The signed-in user's record named by the path's key_id; 404 for anyone else's.
KeyRecord own_record(Call& call) {
    const std::int64_t key_id = call.id_param("key_id");
    auto record = find_key_record(call.state.db, call.signed_in().id);
    if (!record || record->key_id != key_id) {
        throw not_found();
    }
    return *record;
}

// A JWK text: a string holding a JSON object.
std::string jwk_field(const Json& object, std::string_view field, bool required) {
    const auto found = object.find(field);
    if (found == object.end() || found->is_null()) {
        if (required) {
            throw bad_request(field, "This field is required.");
        }
        return {};
    }
    if (!found->is_string()) {
        throw bad_request(field, "Not a valid string.");
    }
    const auto& text = found->get_ref<const std::string&>();
    if (!Json::parse(text, nullptr, false).is_object()) {
        throw bad_request(field, "Enter a JSON Web Key.");
    }
    return text;
}

HttpResponse save_key_pair(Call& call) {
    const auto& body = body_object(call);
    const auto data = body.find("data");
    if (data == body.end() || data->is_null()) {
        throw bad_request("data", "This field is required.");
    }
    if (!data->is_object()) {
        throw bad_request("data", "Invalid data. Expected a dictionary.");
    }
    const std::string public_key = jwk_field(*data, "public_key", true);
    const std::string private_key = jwk_field(*data, "private_key", false);
    const auto now = unix_now();
    call.state.db.execute(
        "INSERT INTO user_keys (account_id, public_key, private_key, last_updated) "
        "VALUES (?, ?, ?, ?) ON CONFLICT(account_id) DO UPDATE SET "
        "public_key = excluded.public_key, private_key = excluded.private_key, "
        "last_updated = excluded.last_updated",
        call.signed_in().id, public_key,
        private_key.empty() ? std::nullopt : std::optional<std::string>(private_key), now);
    return ok(record_json(*find_key_record(call.state.db, call.signed_in().id)));
}

HttpResponse get_key_record(Call& call) {
    const auto record = find_key_record(call.state.db, call.signed_in().id);
    return ok(record ? Json::array({record_json(*record)}) : Json::array());
}

HttpResponse public_keys_of_users(Call& call) {
    const auto& body = body_object(call);
    const auto users = body.find("users_list");
    if (users == body.end() || users->is_null()) {
        throw bad_request("users_list", "This field is required.");
    }
    if (!users->is_array()) {
        throw bad_request("users_list", "Expected a list of items.");
    }
    Json answer = Json::object();
    for (const Json& name : *users) {
        if (!name.is_string()) {
            throw bad_request("users_list", "Not a valid string.");
        }
        const auto account = find_account_by_username(call.state.db, name.get<std::string>());
        if (!account) {
            continue;
        }
        const auto record = find_key_record(call.state.db, account->id);
        answer[account->username] = record ? Json::array({record->public_key}) : Json::array();
    }
    return ok(answer);
}

HttpResponse delete_private_key(Call& call) {
    const KeyRecord record = own_record(call);
    call.state.db.execute(
        "UPDATE user_keys SET private_key = NULL, last_updated = ? WHERE key_id = ?", unix_now(),
        record.key_id);
    return ok({{"detail", "The private key was deleted."}});
}

Json symmetric_keys_json(Database& db, std::int64_t key_id) {
    auto statement = db.prepare(
        "SELECT id, chat_id, symmetric_key FROM user_symmetric_keys WHERE key_id = ? ORDER BY id");
    statement.bind_all(key_id);
    Json keys = Json::array();
    while (statement.step()) {
        keys.push_back({{"id", statement.integer(0)},
                        {"chat_id", statement.is_null(1) ? Json() : Json(statement.integer(1))},
                        {"symmetric_key", statement.text(2)}});
    }
    return keys;
}

HttpResponse get_symmetric_keys(Call& call) {
    const KeyRecord record = own_record(call);
    return ok({{"keys", symmetric_keys_json(call.state.db, record.key_id)}});
}

HttpResponse update_symmetric_keys(Call& call) {
    const KeyRecord record = own_record(call);
    const auto& body = body_object(call);
    const auto keys = body.find("keys");
    if (keys == body.end() || !keys->is_array()) {
        throw bad_request("keys", "Expected a list of items.");
    }
    const std::string new_public_key = jwk_field(body, "new_public_key", true);
    const std::string new_private_key = jwk_field(body, "new_private_key", true);

    auto& db = call.state.db;
    Transaction transaction(db);
    for (const Json& entry : *keys) {
        const auto id = entry.is_object() ? entry.find("id") : entry.end();
        const auto wrapped = entry.is_object() ? entry.find("symmetric_key") : entry.end();
        if (!entry.is_object() || id == entry.end() || !id->is_number_integer() ||
            wrapped == entry.end() || !wrapped->is_string()) {
            throw bad_request("keys", "Each item needs an id and a symmetric_key.");
        }
        db.execute("UPDATE user_symmetric_keys SET symmetric_key = ? WHERE id = ? AND key_id = ?",
                   wrapped->get<std::string>(), id->get<std::int64_t>(), record.key_id);
        if (db.changes() != 1) {
            throw bad_request("keys",
                              "Unknown key entry " + std::to_string(id->get<std::int64_t>()) + ".");
        }
    }
    // The private key is replaced only while the user keeps a backup here.
    db.execute(
        "UPDATE user_keys SET public_key = ?, "
        "private_key = CASE WHEN private_key IS NULL THEN NULL ELSE ? END, last_updated = ? "
        "WHERE key_id = ?",
        new_public_key, new_private_key, unix_now(), record.key_id);
    transaction.commit();
    return ok(record_json(*find_key_record(db, call.signed_in().id)));
}

// Development control: a chat key wrapped for a user's current record, as chat creation leaves
// one (the chat service's own operations come later).
HttpResponse add_symmetric_key(Call& call) {
    const auto username = required_string(call, "username");
    const auto symmetric_key = required_string(call, "symmetric_key");
    const auto chat_id = optional_integer(call, "chat_id");
    const auto account = find_account_by_username(call.state.db, username);
    const auto record = account ? find_key_record(call.state.db, account->id) : std::nullopt;
    if (!record) {
        throw not_found();
    }
    call.state.db.execute(
        "INSERT INTO user_symmetric_keys (key_id, chat_id, symmetric_key) VALUES (?, ?, ?)",
        record->key_id, chat_id, symmetric_key);
    return created({{"id", call.state.db.last_insert_id()}});
}

}  // namespace

void add_key_routes(Router& router) {
    router.add({
        route_of(keys::kSaveKeyPair, Access::bearer, save_key_pair),
        route_of(keys::kGetKeyRecord, Access::bearer, get_key_record),
        route_of(keys::kPublicKeysOfUsers, Access::bearer, public_keys_of_users),
        route_of(keys::kDeletePrivateKey, Access::bearer, delete_private_key),
        route_of(keys::kGetSymmetricKeys, Access::bearer, get_symmetric_keys),
        route_of(keys::kUpdateSymmetricKeys, Access::bearer, update_symmetric_keys),
    });
}

void add_key_dev_routes(Router& router) {
    router.add({{Method::post, "/dev/keys/symmetric", Access::local, add_symmetric_key}});
}

}  // namespace corvexa::devserver
