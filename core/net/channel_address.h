// The address of a channel on an API server: "https://H" gives "wss://H/ws/<name>/", anything
// else "ws://" and the host part (after "http://" when the server has it), then "/ws/", the
// channel name and "/".
#pragma once

#include <string>
#include <string_view>

namespace corvexa::net {

[[nodiscard]] std::string channel_address(std::string_view api_server, std::string_view channel);

}  // namespace corvexa::net
