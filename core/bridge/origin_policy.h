// Which pages may open the bridge WebSocket: only the UI served by this server. Other pages open
// in the person's browser must not drive the core.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvexa::bridge {

// True for http://127.0.0.1:<port> and http://localhost:<port>, and when there is no Origin
// header at all (clients that are not browsers send none).
[[nodiscard]] bool is_allowed_bridge_origin(std::optional<std::string_view> origin,
                                            std::uint16_t port);

}  // namespace corvexa::bridge
