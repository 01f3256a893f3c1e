/*
 * Supports route handlers: Call looks up path parameters, query values and the signed-in account,
 * and the free helpers read fields of the JSON body. Every body field passes through body_object,
 * which turns a missing body into an empty object and a non-object body into a 400. A field
 * holding JSON null counts as absent. Failures caused by the request become bad_request or
 * not_found, while calls that do not fit the route throw std::logic_error.
 */
#include "devserver/call.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace corvexa::devserver {
namespace {

const Json* field_value(const Call& call, std::string_view field) {
    const auto& object = body_object(call);
    const auto found = object.find(field);
    // A field present with JSON null is treated like a missing one, so the optional helpers give
    // nothing and required_string answers "required".
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

}  // namespace

const std::string& Call::param(std::string_view name) const {
    for (const auto& [key, value] : params) {
        if (key == name) {
            return value;
        }
    }
    throw std::logic_error("the route has no parameter " + std::string(name));
}

std::int64_t Call::id_param(std::string_view name) const {
    const auto& text = param(name);
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // "12a", "" and values beyond the int64 range all fail here and answer 404 rather than 400.
    if (error != std::errc{} || end != text.data() + text.size()) {
        throw not_found();
    }
    return id;
}

std::optional<std::string> query_value(std::string_view query, std::string_view name) {
    std::string_view rest = query;
    while (!rest.empty()) {
        const auto end = rest.find('&');
        const std::string_view pair = rest.substr(0, end);
        // The name is everything before the first "=", and a pair with no "=" gives an empty
        // value.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const auto equals = pair.find('=');
        if (pair.substr(0, equals) != name) {
            continue;
        }
        std::string value(equals == std::string_view::npos ? std::string_view()
                                                           : pair.substr(equals + 1));
        // "+" becomes a space before decoding, so "%2B" still decodes to "+". Only the first pair
        // with the name is used, even when decoding it fails.
        std::ranges::replace(value, '+', ' ');
        return percent_decode(value);
    }
    return std::nullopt;
}

std::optional<std::string> Call::query(std::string_view name) const {
    return query_value(request.query, name);
}

const Account& Call::signed_in() const {
    if (!account) {
        throw std::logic_error("signed_in() on a route that is not Access::bearer");
    }
    return *account;
}

const Json& body_object(const Call& call) {
    // A static empty object lets callers look up fields when there is no body, through a reference
    // that outlives the call.
    static const Json kEmpty = Json::object();
    if (call.body.is_null()) {
        return kEmpty;
    }
    if (!call.body.is_object()) {
        throw bad_request(std::string("Invalid data. Expected a dictionary, but got ") +
                          call.body.type_name() + ".");
    }
    return call.body;
}

std::string required_string(const Call& call, std::string_view field) {
    auto value = optional_string(call, field);
    if (!value) {
        throw bad_request(field, "This field is required.");
    }
    if (value->empty()) {
        throw bad_request(field, "This field may not be blank.");
    }
    return std::move(*value);
}

std::optional<std::string> optional_string(const Call& call, std::string_view field) {
    const auto* value = field_value(call, field);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw bad_request(field, "Not a valid string.");
    }
    return value->get<std::string>();
}

std::optional<std::int64_t> optional_integer(const Call& call, std::string_view field) {
    const auto* value = field_value(call, field);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_number_integer()) {
        throw bad_request(field, "A valid integer is required.");
    }
    return value->get<std::int64_t>();
}

}  // namespace corvexa::devserver
