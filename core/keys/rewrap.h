// Key rotation's re-wrapping: every entry's "symmetric_key" (a chat key wrapped under the current
// public key) is unwrapped with the current private key and wrapped under the new public key;
// the entries' other fields are kept as they are.
#pragma once

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "crypto/rsa_oaep.h"

namespace corvexa::keys {

// Fails, naming the entry, when an entry has no "symmetric_key" text or it does not unwrap:
// a rotation must not leave any chat behind. CPU work (two RSA operations per entry): run it on
// the pool.
[[nodiscard]] Result<nlohmann::json> rewrap_symmetric_keys(const nlohmann::json& keys,
                                                           const crypto::RsaPrivateKey& current,
                                                           const crypto::RsaPublicKey& next);

}  // namespace corvexa::keys
