// Service "utils".
#include "account/account_endpoints.h"
#include "devserver/ops/services.h"
#include "devserver/router.h"
#include "menus/menus_endpoints.h"
#include "net/token_endpoints.h"

namespace corvexa::devserver {
namespace {

// The newest client version the service knows of: the client's own, so a client of this tree sees
// no newer version. Tests answer another one through a /dev/faults entry with a body.
constexpr std::string_view kNewestClientVersion = "2.10.7";

HttpResponse health_check(Call& /*call*/) {
    return ok({{"status", "ok"}});
}

HttpResponse client_version(Call& /*call*/) {
    return ok({{"version", kNewestClientVersion}});
}

// The devserver keeps no activity score: every account has none yet. Tests answer a score
// through a /dev/faults entry with a body.
HttpResponse achievements(Call& /*call*/) {
    return ok({{"points_count", 0}, {"points_json", Json::object()}});
}

}  // namespace

void add_utils_routes(Router& router) {
    router.add({
        route_of(net::kHealthCheck, Access::open, health_check),
        route_of(menus::kClientVersion, Access::bearer, client_version),
        route_of(account::kAchievements, Access::bearer, achievements),
    });
}

}  // namespace corvexa::devserver
