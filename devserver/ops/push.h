// The push service of the devserver: what it records instead of delivering notifications.
#pragma once

namespace corvexa::devserver {

class Router;

// GET /dev/pushes -> [{"kind","external_id","data","time"}] (the notifications that would have
// gone out), DELETE /dev/pushes.
void add_push_dev_routes(Router& router);

}  // namespace corvexa::devserver
