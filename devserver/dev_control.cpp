#include "devserver/dev_control.h"

#include <chrono>
#include <stdexcept>

#include "devserver/router.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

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

Fault parse_fault(const Call& call) {
    constexpr int kLowestStatus = 100;
    constexpr int kHighestStatus = 599;
    constexpr std::int64_t kLongestDelayMs = 600'000;

    const auto path = required_string(call, "path");
    std::optional<PathPattern> pattern;
    try {
        pattern.emplace(path);
    } catch (const std::invalid_argument&) {
        throw bad_request("path", "Enter a path beginning with \"/\".");
    }
    std::optional<Method> method;
    if (const auto text = optional_string(call, "method")) {
        method = parse_method(*text);
        if (*method == Method::other) {
            throw bad_request("method", "Enter GET, POST, PUT, PATCH or DELETE.");
        }
    }
    const auto status = optional_integer(call, "status");
    if (status && (*status < kLowestStatus || *status > kHighestStatus)) {
        throw bad_request("status", "Enter an HTTP status from 100 to 599.");
    }
    const auto count = optional_integer(call, "count").value_or(1);
    if (count < 1) {
        throw bad_request("count", "Ensure this value is greater than or equal to 1.");
    }
    const auto delay = optional_integer(call, "delay_ms").value_or(0);
    if (delay < 0 || delay > kLongestDelayMs) {
        throw bad_request("delay_ms", "Enter a delay from 0 to 600000 milliseconds.");
    }
    if (!status && delay == 0) {
        throw bad_request("Give a status, a delay_ms or both.");
    }
    const auto& object = body_object(call);
    return Fault{.path = std::move(*pattern),
                 .method = method,
                 .status = status ? std::optional<int>(static_cast<int>(*status)) : std::nullopt,
                 .delay = std::chrono::milliseconds(delay),
                 .body = object.contains("body") ? object.at("body") : Json(),
                 .remaining = static_cast<int>(count)};
}

HttpResponse add_fault(Call& call) {
    call.state.faults.add(parse_fault(call));
    return created(call.state.faults.to_json());
}

HttpResponse list_faults(Call& call) {
    return ok(call.state.faults.to_json());
}

HttpResponse clear_faults(Call& call) {
    call.state.faults.clear();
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
    expire_access_tokens(call.state.db, account->id, unix_now());
    return ok({{"username", username}, {"expired", call.state.db.changes()}});
}

HttpResponse list_codes(Call& call) {
    return ok(call.state.codes.to_json());
}

}  // namespace

void add_dev_routes(Router& router) {
    router.add({
        {Method::post, "/dev/accounts", Access::local, sign_in_test_account},
        {Method::get, "/dev/faults", Access::local, list_faults},
        {Method::post, "/dev/faults", Access::local, add_fault},
        {Method::delete_, "/dev/faults", Access::local, clear_faults},
        {Method::get, "/dev/requests", Access::local, list_requests},
        {Method::delete_, "/dev/requests", Access::local, clear_requests},
        {Method::post, "/dev/expire", Access::local, expire_access},
        {Method::get, "/dev/codes", Access::local, list_codes},
    });
}

void add_dev_channels(ChannelRegistry& channels) {
    channels.add({.name = "echo", .on_text = [](ChannelSession& session, std::string_view text) {
                      session.send(std::string(text));
                  }});
}

}  // namespace corvexa::devserver
