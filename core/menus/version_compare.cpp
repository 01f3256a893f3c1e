/*
 * Splits version strings at the dots into whole numbers and compares them from the left, with a
 * missing part counting as 0, so the first part where the two differ decides.
 */
#include "menus/version_compare.h"

#include <algorithm>
#include <cstddef>

namespace corvexa::menus {
namespace {

// Reads digits until the first non-digit, so "8-beta" gives 8 and "x" gives 0. Once the value
// passes kLimit it stops growing, which keeps value * 10 + 9 far inside long long.
long long leading_number(std::string_view part) {
    long long value = 0;
    constexpr long long kLimit = 1'000'000'000'000LL;  // far above any real version part
    for (const char c : part) {
        if (c < '0' || c > '9' || value > kLimit) {
            break;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

// Each dot starts a new part and an empty piece counts as 0, so "" gives {0} and "2." gives {2,
// 0}. On the last piece dot is npos, and substr clamps the overlong length to the end of the
// string.
std::vector<long long> version_parts(std::string_view version) {
    std::vector<long long> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = version.find('.', start);
        parts.push_back(leading_number(version.substr(start, dot - start)));
        if (dot == std::string_view::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

bool is_newer_version(std::string_view server_version, std::string_view client_version) {
    const std::vector<long long> server = version_parts(server_version);
    const std::vector<long long> client = version_parts(client_version);
    const std::size_t length = std::max(server.size(), client.size());
    for (std::size_t i = 0; i < length; ++i) {
        const long long ours = i < client.size() ? client[i] : 0;
        const long long theirs = i < server.size() ? server[i] : 0;
        if (theirs != ours) {
            return theirs > ours;
        }
    }
    return false;
}

}  // namespace corvexa::menus
