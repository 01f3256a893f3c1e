/*
 * Reads and writes JSON-RPC 2.0 texts. read_request checks nesting depth, parses without
 * exceptions, then checks the shape in a fixed order: batch, object, id, version, method, params.
 * The first failure becomes a Rejection that carries the id once that id has been read. The
 * response builders share envelope for "jsonrpc" and "id" and to_text for output, and
 * outcome_response maps a handler's Result onto them.
 */
#include "bridge/json_rpc.h"

#include "base/bounded_json.h"

namespace corvexa::bridge {
namespace {

using nlohmann::json;

// Null, floating-point, boolean, object and array ids are all refused.
bool is_valid_id(const json& id) {
    return id.is_string() || id.is_number_integer();
}

// Only the params check passes `notification`; every other rejection keeps the default false.
Rejection reject(json id, int code, std::string reason, bool notification = false) {
    return Rejection{.id = std::move(id),
                     .code = code,
                     .reason = std::move(reason),
                     .notification = notification};
}

// Any code not listed here, call_failed included, gets "internal error".
std::string_view standard_message(int code) {
    switch (code) {
        case error_code::parse_error:
            return "parse error";
        case error_code::invalid_request:
            return "invalid request";
        case error_code::method_not_found:
            return "method not found";
        case error_code::invalid_params:
            return "invalid params";
        default:
            return "internal error";
    }
}

// The id is echoed as given, or null when it could not be read.
json envelope(const json& id) {
    json message = json::object();
    message["jsonrpc"] = "2.0";
    message["id"] = id;
    return message;
}

}  // namespace

std::variant<Request, Rejection> read_request(std::string_view text) {
    // The depth is checked on the raw text, before parsing, so neither the parser nor any later
    // step sees nesting deeper than max_nesting_depth; too deep answers invalid_request, not
    // parse_error.
    if (nests_deeper_than(text, max_nesting_depth)) {
        return reject(nullptr, error_code::invalid_request, "nesting too deep");
    }
    // With exceptions off, bad JSON gives a discarded value, which keeps Dispatcher::receive from
    // throwing.
    json message = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (message.is_discarded()) {
        return reject(nullptr, error_code::parse_error, "not valid JSON");
    }
    if (message.is_array()) {
        return reject(nullptr, error_code::invalid_request, "batch requests are not supported");
    }
    if (!message.is_object()) {
        return reject(nullptr, error_code::invalid_request, "a request must be an object");
    }
    const auto id = message.find("id");
    const bool is_notification = id == message.end();
    // An id of the wrong type cannot be echoed back, so the rejection carries null.
    if (!is_notification && !is_valid_id(*id)) {
        return reject(nullptr, error_code::invalid_request, "id must be a string or an integer");
    }
    json reply_id = is_notification ? json(nullptr) : *id;
    const auto version = message.find("jsonrpc");
    if (version == message.end() || *version != "2.0") {
        return reject(std::move(reply_id), error_code::invalid_request, "jsonrpc must be \"2.0\"");
    }
    const auto method = message.find("method");
    if (method == message.end() || !method->is_string()) {
        return reject(std::move(reply_id), error_code::invalid_request, "method must be a string");
    }
    // A request with no params gets {}, so handlers always receive an object or an array.
    json params = json::object();
    if (const auto found = message.find("params"); found != message.end()) {
        if (!found->is_object() && !found->is_array()) {
            return reject(std::move(reply_id), error_code::invalid_params,
                          "params must be an object or an array", is_notification);
        }
        params = std::move(*found);
    }
    return Request{.id = is_notification ? std::nullopt : std::optional<json>(std::move(reply_id)),
                   .method = method->get<std::string>(),
                   .params = std::move(params)};
}

std::string result_response(const json& id, const json& value) {
    json message = envelope(id);
    message["result"] = value;
    return to_text(message);
}

// The "data" member is left out when data is null, which is the default.
std::string error_response(const json& id, int code, std::string_view message, const json& data) {
    json error = {{"code", code}, {"message", message}};
    if (!data.is_null()) {
        error["data"] = data;
    }
    json response = envelope(id);
    response["error"] = std::move(error);
    return to_text(response);
}

std::string rejection_response(const Rejection& rejection) {
    return error_response(rejection.id, rejection.code, standard_message(rejection.code),
                          {{"reason", rejection.reason}});
}

std::string no_result_response(const json& id) {
    return error_response(id, error_code::no_result, "no result", {{"noResult", true}});
}

// A value gives a result; an Error gives call_failed with its message, status and body; anything
// else gives no_result.
std::string outcome_response(const json& id, const Result<json>& outcome) {
    if (outcome.has_value()) {
        return result_response(id, outcome.value());
    }
    if (outcome.is_error()) {
        const Error& error = outcome.error();
        return error_response(id, error_code::call_failed, error.message,
                              {{"status", error.status}, {"body", error.body}});
    }
    return no_result_response(id);
}

std::string notification(std::string_view method, const json& params) {
    return to_text({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

// Writes compact text (indent -1) and replaces invalid UTF-8 instead of throwing, so building a
// response cannot fail on a bad string.
std::string to_text(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Relies on JSON text: 7 gives `7` and "7" gives `"7"`, so the two keys differ.
std::string id_key(const json& id) {
    return to_text(id);
}

}  // namespace corvexa::bridge
