// Service "account", visit tracking: the client reports which chat, blog, post or call a user
// opened.
#include <array>
#include <string_view>

#include "app/navigation/navigation_endpoints.h"
#include "devserver/call.h"
#include "devserver/ops/services.h"
#include "devserver/responses.h"
#include "devserver/router.h"

namespace corvexa::devserver {
namespace {

constexpr std::array<std::string_view, 5> kVisitTypes = {"chat", "blog", "post", "call", "all"};

HttpResponse track_visit(Call& call) {
    const std::string type = required_string(call, "type");
    bool known = false;
    for (const std::string_view candidate : kVisitTypes) {
        known = known || candidate == type;
    }
    if (!known) {
        throw bad_request("type", "\"" + type + "\" is not a valid choice.");
    }
    return ok(Json::object());
}

}  // namespace

void add_visit_routes(Router& router) {
    router.add({
        route_of(app::kTrackVisit, Access::bearer, track_visit),
    });
}

}  // namespace corvexa::devserver
