/*
 * Looks in a request target's query for the launch secret. The query is split on '&' and each pair
 * on its first '='. The name must equal launch_secret_parameter exactly and the value must match
 * through same_text. Values are compared as written, without percent-decoding.
 */
#include "bridge/launch_secret.h"

#include <cstddef>

namespace corvexa::bridge {
namespace {

// Different lengths return at once. For equal lengths every byte's XOR is ORed in, so the loop
// does the same work wherever the first difference is.
bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

}  // namespace

bool carries_launch_secret(std::string_view target, std::string_view secret) {
    if (secret.empty()) {
        return false;
    }
    const auto query_start = target.find('?');
    if (query_start == std::string_view::npos) {
        return false;
    }
    std::string_view query = target.substr(query_start + 1);
    // A fragment is not part of the query, so "?secret=s#x" compares "s".
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const auto end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        const auto equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == launch_secret_parameter &&
            same_text(pair.substr(equals + 1), secret)) {
            return true;
        }
        if (end == std::string_view::npos) {
            break;
        }
        query.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace corvexa::bridge
