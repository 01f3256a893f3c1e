// What an imported RSA key must satisfy before the core uses it. Keys arrive from servers, peers
// and files, so a key that would make encryption fail, or that cannot be a real key pair, is
// refused with its reason instead of failing later in the middle of an operation.
//
// - Modulus: odd, from 2048 to 16384 bits (what Web Crypto makes and accepts for RSA-OAEP).
// - Public exponent: odd, at least 3, at most 64 bits, below the modulus.
// - Private exponent: above 1 and below the modulus.
// - With the Chinese-remainder members: p·q = n, e·d ≡ 1 modulo p−1 and q−1, dp and dq are d
//   reduced modulo p−1 and q−1, and qi·q ≡ 1 modulo p (cheap checks, no exponentiation).
// - Without them: 2 raised to e and then to d modulo n gives 2 back (one exponentiation).
#pragma once

#include <openssl/bn.h>

#include <optional>
#include <string>

namespace corvexa::crypto {

inline constexpr int kMinRsaModulusBits = 2048;
inline constexpr int kMaxRsaModulusBits = 16384;
inline constexpr int kMaxRsaPublicExponentBits = 64;

struct RsaPublicNumbers {
    const BIGNUM* n = nullptr;
    const BIGNUM* e = nullptr;
};

// Null members are absent; p, q, dp, dq and qi are all present or all absent.
struct RsaPrivateNumbers {
    RsaPublicNumbers public_numbers;
    const BIGNUM* d = nullptr;
    const BIGNUM* p = nullptr;
    const BIGNUM* q = nullptr;
    const BIGNUM* dp = nullptr;
    const BIGNUM* dq = nullptr;
    const BIGNUM* qi = nullptr;
};

// Why the public key cannot be used, or nothing when it can.
[[nodiscard]] std::optional<std::string> public_key_refusal(const RsaPublicNumbers& numbers);

// Why the private key cannot be used (its public half included), or nothing when it can.
[[nodiscard]] std::optional<std::string> private_key_refusal(const RsaPrivateNumbers& numbers);

}  // namespace corvexa::crypto
