/*
 * Accepts a bridge origin only when it exactly equals the http loopback or localhost origin on
 * this port; a missing origin is refused.
 */
#include "bridge/origin_policy.h"

#include <string>

namespace corvexa::bridge {

bool is_allowed_bridge_origin(std::optional<std::string_view> origin, std::uint16_t port) {
    if (!origin) {
        return false;
    }
    const std::string port_suffix = ":" + std::to_string(port);
    return *origin == "http://127.0.0.1" + port_suffix ||
           *origin == "http://localhost" + port_suffix;
}

}  // namespace corvexa::bridge
