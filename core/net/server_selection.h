// Which API server the client talks to.
//
// resolve_server: the custom backend (stored_system_backend_ip) when one is set, unchanged and
// unchecked; otherwise resolve_default_server.
// resolve_default_server: a remembered server (stored_api_server) is reused when it is
// load-balanced ("api-lb") in a production build, or a test server ("test-api") in a test build;
// a remembered "test-api" + "api-lb" server in a test build is forgotten. Otherwise each built-in
// server, primary then secondary, is health-checked (3000 ms, no token); the first to answer 200
// is remembered and chosen. None: Error "No available of fast servers found".
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"

namespace corvexa::net {

struct ApiContext;

inline constexpr std::chrono::milliseconds kHealthCheckTimeout{3000};
inline constexpr std::string_view kNoServerAvailable = "No available of fast servers found";

Task<Result<std::string>> resolve_server(ApiContext& api, CancellationScope scope);
// The custom backend (stored_system_backend_ip) when one is set (a non-empty text).
Task<std::optional<std::string>> read_custom_backend(ApiContext& api);
Task<Result<std::string>> resolve_default_server(ApiContext& api, CancellationScope scope);

// Removes the storedApiServer record: the next resolution health-checks again.
Task<> forget_server(ApiContext& api);

}  // namespace corvexa::net
