/*
 * Turns client endpoint rows into routes and keeps the route table. add parses each path into a
 * PathPattern and rejects a second route with the same method and path shape. find scans every
 * entry and, among the matching patterns that have the request's method, keeps the most specific.
 * When no matching pattern has that method, find lists the methods they do have, so the caller can
 * tell a wrong method from an unknown path.
 */
#include "devserver/router.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace corvexa::devserver {

namespace {

// Any method without a case below falls through to Method::other.
Method method_of(net::HttpMethod method) {
    switch (method) {
        case net::HttpMethod::Get:
            return Method::get;
        case net::HttpMethod::Post:
            return Method::post;
        case net::HttpMethod::Put:
            return Method::put;
        case net::HttpMethod::Patch:
            return Method::patch;
        case net::HttpMethod::Delete:
            return Method::delete_;
        case net::HttpMethod::Head:
            return Method::head;
    }
    return Method::other;
}

}  // namespace

Route route_of(const net::Endpoint& row, Access access, Handler handler) {
    return Route{.method = method_of(row.method),
                 .path = net::full_path(row),
                 .access = access,
                 .handler = std::move(handler)};
}

void Router::add(Route route) {
    // The path is parsed before the handler is checked, so a malformed path throws
    // invalid_argument even when the handler is also missing.
    PathPattern pattern(route.path);
    if (!route.handler) {
        throw std::logic_error("route without a handler: " + route.path);
    }
    for (const auto& entry : entries_) {
        // Shapes are compared instead of text, so "/a/{x}/" and "/a/{y}/" under the same method
        // count as the same route.
        if (entry.route.method == route.method && entry.pattern.same_shape(pattern)) {
            throw std::logic_error("route added twice: " + std::string(method_name(route.method)) +
                                   " " + route.path + " (as " + entry.route.path + ")");
        }
    }
    entries_.push_back(Entry{.route = std::move(route), .pattern = std::move(pattern)});
}

void Router::add(std::initializer_list<Route> routes) {
    for (const auto& route : routes) {
        // Routes are added one at a time, so if a later route throws, the earlier routes from the
        // same list stay in the table.
        add(route);
    }
}

RouteLookup Router::find(Method method, std::string_view path) const {
    RouteLookup lookup;
    const Entry* best = nullptr;
    for (const auto& entry : entries_) {
        auto params = entry.pattern.match(path);
        if (!params) {
            continue;
        }
        if (entry.route.method != method) {
            if (std::ranges::find(lookup.allowed, entry.route.method) == lookup.allowed.end()) {
                lookup.allowed.push_back(entry.route.method);
            }
            continue;
        }
        // A later entry replaces best only when it is more specific, and the parameters are taken
        // from the winning pattern. So for GET "/users/v1/me/", "/users/v1/me/" beats
        // "/users/v1/{name}/" whichever was added first.
        if (best == nullptr || entry.pattern.more_specific_than(best->pattern)) {
            best = &entry;
            lookup.params = std::move(*params);
        }
    }
    if (best != nullptr) {
        lookup.route = &best->route;
        // Once a route is found, allowed is emptied, so a non-empty allowed list always means the
        // path exists but the method is wrong.
        lookup.allowed.clear();
    }
    return lookup;
}

}  // namespace corvexa::devserver
