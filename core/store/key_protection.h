// How the at-rest key is wrapped in its file: with the operating system's per-user protection
// where there is one (DPAPI on Windows); elsewhere the file's owner-only mode protects the bytes,
// which are kept as they are.
#pragma once

#include <optional>

#include "crypto/bytes.h"
#include "crypto/secure_bytes.h"

namespace corvexa::store {

[[nodiscard]] crypto::SecureBytes protect_key_for_file(crypto::ByteView key);

// Nothing when the stored bytes cannot be unwrapped (another user, another machine, damage).
[[nodiscard]] std::optional<crypto::SecureBytes> unprotect_key_from_file(crypto::ByteView stored);

}  // namespace corvexa::store
