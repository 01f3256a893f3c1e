// The route table: method + path pattern -> who may call it + the function that answers.
//
// Adding an operation is one handler and one row, in the file of its service (ops/<service>.cpp):
//
//   HttpResponse list_contacts(Call& call) {
//       return ok({{"data", contacts_of(call.state.db, call.signed_in().id)}});
//   }
//   void add_contacts_routes(Router& router) {
//       router.add({
//           {Method::get, "/api-general/contacts/v1/", Access::bearer, list_contacts},
//       });
//   }
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/call.h"
#include "devserver/http.h"
#include "devserver/path_pattern.h"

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
