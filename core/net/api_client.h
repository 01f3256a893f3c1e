// The API client kinds at work: one request through one kind's client, with the kind's rules
// for failed requests. Domains call endpoints (endpoint.h); this is the layer below.
//
// A kind that needs a token and has none makes no client: debug log "Access token is not
// available for generalAPI()" (resp. corvexaAPI(), storageAPI(), ipfsAPI()) and NoResult.
//
// Failed requests of generalAPI and corvexaAPI, in this order:
//  1. cancelled: debug log "🧼 Request was cancelled, it's OK", NoResult;
//  2. 500: the remembered server is forgotten, the call fails;
//  3. above 500, once per request: the server is forgotten and resolved again (corvexaAPI: a
//     built-in server), and the request is repeated there;
//  4. 401, once per request: the tokens are refreshed (refresh_all_tokens), and after 2000 ms the
//     request is repeated with the token as stored after the refresh;
//  5. anything else fails, with "❌ Non-handled error in ... interceptor:" on the error console.
// publicAPI applies 1, 2, 3 and 5. storageAPI and ipfsAPI: a 500 fails without forgetting any
// server; above 500 is repeated once on the same server; a 401 outside "login/" paths is
// repeated at once after the refresh.
// Successful answers (2xx) give their JSON body (null when empty, the text when not JSON).
// API requests have no time limit.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "net/client_kind.h"
#include "net/http_types.h"

namespace corvexa::net {

struct ApiContext;

struct ApiRequest {
    HttpMethod method = HttpMethod::Get;
    // Below the kind's base path, with the query: "/auth/v1/token/validate/".
    std::string path;
    // JSON text or multipart bytes.
    std::string body;
    // The body's type; "application/json" when empty.
    std::string content_type;
    // Set once the request was repeated after a 401 (or must not be: the token refresh itself).
    bool retry = false;
    // Set once the request was repeated after a server fault.
    bool server_retry = false;
};

inline constexpr std::chrono::milliseconds kRepeatAfterRefreshDelay{2000};

Task<Result<nlohmann::json>> send_api(ApiContext& api, ClientKind kind, ApiRequest request,
                                      CancellationScope scope);

// The Error of a non-2xx answer: its status, "Request failed with status code N", and the
// parsed body (its text when not JSON, null when empty).
[[nodiscard]] Error http_error(const HttpResponse& response);

}  // namespace corvexa::net
