// The truth value of a stored JSON value, as the UI's script would read it.
#pragma once

#include <nlohmann/json.hpp>

namespace corvexa::app {

[[nodiscard]] inline bool is_truthy(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::boolean:
            return value.get<bool>();
        case nlohmann::json::value_t::string:
            return !value.get_ref<const std::string&>().empty();
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            return value.get<double>() != 0.0;
        case nlohmann::json::value_t::object:
        case nlohmann::json::value_t::array:
            return true;
        default:
            return false;
    }
}

}  // namespace corvexa::app
