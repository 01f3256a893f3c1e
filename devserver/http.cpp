/*
 * Maps HTTP methods to and from their names through one table, and pulls the token out of an
 * Authorization header.
 */
#include "devserver/http.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace corvexa::devserver {
namespace {

struct MethodName {
    Method method;
    std::string_view name;
};

constexpr std::array kMethodNames{
    MethodName{Method::get, "GET"},        MethodName{Method::post, "POST"},
    MethodName{Method::put, "PUT"},        MethodName{Method::patch, "PATCH"},
    MethodName{Method::delete_, "DELETE"}, MethodName{Method::head, "HEAD"},
};

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::string_view method_name(Method method) {
    const auto* found = std::ranges::find(kMethodNames, method, &MethodName::method);
    return found == kMethodNames.end() ? "OTHER" : found->name;
}

Method parse_method(std::string_view text) {
    // Matching is case-sensitive: "GET" gives Method::get but "get" gives Method::other, just as
    // method_name gives "OTHER" for a method not in the table.
    const auto* found = std::ranges::find(kMethodNames, text, &MethodName::name);
    return found == kMethodNames.end() ? Method::other : found->method;
}

std::optional<std::string_view> bearer_token(std::string_view authorization) {
    constexpr std::string_view kScheme = "Bearer ";
    // The header must be longer than "Bearer " so that something follows the scheme; the scheme
    // itself matches in any case.
    if (authorization.size() <= kScheme.size() ||
        !equals_ignoring_case(authorization.substr(0, kScheme.size()), kScheme)) {
        return std::nullopt;
    }
    auto token = authorization.substr(kScheme.size());
    // Spaces around the token are trimmed: "bearer   abc " gives "abc", and only spaces after the
    // scheme give no token.
    while (!token.empty() && token.front() == ' ') {
        token.remove_prefix(1);
    }
    while (!token.empty() && token.back() == ' ') {
        token.remove_suffix(1);
    }
    if (token.empty()) {
        return std::nullopt;
    }
    return token;
}

}  // namespace corvexa::devserver
