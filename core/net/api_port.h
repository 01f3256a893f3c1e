// The build's servers on another port of their hosts: a local devserver on a port of its own
// (development and tests; the desktop host refuses it in a production build). The file storage's
// public file address moves with them, and so does the meeting server when the build has one:
// the local devserver stands in for them too.
#pragma once

#include <cstdint>

#include "net/api_settings.h"

namespace corvexa::net {

[[nodiscard]] ApiSettings with_api_port(ApiSettings settings, std::uint16_t port);

}  // namespace corvexa::net
