// Service "utils".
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

}  // namespace

void add_utils_routes(Router& router) {
    router.add({
        route_of(net::kHealthCheck, Access::open, health_check),
        route_of(menus::kClientVersion, Access::bearer, client_version),
    });
}

}  // namespace corvexa::devserver
