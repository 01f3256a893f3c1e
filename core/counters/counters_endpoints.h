// The endpoints of the counters service.
#pragma once

#include <array>

#include "net/endpoint_row.h"

namespace corvexa::counters {

// -> the counters record (counters_fields.h names its members)
inline constexpr net::Endpoint kLoadCounters{net::HttpMethod::Get, "/counters/v1/get/all/",
                                             net::ClientKind::General};
// The service recomputes every counter.
inline constexpr net::Endpoint kRecountCounters{net::HttpMethod::Get, "/counters/v1/sync/",
                                                net::ClientKind::General};

// Every row above, for the check that the devserver routes each one.
inline constexpr std::array kEndpoints{kLoadCounters, kRecountCounters};

}  // namespace corvexa::counters
