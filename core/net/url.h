// Absolute http:// and https:// addresses, split into what a connection needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvexa::net {

struct Url {
    bool tls = false;        // https
    std::string host;        // lower case; an IPv6 literal without its brackets
    std::uint16_t port = 0;  // the scheme's default when the address names none
    std::string target;      // path and query, at least "/"; the fragment is dropped

    // "https://host:port": the key of the connection pool.
    [[nodiscard]] std::string origin() const;
    // The Host header: the port only when it is not the scheme's default.
    [[nodiscard]] std::string host_header() const;
};

// Nothing for anything but an absolute http(s) address with a host (user info is refused).
[[nodiscard]] std::optional<Url> parse_url(std::string_view text);

// "localhost" and any name under ".localhost" are the loopback host (RFC 6761): they resolve to
// 127.0.0.1 without asking DNS.
[[nodiscard]] bool is_loopback_name(std::string_view host);

}  // namespace corvexa::net
