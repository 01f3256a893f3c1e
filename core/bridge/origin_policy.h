// Which pages may open the bridge WebSocket: only the UI served by this server. Other pages open
// in the person's browser must not drive the core.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvexa::bridge {

// True for http://127.0.0.1:<port> and http://localhost:<port> only. A request without an Origin
// header comes from a program that is not a browser: refused too (such programs are what the
// launch secret keeps out, and they can send the header).
[[nodiscard]] bool is_allowed_bridge_origin(std::optional<std::string_view> origin,
                                            std::uint16_t port);

}  // namespace corvexa::bridge
