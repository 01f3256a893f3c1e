// Reading the params of a bridge call. A missing or mistyped field is the caller's mistake and
// answers an error naming the field.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace corvexa::app {

[[nodiscard]] inline Error invalid_param(std::string_view name) {
    return Error{.status = 0, .message = "invalid params: " + std::string(name), .body = nullptr};
}

// The text field `name`, or nothing when it is missing or not a text.
[[nodiscard]] inline std::optional<std::string> text_param(const nlohmann::json& params,
                                                           std::string_view name) {
    if (!params.is_object()) {
        return std::nullopt;
    }
    const auto found = params.find(name);
    if (found == params.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

}  // namespace corvexa::app
