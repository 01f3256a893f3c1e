// Which visit a navigation reports to the service: chosen from the full path (path, query and
// fragment) by the first rule that matches.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace corvexa::app {

struct Visit {
    // "chat", "blog", "post", "call" or "all".
    std::string type;
    // chat: a number; blog and post: the path segment as it stands. Absent for "call" and "all".
    nlohmann::json type_id;
    // call: the user named in the room name; absent otherwise.
    std::optional<std::string> call_user;

    friend bool operator==(const Visit&, const Visit&) = default;
};

[[nodiscard]] Visit visit_for(std::string_view full_path);

// The body of the tracking call for `visit`.
[[nodiscard]] nlohmann::json tracking_body(const Visit& visit);

// The "/"-separated segment at `index` (0 is the empty text before the leading "/"), or empty.
[[nodiscard]] std::string_view path_segment(std::string_view full_path, std::size_t index);

// The value of `key` in the query of `full_path`, percent-decoded ("+" is a space); none when the
// key is absent.
[[nodiscard]] std::optional<std::string> query_value(std::string_view full_path,
                                                     std::string_view key);

}  // namespace corvexa::app
