/*
 * Fills buffers from OpenSSL's RAND_bytes and throws CryptoError when the generator fails.
 */
#include "crypto/random.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>

#include "crypto/crypto_error.h"

namespace corvexa::crypto {

void fill_random(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        // RAND_bytes takes an int count, so larger spans go in INT_MAX pieces: 3,000,000,000 bytes
        // take 2,147,483,647 then 852,516,353. An empty span makes no call.
        const std::size_t chunk = std::min<std::size_t>(out.size(), INT_MAX);
        if (RAND_bytes(out.data(), static_cast<int>(chunk)) != 1) {
            throw_openssl_error("RAND_bytes");
        }
        out = out.subspan(chunk);
    }
}

Bytes random_bytes(std::size_t count) {
    Bytes bytes(count);
    fill_random(bytes);
    return bytes;
}

}  // namespace corvexa::crypto
