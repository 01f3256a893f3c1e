// Owning handles for OpenSSL objects: each frees its object with the matching OpenSSL call.
#pragma once

#include <openssl/evp.h>

#include <memory>

namespace corvexa::crypto {

template <auto Free>
struct OpenSslDeleter {
    template <class T>
    void operator()(T* object) const noexcept {
        Free(object);
    }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, OpenSslDeleter<EVP_CIPHER_CTX_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, OpenSslDeleter<EVP_MD_CTX_free>>;
using FetchedCipher = std::unique_ptr<EVP_CIPHER, OpenSslDeleter<EVP_CIPHER_free>>;
using FetchedDigest = std::unique_ptr<EVP_MD, OpenSslDeleter<EVP_MD_free>>;

}  // namespace corvexa::crypto
