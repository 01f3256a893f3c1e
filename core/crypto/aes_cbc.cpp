/*
 * Encrypts and decrypts with AES-256-CBC through OpenSSL's EVP interface. Both directions fetch
 * the cipher once into a function-local static and make a fresh context for each call. Each then
 * runs init, one update over the whole input and final, and shrinks an output buffer sized input
 * plus one block to the bytes actually written. Decryption turns an input of the wrong shape, or
 * invalid padding, into an empty optional; other OpenSSL failures throw through
 * throw_openssl_error.
 */
#include "crypto/aes_cbc.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <climits>

#include "crypto/crypto_error.h"
#include "crypto/evp_handles.h"

namespace corvexa::crypto {
namespace {

// The fetched cipher lives in a function-local static, so the fetch happens on the first call and
// later calls share its result; C++ makes that initialisation thread-safe.
const EVP_CIPHER* aes256_cbc_algorithm() {
    static const FetchedCipher algorithm{EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr)};
    if (!algorithm) {
        throw_openssl_error("EVP_CIPHER_fetch AES-256-CBC");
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

// OpenSSL takes lengths as int. The cap is INT_MAX minus 16, i.e. 2147483631 bytes, so the input
// length plus one padding block still fits in an int.
int checked_length(std::size_t size) {
    // Leaves room for the padding block the cipher may add.
    if (size > static_cast<std::size_t>(INT_MAX) - kAesBlockSize) {
        throw CryptoError("AES-CBC input too large");
    }
    return static_cast<int>(size);
}

}  // namespace

Bytes aes256_cbc_encrypt(Aes256Key key, CbcVector vector, ByteView plaintext) {
    const CipherContext context = new_context();
    // PKCS#7 padding is the cipher's default.
    if (EVP_EncryptInit_ex2(context.get(), aes256_cbc_algorithm(), key.data(), vector.data(),
                            nullptr) != 1) {
        throw_openssl_error("AES-CBC encrypt init");
    }
    // PKCS#7 always adds 1 to 16 bytes, so input plus one block is enough: 5 bytes in give 16 out,
    // and 32 bytes in give 48.
    Bytes ciphertext(plaintext.size() + kAesBlockSize);
    int written = 0;
    int length = 0;
    // Update is skipped for empty input; Final alone then writes one full 16-byte padding block.
    if (!plaintext.empty()) {
        if (EVP_EncryptUpdate(context.get(), ciphertext.data(), &length, plaintext.data(),
                              checked_length(plaintext.size())) != 1) {
            throw_openssl_error("AES-CBC encrypt");
        }
        written = length;
    }
    if (EVP_EncryptFinal_ex(context.get(), ciphertext.data() + written, &length) != 1) {
        throw_openssl_error("AES-CBC encrypt final");
    }
    ciphertext.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(length));
    return ciphertext;
}

std::optional<Bytes> aes256_cbc_decrypt(Aes256Key key, CbcVector vector, ByteView ciphertext) {
    // Rejected before OpenSSL sees it. For example, 20 bytes is not a whole number of blocks, and
    // 0 bytes cannot hold padding.
    if (ciphertext.empty() || ciphertext.size() % kAesBlockSize != 0) {
        return std::nullopt;
    }
    const CipherContext context = new_context();
    if (EVP_DecryptInit_ex2(context.get(), aes256_cbc_algorithm(), key.data(), vector.data(),
                            nullptr) != 1) {
        throw_openssl_error("AES-CBC decrypt init");
    }
    // EVP may write up to the input length plus one block from a decrypt update, so the buffer is
    // sized for that and trimmed afterwards.
    Bytes plaintext(ciphertext.size() + kAesBlockSize);
    int written = 0;
    int length = 0;
    if (EVP_DecryptUpdate(context.get(), plaintext.data(), &length, ciphertext.data(),
                          checked_length(ciphertext.size())) != 1) {
        throw_openssl_error("AES-CBC decrypt");
    }
    written = length;
    // Final fails exactly when the padding is invalid: an expected outcome (wrong key, damaged
    // text), not an error.
    if (EVP_DecryptFinal_ex(context.get(), plaintext.data() + written, &length) != 1) {
        // Clears the padding failure from the thread's OpenSSL error queue, so it is not left
        // behind once this returns normally.
        ERR_clear_error();
        return std::nullopt;
    }
    plaintext.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(length));
    return plaintext;
}

}  // namespace corvexa::crypto
