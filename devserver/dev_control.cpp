/*
 * Serves local-only /dev endpoints that drive the devserver's shared state from tests. They sign
 * in or create test accounts with fresh tokens, manage injected faults and the request log, expire
 * access tokens, list codes, and send frames to, list or close channel sessions. Each handler
 * reads input through the Call helpers, throws bad_request on the first bad field, then acts on
 * call.state (db, faults, requests, codes, channels). add_dev_routes registers these along with
 * other areas' dev routes; add_dev_channels adds an echo channel.
 */
#include "devserver/dev_control.h"

#include <chrono>
#include <stdexcept>

#include "devserver/ops/counters.h"
#include "devserver/ops/push.h"
#include "devserver/ops/services.h"
#include "devserver/router.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

// An existing account keeps its stored names and contact fields, and the optional fields are used
// only to create a new one. Tokens are issued either way; the status tells the cases apart, 200
// for an existing account and 201 for a new one.
HttpResponse sign_in_test_account(Call& call) {
    const auto username = required_string(call, "username");
    if (!valid_username(username)) {
        throw bad_request("username",
                          "Enter a valid username. This value may contain only letters, numbers, "
                          "and @/./+/-/_ characters.");
    }
    auto& db = call.state.db;
    const auto now = unix_now();
    auto account = find_account_by_username(db, username);
    const bool exists = account.has_value();
    if (!exists) {
        account = create_account(
            db,
            NewAccount{.username = username,
                       .first_name = optional_string(call, "first_name").value_or(""),
                       .last_name = optional_string(call, "last_name").value_or(""),
                       .email = optional_string(call, "email").value_or(""),
                       .phone = optional_string(call, "phone").value_or("")},
            now);
    }
    const auto tokens = issue_tokens(db, account->id, call.state.lifetimes, now);
    return json_response(exists ? 200 : 201, {{"id", account->id},
                                              {"username", account->username},
                                              {"access", tokens.access},
                                              {"refresh", tokens.refresh}});
}

// Checks fields in this order and throws on the first bad one: path, method, status, count,
// delay_ms, the status-or-delay rule, chunk, permanent.
Fault parse_fault(const Call& call) {
    constexpr int kLowestStatus = 100;
    constexpr int kHighestStatus = 599;
    constexpr std::int64_t kLongestDelayMs = 600'000;

    const auto path = required_string(call, "path");
    std::optional<PathPattern> pattern;
    try {
        // PathPattern's constructor throws invalid_argument for an unusable path, which becomes a
        // field error on "path".
        pattern.emplace(path);
    } catch (const std::invalid_argument&) {
        throw bad_request("path", "Enter a path beginning with \"/\".");
    }
    std::optional<Method> method;
    if (const auto text = optional_string(call, "method")) {
        // A missing method leaves the fault's method empty; given text must parse to a known
        // method.
        method = parse_method(*text);
        if (*method == Method::other) {
            throw bad_request("method", "Enter GET, POST, PUT, PATCH or DELETE.");
        }
    }
    const auto status = optional_integer(call, "status");
    if (status && (*status < kLowestStatus || *status > kHighestStatus)) {
        throw bad_request("status", "Enter an HTTP status from 100 to 599.");
    }
    // Defaults to 1 and becomes the fault's remaining count.
    const auto count = optional_integer(call, "count").value_or(1);
    if (count < 1) {
        throw bad_request("count", "Ensure this value is greater than or equal to 1.");
    }
    const auto delay = optional_integer(call, "delay_ms").value_or(0);
    if (delay < 0 || delay > kLongestDelayMs) {
        throw bad_request("delay_ms", "Enter a delay from 0 to 600000 milliseconds.");
    }
    // A fault must change something: {"path":"/x"} alone is rejected, while
    // {"path":"/x","status":503} or {"path":"/x","delay_ms":250} is accepted.
    if (!status && delay == 0) {
        throw bad_request("Give a status, a delay_ms or both.");
    }
    const auto chunk = optional_integer(call, "chunk");
    if (chunk && *chunk < 0) {
        throw bad_request("chunk", "Ensure this value is greater than or equal to 0.");
    }
    const auto& object = body_object(call);
    // Read straight from the body so that a non-boolean is rejected rather than converted; if
    // absent it means false.
    const auto permanent = object.find("permanent");
    if (permanent != object.end() && !permanent->is_boolean()) {
        throw bad_request("permanent", "Must be a valid boolean.");
    }
    // The body is copied when present, else a null Json; status is narrowed to int only after its
    // range check.
    return Fault{.path = std::move(*pattern),
                 .method = method,
                 .status = status ? std::optional<int>(static_cast<int>(*status)) : std::nullopt,
                 .delay = std::chrono::milliseconds(delay),
                 .body = object.contains("body") ? object.at("body") : Json(),
                 .remaining = static_cast<int>(count),
                 .permanent = permanent != object.end() && permanent->get<bool>(),
                 .chunk = chunk};
}

HttpResponse add_fault(Call& call) {
    // Answers with the whole fault list, not only the new fault.
    call.state.faults.add(parse_fault(call));
    return created(call.state.faults.to_json());
}

HttpResponse list_faults(Call& call) {
    return ok(call.state.faults.to_json());
}

HttpResponse clear_faults(Call& call) {
    call.state.faults.clear();
    // Answers with an empty array, the list's state after clearing.
    return ok(Json::array());
}

HttpResponse list_requests(Call& call) {
    return ok(call.state.requests.to_json());
}

HttpResponse clear_requests(Call& call) {
    call.state.requests.clear();
    return ok(Json::array());
}

HttpResponse expire_access(Call& call) {
    const auto username = required_string(call, "username");
    const auto account = find_account_by_username(call.state.db, username);
    if (!account) {
        throw bad_request("username", "No account has this username.");
    }
    // "expired" below is the count db.changes() reports right after this expiry.
    expire_access_tokens(call.state.db, account->id, unix_now());
    return ok({{"username", username}, {"expired", call.state.db.changes()}});
}

HttpResponse list_codes(Call& call) {
    return ok(call.state.codes.to_json());
}

// A frame on a channel, to every session past its handshake (of one user when a username is
// given): a text "frame" goes as it is, any other JSON as its text. With "stamp", an object
// frame gets "devserver_sent_ms", the server's wall clock in milliseconds when it was sent.
HttpResponse send_channel_frame(Call& call) {
    const auto channel = required_string(call, "channel");
    const auto& body = body_object(call);
    const auto frame = body.find("frame");
    if (frame == body.end()) {
        throw bad_request("frame", "This field is required.");
    }
    std::optional<std::int64_t> account_id;
    if (const auto username = optional_string(call, "username")) {
        const auto account = find_account_by_username(call.state.db, *username);
        if (!account) {
            throw bad_request("username", "No account has this username.");
        }
        account_id = account->id;
    }
    // A copy, so stamping does not touch the request body.
    Json message = *frame;
    // stamp defaults to false; strings, numbers and arrays are never stamped, and the stamp is a
    // double number of milliseconds.
    if (body.value("stamp", false) && message.is_object()) {
        message["devserver_sent_ms"] = std::chrono::duration<double, std::milli>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count();
    }
    // Frame "hi" is sent as hi without quotes, while {"a":1} and 42 are sent as their JSON text.
    const std::string text = message.is_string() ? message.get<std::string>() : message.dump();
    // "sent" is what channels.send returns for this channel and optional account.
    return ok({{"sent", call.state.channels.send(channel, text, account_id)}});
}

// Closes the sessions of a channel (every channel without one), as a server going away would.
// The open sessions of one channel: [{"username"}] (null before the handshake or on a channel
// without one).
HttpResponse list_channel_sessions(Call& call) {
    Json list = Json::array();
    // The channel name comes from the {name} part of the route path.
    for (const ChannelSession* session : call.state.channels.sessions(call.param("name"))) {
        const auto& account = session->account();
        // Null for a session that has no account yet.
        list.push_back({{"username", account ? Json(account->username) : Json(nullptr)}});
    }
    return ok(list);
}

HttpResponse close_channels(Call& call) {
    // A missing channel becomes an empty string passed to close_all; sessions close with
    // going_away and a fixed reason, and close_all's result is reported as "closed".
    const auto channel = optional_string(call, "channel").value_or("");
    return ok({{"closed", call.state.channels.close_all(channel, CloseCode::going_away,
                                                        "Server closed the channel.")}});
}

}  // namespace

void add_dev_routes(Router& router) {
    // Every route here uses Access::local.
    router.add({
        {Method::post, "/dev/accounts", Access::local, sign_in_test_account},
        {Method::get, "/dev/faults", Access::local, list_faults},
        {Method::post, "/dev/faults", Access::local, add_fault},
        {Method::delete_, "/dev/faults", Access::local, clear_faults},
        {Method::get, "/dev/requests", Access::local, list_requests},
        {Method::delete_, "/dev/requests", Access::local, clear_requests},
        {Method::post, "/dev/expire", Access::local, expire_access},
        {Method::get, "/dev/codes", Access::local, list_codes},
        {Method::get, "/dev/channels/{name}", Access::local, list_channel_sessions},
        {Method::post, "/dev/channels/send", Access::local, send_channel_frame},
        {Method::post, "/dev/channels/close", Access::local, close_channels},
    });
    // Other areas add their own dev routes after these.
    add_counters_dev_routes(router);
    add_push_dev_routes(router);
    add_key_dev_routes(router);
    add_chats_dev_routes(router);
    add_storage_dev_routes(router);
}

void add_dev_channels(ChannelRegistry& channels) {
    // Sends each text frame back unchanged to the session it came from.
    channels.add({.name = "echo", .on_text = [](ChannelSession& session, std::string_view text) {
                      session.send(std::string(text));
                  }});
}

}  // namespace corvexa::devserver
