#include "devserver/ops/services.h"

namespace corvexa::devserver {

void add_service_routes(Router& router) {
    add_utils_routes(router);
    add_auth_routes(router);
}

}  // namespace corvexa::devserver
