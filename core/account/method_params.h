// Reading the params of the account's bridge methods, and shaping their failures. A missing or
// mistyped param is the caller's mistake and answers an error naming it.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/log.h"
#include "base/result.h"

namespace corvexa::account {

[[nodiscard]] inline Error invalid_param(std::string_view name) {
    return Error{.status = 0, .message = "invalid params: " + std::string(name), .body = nullptr};
}

// The text param `name`; nothing when it is missing or not a text.
[[nodiscard]] inline std::optional<std::string> text_param(const nlohmann::json& params,
                                                           std::string_view name) {
    if (!params.is_object() || !params.contains(name) || !params[name].is_string()) {
        return std::nullopt;
    }
    return params[name].get<std::string>();
}

// A text param that may be missing (then empty).
[[nodiscard]] inline std::string optional_text(const nlohmann::json& params,
                                               std::string_view name) {
    return text_param(params, name).value_or("");
}

// The NoResult or Error of a result without a value, as a method's answer.
template <class T>
[[nodiscard]] Result<nlohmann::json> failure(const Result<T>& result) {
    if (result.is_error()) {
        return result.error();
    }
    return NoResult{};
}

// The debug log's line for a failed call (error bodies carry no tokens).
inline void log_failure(const Error& error, std::string_view what) {
    debug_log(
        nlohmann::json{{"status", error.status}, {"message", error.message}, {"body", error.body}},
        what);
}

}  // namespace corvexa::account
