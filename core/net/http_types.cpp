/*
 * Gives each HttpMethod its request-line name and finds a header's value by name without regard to
 * case, returning the first match in list order.
 */
#include "net/http_types.h"

#include <algorithm>
#include <cctype>

namespace corvexa::net {

std::string_view method_name(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get:
            return "GET";
        case HttpMethod::Post:
            return "POST";
        case HttpMethod::Put:
            return "PUT";
        case HttpMethod::Patch:
            return "PATCH";
        case HttpMethod::Delete:
            return "DELETE";
        case HttpMethod::Head:
            return "HEAD";
    }
    // Reached only for a value outside the six enumerators, which is then named GET.
    return "GET";
}

std::optional<std::string_view> find_header(const HttpHeaders& headers, std::string_view name) {
    const auto same_name = [name](const HttpHeader& header) {
        // std::equal over both ranges also requires equal lengths, so "Host" does not match "Hos".
        return std::equal(header.name.begin(), header.name.end(), name.begin(), name.end(),
                          [](char left, char right) {
                              return std::tolower(static_cast<unsigned char>(left)) ==
                                     std::tolower(static_cast<unsigned char>(right));
                          });
    };
    const auto found = std::find_if(headers.begin(), headers.end(), same_name);
    if (found == headers.end()) {
        return std::nullopt;
    }
    return found->value;
}

}  // namespace corvexa::net
