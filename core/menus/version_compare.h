// Client versions compared part by part: "2.10.10" is newer than "2.10.7", "2.10" is older (its
// missing third part counts as 0), "3" is newer.
#pragma once

#include <string_view>
#include <vector>

namespace corvexa::menus {

// The parts between the dots as integers: the leading digits of each part, 0 when it has none.
[[nodiscard]] std::vector<long long> version_parts(std::string_view version);

// Whether `server_version` is newer than `client_version`: it is at the first part where the two
// differ and the server's is greater; equal versions are not newer.
[[nodiscard]] bool is_newer_version(std::string_view server_version,
                                    std::string_view client_version);

}  // namespace corvexa::menus
