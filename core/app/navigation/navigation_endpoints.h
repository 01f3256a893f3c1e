// The endpoint of the visit tracking that follows each navigation.
#pragma once

#include <array>

#include "net/endpoint_row.h"

namespace corvexa::app {

// type: the visited screen's kind; type_id and call_user when the page names them.
inline constexpr net::Endpoint kTrackVisit{net::HttpMethod::Post,
                                           "/account/v1/track/",
                                           net::ClientKind::Corvexa,
                                           {"type"},
                                           {"type_id", "call_user"}};

// Every row above, for the check that the devserver routes each one.
inline constexpr std::array kNavigationEndpoints{kTrackVisit};

}  // namespace corvexa::app
