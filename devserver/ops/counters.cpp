// Service "counters": a user's unread counters, and a frame on `counters` whenever they change.
#include "devserver/ops/counters.h"

#include <array>
#include <string_view>

#include "counters/counters_endpoints.h"
#include "counters/counters_fields.h"
#include "devserver/ops/services.h"
#include "devserver/router.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

namespace fields = counters::fields;

Json zero_counters() {
    Json record = Json::object();
    for (const std::string_view name : fields::kNumbers) {
        record[std::string(name)] = 0;
    }
    record[std::string(fields::kEachChat)] = Json::object();
    return record;
}

void store_counters(Database& db, std::int64_t account_id, const Json& record) {
    db.execute(
        "INSERT INTO counters (account_id, body) VALUES (?, ?) "
        "ON CONFLICT(account_id) DO UPDATE SET body = excluded.body",
        account_id, record.dump());
}

HttpResponse get_all(Call& call) {
    return ok(counters_of(call.state.db, call.signed_in().id));
}

// Nothing is derived from other data yet: recounting keeps the stored counters, and the
// clients hear about it as about any change.
HttpResponse recount(Call& call) {
    change_counters(call.state, call.signed_in().id, Json::object());
    return ok({{"status", "ok"}});
}

HttpResponse dev_change_counters(Call& call) {
    const auto username = required_string(call, "username");
    const auto account = find_account_by_username(call.state.db, username);
    if (!account) {
        throw bad_request("username", "No account has this username.");
    }
    const auto& body = body_object(call);
    const auto changes = body.find("counters");
    if (changes == body.end() || !changes->is_object()) {
        throw bad_request("counters", "Give the changed counters as an object.");
    }
    return ok(change_counters(call.state, account->id, *changes));
}

}  // namespace

Json counters_of(Database& db, std::int64_t account_id) {
    auto statement = db.prepare("SELECT body FROM counters WHERE account_id = ?");
    statement.bind_all(account_id);
    Json record = zero_counters();
    if (statement.step()) {
        const Json stored = Json::parse(statement.text(0), nullptr, false);
        if (stored.is_object()) {
            record.update(stored);
        }
    }
    return record;
}

Json change_counters(State& state, std::int64_t account_id, const Json& changes) {
    Json record = change_stored_counters(state.db, account_id, changes);
    state.channels.send_to_account("counters", account_id, record);
    return record;
}

Json change_stored_counters(Database& db, std::int64_t account_id, const Json& changes) {
    Json record = counters_of(db, account_id);
    for (const auto& [name, value] : changes.items()) {
        if (name != fields::kEachChat) {
            record[name] = value;
            continue;
        }
        if (!value.is_object()) {
            continue;
        }
        for (const auto& [chat_id, entry] : value.items()) {
            if (entry.is_null()) {
                record[std::string(fields::kEachChat)].erase(chat_id);
            } else {
                record[std::string(fields::kEachChat)][chat_id] = entry;
            }
        }
    }
    store_counters(db, account_id, record);
    return record;
}

void add_counters_routes(Router& router) {
    router.add({
        route_of(counters::kLoadCounters, Access::bearer, get_all),
        route_of(counters::kRecountCounters, Access::bearer, recount),
    });
}

void add_counters_channels(ChannelRegistry& channels) {
    channels.add({.name = "counters"});
}

void add_counters_dev_routes(Router& router) {
    router.add({
        {Method::post, "/dev/counters", Access::local, dev_change_counters},
    });
}

}  // namespace corvexa::devserver
