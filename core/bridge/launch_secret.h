// The development server's launch secret: a random text made for each start of the server and
// given only to whoever started it (on its standard output) and to the page opened with it. A
// bridge WebSocket must name it in its address ("/bridge?secret=<secret>"), so that a program
// that merely finds the loopback port cannot drive the core. Browsers' pages are also held to
// the origin check (origin_policy.h).
#pragma once

#include <string>
#include <string_view>

namespace corvexa::bridge {

// The query parameter of the bridge's address that carries the secret.
inline constexpr std::string_view launch_secret_parameter = "secret";
// The query parameter of a page's address that hands the secret to the UI, which keeps it for
// the tab and removes it from the address.
inline constexpr std::string_view page_secret_parameter = "bridge";

// Whether the request target's query carries `secret` as its "secret" parameter. An empty secret
// is never carried. The comparison takes the same time wherever the texts differ.
[[nodiscard]] bool carries_launch_secret(std::string_view target, std::string_view secret);

}  // namespace corvexa::bridge
