// AES-256-GCM authenticated encryption with associated data.
//
// seal/open is the form to use: seal draws a fresh 12-byte random nonce for every call and returns
// nonce || ciphertext || tag (16 bytes); open fails when any byte of that, the key or the
// associated data differs. encrypt/decrypt take the nonce from the caller, for known-answer tests
// and formats that carry the nonce elsewhere; a nonce must never be used twice under one key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "crypto/bytes.h"

namespace corvexa::crypto {

inline constexpr std::size_t kAes256KeySize = 32;
inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;
inline constexpr std::size_t kGcmSealOverhead = kGcmNonceSize + kGcmTagSize;

using Aes256Key = std::span<const std::uint8_t, kAes256KeySize>;
using GcmNonce = std::span<const std::uint8_t, kGcmNonceSize>;
using GcmTag = std::array<std::uint8_t, kGcmTagSize>;

struct GcmCiphertext {
    Bytes ciphertext;
    GcmTag tag{};
};

[[nodiscard]] GcmCiphertext aes256_gcm_encrypt(Aes256Key key, GcmNonce nonce, ByteView plaintext,
                                               ByteView associated_data);

// Nothing when the tag does not authenticate ciphertext and associated data under key and nonce.
[[nodiscard]] std::optional<Bytes> aes256_gcm_decrypt(Aes256Key key, GcmNonce nonce,
                                                      ByteView ciphertext, const GcmTag& tag,
                                                      ByteView associated_data);

// nonce || ciphertext || tag, under a fresh random nonce.
[[nodiscard]] Bytes aes256_gcm_seal(Aes256Key key, ByteView plaintext, ByteView associated_data);

// The plaintext of a sealed buffer; nothing when it is too short or does not authenticate.
[[nodiscard]] std::optional<Bytes> aes256_gcm_open(Aes256Key key, ByteView sealed,
                                                   ByteView associated_data);

}  // namespace corvexa::crypto
