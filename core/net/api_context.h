// The state the API client shares across the core: made once by the app, on the event loop,
// and passed by reference to every call.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "net/api_settings.h"
#include "net/http_client.h"
#include "net/sleeper.h"
#include "store/store.h"

namespace corvexa::net {

// Publishes an update to the UI ({"type": ..., ...}); the app passes the bridge's update hub.
using UpdatePublisher = std::function<void(const nlohmann::json& update)>;

struct ApiContext {
    store::Store& store;
    HttpClient& http;
    ApiSettings settings;
    Sleeper sleep = real_sleeper();
    UpdatePublisher publish_update;
    // Set while a token refresh runs; every caller that needs one waits for it to clear.
    bool refresh_in_progress = false;

    // Refreshes the access and refresh tokens, one refresh at a time across the client. A
    // failed refresh removes both tokens and sends the UI to /out. Value: refreshed; NoResult:
    // cancelled while waiting, or no access token to refresh with; Error: the refresh failed.
    Task<Result<Done>> refresh_all_tokens(CancellationScope scope);

    // Checks the access token with the service, refreshing it when the service refuses it (at
    // most kMaxValidateRefreshRounds times). Value: the token is good.
    Task<Result<Done>> validate_access_token(CancellationScope scope);
};

// Refreshes validate_access_token may do before it treats the token as lost (tokens removed,
// UI sent to /out): a service that refuses every fresh token must not keep the client busy.
inline constexpr int kMaxValidateRefreshRounds = 3;

}  // namespace corvexa::net
