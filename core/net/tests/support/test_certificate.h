// Self-signed certificates made at test time (OpenSSL), so no key material lives in the tree.
#pragma once

#include <string>
#include <string_view>

#include "scripted_server.h"

namespace corvexa::net::testing {

// An EC P-256 key and a self-signed certificate for the DNS name `host` (subject and subject
// alternative name), valid from an hour ago for a day; it may sign (it is its own CA).
[[nodiscard]] TlsIdentity make_self_signed_identity(std::string_view host);

}  // namespace corvexa::net::testing
