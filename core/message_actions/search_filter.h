// The in-chat search's filter: which results each choice keeps.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace corvexa::message_actions {

// "all" keeps every result; "files" those with media; "links" those whose text holds an http or
// https address; "users" those whose text names someone ("@" then a letter, digit or "_").
// Anything else keeps everything.
[[nodiscard]] bool keeps(std::string_view filter, const nlohmann::json& record);

}  // namespace corvexa::message_actions
