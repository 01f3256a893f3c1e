// Service "push": the backend's push operations. The devserver delivers no notification; it
// records what it would have pushed, readable through GET /dev/pushes.
#include "devserver/ops/push.h"

#include <string>
#include <vector>

#include "devserver/ops/calls.h"
#include "devserver/ops/services.h"
#include "devserver/router.h"
#include "devserver/state.h"
#include "push/push_endpoints.h"

namespace corvexa::devserver {
namespace {

// One row per notification, with the payload stored as JSON text and the time in Unix seconds;
// list_pushes parses it back.
void record_push(Database& db, std::string_view kind, std::string_view external_id,
                 const Json& data) {
    db.execute("INSERT INTO pushes (kind, external_id, data, created_at) VALUES (?, ?, ?, ?)", kind,
               external_id, data.dump(), unix_now());
}

// {"external_id": [user names], "room_name"}: an incoming-call notification to each user.
HttpResponse new_call(Call& call) {
    const auto& body = body_object(call);
    const auto external_ids = body.find("external_id");
    if (external_ids == body.end() || external_ids->is_null()) {
        throw bad_request("external_id", "This field is required.");
    }
    if (!external_ids->is_array()) {
        // The message names the JSON type actually sent, e.g. "string" for a single name.
        throw bad_request("external_id", std::string("Expected a list of items but got type \"") +
                                             external_ids->type_name() + "\".");
    }
    if (external_ids->empty()) {
        throw bad_request("external_id", "This list may not be empty.");
    }
    // Every name is checked before any row is written, so one bad entry leaves nothing recorded.
    for (const auto& id : *external_ids) {
        if (!id.is_string() || id.get_ref<const std::string&>().empty()) {
            throw bad_request("external_id", "Not a valid string.");
        }
    }
    const auto room_name = required_string(call, "room_name");
    // The push rows and the callee list are committed together at commit(); nothing is committed
    // when a step before it throws.
    Transaction transaction(call.state.db);
    for (const auto& id : *external_ids) {
        record_push(call.state.db, "incoming_call", id.get<std::string>(),
                    {{"notificationType", "incomming_call"},
                     {"sender", call.signed_in().username},
                     {"room_name", room_name}});
    }
    std::vector<std::string> names;
    for (const auto& id : *external_ids) {
        names.push_back(id.get<std::string>());
    }
    // The names are added as callees of the caller's room, alongside the recorded pushes.
    add_callees(call.state.db, call.signed_in().id, room_name, names);
    transaction.commit();
    return ok({{"status", "ok"}});
}

HttpResponse test_receiving(Call& call) {
    // A test push is recorded under the caller's own username as its external_id.
    record_push(call.state.db, "test", call.signed_in().username, {{"notificationType", "test"}});
    return ok({{"status", "ok"}});
}

HttpResponse list_pushes(Call& call) {
    auto statement =
        call.state.db.prepare("SELECT kind, external_id, data, created_at FROM pushes ORDER BY id");
    Json pushes = Json::array();
    // Rows come in insertion order. Parsing with exceptions off turns unreadable stored text into
    // a discarded value instead of failing the whole list.
    while (statement.step()) {
        pushes.push_back({{"kind", statement.text(0)},
                          {"external_id", statement.text(1)},
                          {"data", Json::parse(statement.text(2), nullptr, false)},
                          {"time", statement.integer(3)}});
    }
    return ok(pushes);
}

HttpResponse clear_pushes(Call& call) {
    // Answers an empty array, the shape the list has after clearing.
    call.state.db.execute("DELETE FROM pushes");
    return ok(Json::array());
}

}  // namespace

void add_push_routes(Router& router) {
    router.add({
        route_of(push::kNewCall, Access::bearer, new_call),
        route_of(push::kTestReceiving, Access::bearer, test_receiving),
    });
}

// These routes are local-only, unlike the bearer routes above.
void add_push_dev_routes(Router& router) {
    router.add({
        {Method::get, "/dev/pushes", Access::local, list_pushes},
        {Method::delete_, "/dev/pushes", Access::local, clear_pushes},
    });
}

}  // namespace corvexa::devserver
