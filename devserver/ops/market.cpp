// Service "digital_market": the products a user bought. The devserver sells nothing, so every
// user's list is empty; tests answer purchased backgrounds through a /dev/faults entry with a body.
#include "account/account_endpoints.h"
#include "devserver/ops/services.h"
#include "devserver/router.h"

namespace corvexa::devserver {
namespace {

HttpResponse purchased_products(Call& /*call*/) {
    return ok({{"data", Json::array()}});
}

}  // namespace

void add_market_routes(Router& router) {
    router.add({
        route_of(account::kPurchasedBackgrounds, Access::bearer, purchased_products),
    });
}

}  // namespace corvexa::devserver
