// The JSON-RPC 2.0 messages exchanged with the web UI: reading a request, writing a response.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace corvexa::bridge {

// Error codes the UI client understands.
namespace error_code {
inline constexpr int parse_error = -32700;
inline constexpr int invalid_request = -32600;
inline constexpr int method_not_found = -32601;
inline constexpr int invalid_params = -32602;
inline constexpr int internal_error = -32603;
// The call failed; data carries the HTTP status and the service's error body.
inline constexpr int call_failed = -32000;
// The call ended quietly (cancelled, or nothing to do); the UI shows nothing.
inline constexpr int no_result = -32800;
}  // namespace error_code

// Deeper JSON is refused before it is parsed, so that no later step recurses without bound.
inline constexpr std::size_t max_nesting_depth = 256;

// The name of the cancellation notification; its params are {"id": <id of the call>}.
inline constexpr std::string_view cancel_method = "$/cancelRequest";

// A well-formed request, or a notification when `id` is empty.
struct Request {
    std::optional<nlohmann::json> id;
    std::string method;
    nlohmann::json params;  // an object or an array; {} when the message had none
};

// A message that cannot be run. `id` is null when the message's id could not be read.
// A notification is never answered, not even with an error.
struct Rejection {
    nlohmann::json id;
    int code = error_code::invalid_request;
    std::string reason;
    bool notification = false;
};

[[nodiscard]] std::variant<Request, Rejection> read_request(std::string_view text);

// Response texts.
[[nodiscard]] std::string result_response(const nlohmann::json& id, const nlohmann::json& value);
[[nodiscard]] std::string error_response(const nlohmann::json& id, int code,
                                         std::string_view message,
                                         const nlohmann::json& data = nullptr);
[[nodiscard]] std::string rejection_response(const Rejection& rejection);
[[nodiscard]] std::string no_result_response(const nlohmann::json& id);
// The response for a handler's outcome: its value, a call_failed error or no_result.
[[nodiscard]] std::string outcome_response(const nlohmann::json& id,
                                           const Result<nlohmann::json>& outcome);

// A notification from the core, e.g. {"jsonrpc":"2.0","method":"update","params":{...}}.
[[nodiscard]] std::string notification(std::string_view method, const nlohmann::json& params);

// JSON text of `value`; invalid UTF-8 in strings is replaced rather than thrown on.
[[nodiscard]] std::string to_text(const nlohmann::json& value);

// The id as a key for finding a call again: 7 and "7" stay distinct.
[[nodiscard]] std::string id_key(const nlohmann::json& id);

}  // namespace corvexa::bridge
