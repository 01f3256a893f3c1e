// Service "utils".
#include "devserver/ops/services.h"
#include "devserver/router.h"

namespace corvexa::devserver {
namespace {

HttpResponse health_check(Call& /*call*/) {
    return ok({{"status", "ok"}});
}

}  // namespace

void add_utils_routes(Router& router) {
    router.add({
        {Method::get, "/api-general/utils/v1/health-check/", Access::open, health_check},
    });
}

}  // namespace corvexa::devserver
