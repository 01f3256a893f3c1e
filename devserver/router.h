// The route table: method + path pattern -> who may call it + the function that answers.
//
// An operation the client calls is routed by the client's own endpoint row (the area's
// <area>_endpoints.h in core/), so method and path are declared once:
//
//   HttpResponse list_contacts(Call& call) {
//       return ok({{"data", contacts_of(call.state.db, call.signed_in().id)}});
//   }
//   void add_contacts_routes(Router& router) {
//       router.add({
//           route_of(contacts::kListContacts, Access::bearer, list_contacts),
//       });
//   }
//
// Routes the client does not call (development control, operations of areas still to come) give
// method and path themselves.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/call.h"
#include "devserver/http.h"
#include "devserver/path_pattern.h"
#include "net/endpoint_row.h"

namespace corvexa::devserver {

enum class Access {
    open,    // anyone
    bearer,  // "Authorization: Bearer <access token>" with a valid, unexpired token; else 401
    local,   // development control: loopback peers only; else 403
};

using Handler = std::function<HttpResponse(Call&)>;

struct Route {
    Method method = Method::get;
    std::string path;
    Access access = Access::bearer;
    Handler handler;
};

struct RouteLookup {
    const Route* route = nullptr;  // the route to run, if any
    PathParams params;
    std::vector<Method> allowed;  // without a route: the methods the path has (empty: unknown)
};

// The route that answers a client's endpoint row: its method, and its path below the kind's base
// path ("/api-general").
[[nodiscard]] Route route_of(const net::Endpoint& row, Access access, Handler handler);

class Router {
  public:
    // Throws std::invalid_argument for a malformed path and std::logic_error for a route whose
    // method and path shape are already in the table.
    void add(Route route);
    void add(std::initializer_list<Route> routes);

    [[nodiscard]] RouteLookup find(Method method, std::string_view path) const;

  private:
    struct Entry {
        Route route;
        PathPattern pattern;
    };
    std::vector<Entry> entries_;
};

}  // namespace corvexa::devserver
