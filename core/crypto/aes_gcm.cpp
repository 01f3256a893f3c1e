/*
 * Implements AES-256-GCM over OpenSSL's EVP interface. encrypt_into does the work for both encrypt
 * and seal, writing ciphertext and tag into spans the caller owns, so seal can encrypt straight
 * into its single output buffer after filling the nonce with fill_random. Decryption sets the
 * expected tag before feeding associated data and ciphertext; a mismatch surfaces at Final and
 * comes back as nullopt. open splits a sealed buffer into nonce, ciphertext and tag and hands them
 * to decrypt. In both directions, associated data goes in through an Update call with a null
 * output, before any plaintext or ciphertext.
 */
#include "crypto/aes_gcm.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>

#include "crypto/crypto_error.h"
#include "crypto/evp_handles.h"
#include "crypto/random.h"

namespace corvexa::crypto {
namespace {

// Fetched once into a function-local static; later calls reuse the same cipher object.
const EVP_CIPHER* aes256_gcm_algorithm() {
    static const FetchedCipher algorithm{EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr)};
    if (!algorithm) {
        throw_openssl_error("EVP_CIPHER_fetch AES-256-GCM");
    }
    return algorithm.get();
}

CipherContext new_context() {
    CipherContext context{EVP_CIPHER_CTX_new()};
    if (!context) {
        throw_openssl_error("EVP_CIPHER_CTX_new");
    }
    return context;
}

// GCM adds no padding, so unlike CBC no room is kept for an extra block; an int length is the only
// limit.
int checked_length(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX)) {
        throw CryptoError("AES-GCM input too large");
    }
    return static_cast<int>(size);
}

// Encrypts into `ciphertext` (the size of the plaintext) and `tag`, so that seal can write
// straight into its output buffer.
void encrypt_into(Aes256Key key, GcmNonce nonce, ByteView plaintext, ByteView associated_data,
                  std::span<std::uint8_t> ciphertext, std::span<std::uint8_t, kGcmTagSize> tag) {
    const CipherContext context = new_context();
    int length = 0;
    // The default GCM nonce length is 12 bytes, the size of GcmNonce.
    if (EVP_EncryptInit_ex2(context.get(), aes256_gcm_algorithm(), key.data(), nonce.data(),
                            nullptr) != 1) {
        throw_openssl_error("AES-GCM encrypt init");
    }
    // An Update with a null output buffer is how EVP takes associated data. It must come before
    // the plaintext, and it is skipped when the associated data is empty.
    if (!associated_data.empty() &&
        EVP_EncryptUpdate(context.get(), nullptr, &length, associated_data.data(),
                          checked_length(associated_data.size())) != 1) {
        throw_openssl_error("AES-GCM associated data");
    }
    int written = 0;
    if (!plaintext.empty()) {
        if (EVP_EncryptUpdate(context.get(), ciphertext.data(), &length, plaintext.data(),
                              checked_length(plaintext.size())) != 1) {
            throw_openssl_error("AES-GCM encrypt");
        }
        written = length;
    }
    // The ciphertext span is exactly the plaintext's size, so the update and final outputs must
    // add up to it; any other total throws. The tag can only be read after Final.
    if (EVP_EncryptFinal_ex(context.get(), ciphertext.data() + written, &length) != 1 ||
        written + length != checked_length(plaintext.size()) ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, static_cast<int>(kGcmTagSize),
                            tag.data()) != 1) {
        throw_openssl_error("AES-GCM encrypt final");
    }
}

}  // namespace

GcmCiphertext aes256_gcm_encrypt(Aes256Key key, GcmNonce nonce, ByteView plaintext,
                                 ByteView associated_data) {
    GcmCiphertext out;
    out.ciphertext.resize(plaintext.size());
    encrypt_into(key, nonce, plaintext, associated_data, out.ciphertext, out.tag);
    return out;
}

std::optional<Bytes> aes256_gcm_decrypt(Aes256Key key, GcmNonce nonce, ByteView ciphertext,
                                        const GcmTag& tag, ByteView associated_data) {
    const CipherContext context = new_context();
    // GCM ciphertext and plaintext have equal lengths, so no extra room is needed.
    Bytes plaintext(ciphertext.size());
    int length = 0;
    GcmTag expected_tag = tag;  // the ctrl call takes a mutable pointer
    // The tag is set right after init and before any data, so that Final can check it.
    if (EVP_DecryptInit_ex2(context.get(), aes256_gcm_algorithm(), key.data(), nonce.data(),
                            nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(kGcmTagSize),
                            expected_tag.data()) != 1) {
        throw_openssl_error("AES-GCM decrypt init");
    }
    if (!associated_data.empty() &&
        EVP_DecryptUpdate(context.get(), nullptr, &length, associated_data.data(),
                          checked_length(associated_data.size())) != 1) {
        throw_openssl_error("AES-GCM associated data");
    }
    int written = 0;
    // With empty ciphertext only the associated data is authenticated; Final still checks the tag.
    if (!ciphertext.empty()) {
        if (EVP_DecryptUpdate(context.get(), plaintext.data(), &length, ciphertext.data(),
                              checked_length(ciphertext.size())) != 1) {
            throw_openssl_error("AES-GCM decrypt");
        }
        written = length;
    }
    // Final fails exactly when the tag does not match: an expected outcome, not an error.
    if (EVP_DecryptFinal_ex(context.get(), plaintext.data() + written, &length) != 1) {
        return std::nullopt;
    }
    plaintext.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(length));
    return plaintext;
}

Bytes aes256_gcm_seal(Aes256Key key, ByteView plaintext, ByteView associated_data) {
    // Layout example: a 10-byte plaintext gives 38 bytes, with the nonce at 0..11, the ciphertext
    // at 12..21 and the tag at 22..37.
    Bytes sealed(kGcmSealOverhead + plaintext.size());
    const std::span<std::uint8_t> out(sealed);
    const auto nonce = out.first<kGcmNonceSize>();
    // The nonce is written into the output first, and encrypt_into reads it from there.
    fill_random(nonce);
    encrypt_into(key, nonce, plaintext, associated_data,
                 out.subspan(kGcmNonceSize, plaintext.size()), out.last<kGcmTagSize>());
    return sealed;
}

std::optional<Bytes> aes256_gcm_open(Aes256Key key, ByteView sealed, ByteView associated_data) {
    // Fewer than 28 bytes cannot hold a nonce and a tag; exactly 28 bytes is a sealed empty
    // plaintext.
    if (sealed.size() < kGcmSealOverhead) {
        return std::nullopt;
    }
    const GcmNonce nonce = sealed.first<kGcmNonceSize>();
    const ByteView ciphertext = sealed.subspan(kGcmNonceSize, sealed.size() - kGcmSealOverhead);
    GcmTag tag{};
    // The tag is copied into an array because decrypt takes a const GcmTag&.
    std::copy_n(sealed.end() - kGcmTagSize, kGcmTagSize, tag.begin());
    return aes256_gcm_decrypt(key, nonce, ciphertext, tag, associated_data);
}

}  // namespace corvexa::crypto
