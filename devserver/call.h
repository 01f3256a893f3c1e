// What a route handler gets: the server's state, the request, the path parameters, the parsed
// JSON body and, on bearer routes, the signed-in account. Helpers read body fields and answer
// 400 in the service's shape when a field is missing or of the wrong type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devserver/accounts.h"
#include "devserver/http.h"
#include "devserver/path_pattern.h"
#include "devserver/responses.h"

namespace corvexa::devserver {

struct State;

struct Call {
    State& state;
    const HttpRequest& request;
    PathParams params;
    Json body;                       // null when the request has no JSON body
    std::optional<Account> account;  // set on Access::bearer routes

    // The value of a "{name}" of the route; throws std::logic_error if the route has none.
    [[nodiscard]] const std::string& param(std::string_view name) const;
    // A "{name}" holding an integer id; 404 when it is not one.
    [[nodiscard]] std::int64_t id_param(std::string_view name) const;
    // The first value of a query parameter (percent-decoded, "+" read as a space); nothing when
    // the query lacks it or its escapes are malformed.
    [[nodiscard]] std::optional<std::string> query(std::string_view name) const;
    // The signed-in account; throws std::logic_error on a route that is not Access::bearer.
    [[nodiscard]] const Account& signed_in() const;
};

// The first value of a query parameter in a raw query (percent-decoded, "+" read as a space);
// nothing when the query lacks it or its escapes are malformed.
[[nodiscard]] std::optional<std::string> query_value(std::string_view query, std::string_view name);

// The body as a JSON object; 400 when it is anything else.
[[nodiscard]] const Json& body_object(const Call& call);
// 400 {"field": ["This field is required."]} when missing or null, "Not a valid string." when
// not a string, "This field may not be blank." when empty.
[[nodiscard]] std::string required_string(const Call& call, std::string_view field);
[[nodiscard]] std::optional<std::string> optional_string(const Call& call, std::string_view field);
[[nodiscard]] std::optional<std::int64_t> optional_integer(const Call& call,
                                                           std::string_view field);

}  // namespace corvexa::devserver
