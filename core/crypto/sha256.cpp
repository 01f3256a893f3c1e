/*
 * Computes SHA-256 through OpenSSL's EVP digest interface. The algorithm object is fetched once
 * and kept in a static, while every call gets its own digest context, and any failure throws.
 */
#include "crypto/sha256.h"

#include "crypto/crypto_error.h"
#include "crypto/evp_handles.h"

namespace corvexa::crypto {
namespace {

// Fetched once: explicit fetching spares the provider lookup on every call.
const EVP_MD* sha256_algorithm() {
    static const FetchedDigest algorithm{EVP_MD_fetch(nullptr, "SHA256", nullptr)};
    // A failed fetch leaves the static null, so every later call throws again rather than
    // retrying.
    if (!algorithm) {
        throw_openssl_error("EVP_MD_fetch SHA256");
    }
    return algorithm.get();
}

}  // namespace

Sha256Digest sha256(ByteView data) {
    const DigestContext context{EVP_MD_CTX_new()};
    if (!context) {
        throw_openssl_error("EVP_MD_CTX_new");
    }
    Sha256Digest digest{};
    unsigned int length = 0;
    // A written length other than digest.size() also counts as failure, so the array is never
    // returned only partly filled.
    if (EVP_DigestInit_ex2(context.get(), sha256_algorithm(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
        throw_openssl_error("SHA-256");
    }
    return digest;
}

}  // namespace corvexa::crypto
