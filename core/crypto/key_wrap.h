// Chat keys and their wrapped form: a chat key is 32 random bytes (AES-256); wrapped, it is the
// standard Base64 text (with padding) of its RSA-OAEP-SHA-256 encryption under one public key
// (684 characters for a 4096-bit key).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/bytes.h"
#include "crypto/rsa_oaep.h"
#include "crypto/secure_bytes.h"

namespace corvexa::crypto {

inline constexpr std::size_t kChatKeySize = 32;

[[nodiscard]] SecureBytes new_chat_key();

[[nodiscard]] std::string wrap_chat_key(ByteView chat_key, const RsaPublicKey& key);

// Nothing when the text is not Base64, does not decrypt under this key, or does not hold 32 bytes.
[[nodiscard]] std::optional<SecureBytes> unwrap_chat_key(std::string_view wrapped,
                                                         const RsaPrivateKey& key);

}  // namespace corvexa::crypto
