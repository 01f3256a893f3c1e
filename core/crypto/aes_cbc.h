// AES-256 in CBC mode with PKCS#7 padding: the cipher of the service's text forms (text_forms.h).
// CBC has no integrity check: a wrong key is noticed only when the padding happens not to be
// valid, so callers that need to know check what the plaintext should look like.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "crypto/aes_gcm.h"  // Aes256Key
#include "crypto/bytes.h"

namespace corvexa::crypto {

inline constexpr std::size_t kAesBlockSize = 16;

using CbcVector = std::span<const std::uint8_t, kAesBlockSize>;

[[nodiscard]] Bytes aes256_cbc_encrypt(Aes256Key key, CbcVector vector, ByteView plaintext);

// Nothing when the ciphertext is empty, not a whole number of blocks, or its padding is invalid.
[[nodiscard]] std::optional<Bytes> aes256_cbc_decrypt(Aes256Key key, CbcVector vector,
                                                      ByteView ciphertext);

}  // namespace corvexa::crypto
