// Service "auth": access token checks and refresh.
#include "devserver/ops/services.h"
#include "devserver/router.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

// Reaching the handler means the bearer token passed the route's check.
HttpResponse validate_token(Call& /*call*/) {
    return ok({{"valid", true}});
}

HttpResponse refresh_tokens(Call& call) {
    const auto refresh = required_string(call, "refresh");
    const auto pair =
        rotate_refresh_token(call.state.db, refresh, call.state.lifetimes, unix_now());
    if (!pair) {
        throw ApiError(401, token_not_valid());
    }
    return ok({{"access", pair->access}, {"refresh", pair->refresh}});
}

}  // namespace

void add_auth_routes(Router& router) {
    router.add({
        {Method::get, "/api-general/auth/v1/token/validate/", Access::bearer, validate_token},
        {Method::post, "/api-general/auth/v1/token/refresh/", Access::open, refresh_tokens},
    });
}

}  // namespace corvexa::devserver
