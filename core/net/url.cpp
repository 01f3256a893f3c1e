/*
 * Parses absolute http and https addresses into a Url and renders its origin and Host header.
 * parse_url matches the scheme in any case and drops the fragment. It then splits the authority
 * off at the first '/' or '?', refuses user info, and reads either a bracketed IPv6 literal or a
 * plain host with an optional port. The remainder becomes the target. origin and host_header put
 * the brackets back around any host that contains ':'.
 */
#include "net/url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace corvexa::net {
namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool starts_with_no_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && lower(text.substr(0, prefix.size())) == prefix;
}

// The whole text must be digits in range: "8080" gives 8080, while "80a", "0", "70000" and "-1"
// give nothing.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 ||
        value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

bool valid_host(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_';
    });
}

}  // namespace

std::string Url::origin() const {
    std::string text = tls ? "https://" : "http://";
    text.append(host.find(':') == std::string::npos ? host : "[" + host + "]");
    return text.append(":").append(std::to_string(port));
}

std::string Url::host_header() const {
    std::string text = host.find(':') == std::string::npos ? host : "[" + host + "]";
    // With TLS, port 443 gives "a" and port 8443 gives "a:8443".
    if (port != (tls ? 443 : 80)) {
        text.append(":").append(std::to_string(port));
    }
    return text;
}

std::optional<Url> parse_url(std::string_view text) {
    Url url;
    if (starts_with_no_case(text, "https://")) {
        url.tls = true;
        text.remove_prefix(8);
    } else if (starts_with_no_case(text, "http://")) {
        text.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    if (const auto fragment = text.find('#'); fragment != std::string_view::npos) {
        text = text.substr(0, fragment);
    }
    const auto authority_end = text.find_first_of("/?");
    std::string_view authority = text.substr(0, authority_end);
    const std::string_view rest =
        authority_end == std::string_view::npos ? std::string_view() : text.substr(authority_end);
    if (authority.find('@') != std::string_view::npos) {
        return std::nullopt;
    }

    std::string_view host;
    std::string_view port;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        // "[::1]:8080" gives the host "::1" and the port "8080"; the host may hold only hex
        // digits, ':' and '.'.
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (!after.starts_with(':')) {
                return std::nullopt;
            }
            port = after.substr(1);
        }
        if (host.empty() ||
            host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) {
            return std::nullopt;
        }
    } else {
        // Only the first colon splits, so "a:b:c" leaves the port "b:c", which parse_port refuses.
        const auto colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
        }
        if (!valid_host(host)) {
            return std::nullopt;
        }
    }
    url.host = lower(host);
    // "a:" also lands here with an empty port, so it takes the scheme's default.
    if (port.empty()) {
        url.port = url.tls ? 443 : 80;
    } else if (const auto parsed = parse_port(port)) {
        url.port = *parsed;
    } else {
        return std::nullopt;
    }
    url.target = rest.starts_with('?') ? "/" + std::string(rest) : std::string(rest);
    if (url.target.empty()) {
        url.target = "/";
    }
    // A space, a control byte or DEL anywhere in the target makes the whole address invalid; such
    // bytes are never escaped.
    if (std::any_of(url.target.begin(), url.target.end(),
                    [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) {
        return std::nullopt;
    }
    return url;
}

bool is_loopback_name(std::string_view host) {
    std::string name = lower(host);
    // One trailing dot is dropped: "LocalHost." and "x.localhost" count, but "localhost.com" does
    // not.
    if (name.ends_with('.')) {
        name.pop_back();
    }
    return name == "localhost" || name.ends_with(".localhost");
}

}  // namespace corvexa::net
