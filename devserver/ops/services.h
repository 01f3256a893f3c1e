// The operations of each service of the REST contract, one file per service (ops/<service>.cpp),
// each adding its rows to the route table.
#pragma once

namespace corvexa::devserver {

class Router;

void add_utils_routes(Router& router);
void add_auth_routes(Router& router);

// Every service above; a new service is one declaration here and one line in services.cpp.
void add_service_routes(Router& router);

}  // namespace corvexa::devserver
