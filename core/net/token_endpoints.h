// The endpoints of the session tokens and the server health check.
#pragma once

#include <array>

#include "net/endpoint_row.h"

namespace corvexa::net {

inline constexpr Endpoint kValidateToken{HttpMethod::Get, "/auth/v1/token/validate/",
                                         ClientKind::Corvexa};
inline constexpr Endpoint kRefreshToken{
    HttpMethod::Post, "/auth/v1/token/refresh/", ClientKind::Corvexa, {"refresh"}};
// Asked of each built-in server, without a token, by server selection.
inline constexpr Endpoint kHealthCheck{HttpMethod::Get, "/utils/v1/health-check/",
                                       ClientKind::Public};

// Every row above, for the check that the devserver routes each one.
inline constexpr std::array kTokenEndpoints{
    kValidateToken,
    kRefreshToken,
    kHealthCheck,
};

}  // namespace corvexa::net
