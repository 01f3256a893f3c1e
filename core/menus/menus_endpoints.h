// The two questions the menus ask the service.
#pragma once

#include <array>

#include "net/endpoint_row.h"

namespace corvexa::menus {

// -> {version}
inline constexpr net::Endpoint kClientVersion{net::HttpMethod::Get, "/utils/v1/version/",
                                              net::ClientKind::General};
// -> the moments feed (the blogs area's; the menus only ask whether it has any)
inline constexpr net::Endpoint kMomentsFeed{net::HttpMethod::Get, "/blogs/v1/feed/moments/",
                                            net::ClientKind::General};

// Every row above, for the check that the devserver routes each one.
inline constexpr std::array kEndpoints{kClientVersion, kMomentsFeed};

}  // namespace corvexa::menus
