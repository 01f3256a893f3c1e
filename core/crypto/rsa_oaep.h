// RSA-OAEP with SHA-256 (for the digest and for MGF1, empty label): the user's key pair, and the
// wrapping of chat keys. Keys are OpenSSL keys shared by their copies; they are only read after
// they are made, so copies may be used on several threads.
#pragma once

#include <memory>
#include <optional>

#include <openssl/evp.h>

#include "base/task.h"
#include "base/thread_pool.h"
#include "crypto/bytes.h"
#include "crypto/secure_bytes.h"

namespace corvexa::crypto {

// Key pairs the client makes: a 4096-bit modulus and the public exponent 65537.
inline constexpr int kRsaModulusBits = 4096;
inline constexpr unsigned long kRsaPublicExponent = 65537;

struct RsaPublicKey {
    std::shared_ptr<EVP_PKEY> key;
};

// Holds the public half too.
struct RsaPrivateKey {
    std::shared_ptr<EVP_PKEY> key;
};

// Slow (about a second for 4096 bits, sometimes several): never call it on the event loop.
[[nodiscard]] RsaPrivateKey generate_rsa_key(int modulus_bits = kRsaModulusBits);

// generate_rsa_key on the pool; resumes on the awaiting coroutine's executor.
[[nodiscard]] Task<RsaPrivateKey> generate_rsa_key_on(ThreadPool& pool);

[[nodiscard]] RsaPublicKey public_half(const RsaPrivateKey& key);

[[nodiscard]] int modulus_bits(const RsaPublicKey& key);

[[nodiscard]] Bytes rsa_oaep_encrypt(const RsaPublicKey& key, ByteView plaintext);

// Nothing when the ciphertext does not decrypt under this key (wrong key, damaged, wrong size).
[[nodiscard]] std::optional<SecureBytes> rsa_oaep_decrypt(const RsaPrivateKey& key,
                                                          ByteView ciphertext);

}  // namespace corvexa::crypto
