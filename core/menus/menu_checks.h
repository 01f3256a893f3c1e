// The two questions the menus ask the service: is there a newer client version, and are there
// moments to show.
#pragma once

#include <optional>
#include <string>

#include "base/cancellation.h"
#include "base/task.h"
#include "menus/menus_endpoints.h"
#include "net/api_context.h"
#include "net/endpoint.h"

namespace corvexa::menus {

// Whether the service's "version" is newer than `client_version`; none on an error, a cancelled
// call or an answer without a version (the flag then keeps its value).
Task<std::optional<bool>> newer_version_known(net::ApiContext& api, std::string client_version,
                                              CancellationScope scope);

// Available when the blogs record holds stored_blogs_moments, otherwise when the moments feed's
// "data" is not empty; an error means unavailable. None when cancelled.
Task<std::optional<bool>> moments_available(net::ApiContext& api, CancellationScope scope);

}  // namespace corvexa::menus
