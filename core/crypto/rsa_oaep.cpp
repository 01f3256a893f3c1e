/*
 * Makes RSA key pairs and encrypts and decrypts with RSA-OAEP under SHA-256 through OpenSSL's EVP
 * interface. Keys are held in shared_ptr<EVP_PKEY>, so a private key and its public half share one
 * object. Each operation builds its own context from the key and sets the OAEP parameters before
 * use. Setup failures throw through throw_openssl_error, while a ciphertext that will not decrypt
 * gives an empty optional with the OpenSSL error queue cleared.
 */
#include "crypto/rsa_oaep.h"

#include <openssl/err.h>
#include <openssl/rsa.h>

#include "crypto/crypto_error.h"
#include "crypto/evp_handles.h"

namespace corvexa::crypto {
namespace {

// Hands the raw key to a shared_ptr whose deleter, OpenSslDeleter<EVP_PKEY_free>, runs once the
// last copy is gone.
std::shared_ptr<EVP_PKEY> share(EVP_PKEY* key) {
    return {key, OpenSslDeleter<EVP_PKEY_free>{}};
}

// Builds a new context for every operation, so calls on different threads never share one; a null
// context throws.
PKeyContext context_for(EVP_PKEY* key) {
    PKeyContext context{EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr)};
    if (!context) {
        throw_openssl_error("EVP_PKEY_CTX_new_from_pkey");
    }
    return context;
}

// OAEP with SHA-256 for both the digest and MGF1; no label.
bool use_oaep_sha256(EVP_PKEY_CTX* context) {
    // Padding is set first because the two digest settings are OAEP parameters; && stops at the
    // first setter that fails.
    return EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) == 1 &&
           EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha256()) == 1 &&
           EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha256()) == 1;
}

}  // namespace

RsaPrivateKey generate_rsa_key(int modulus_bits) {
    const PKeyContext context{EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)};
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1) {
        throw_openssl_error("RSA keygen init");
    }
    const BigNumber exponent{BN_new()};
    if (!exponent || BN_set_word(exponent.get(), kRsaPublicExponent) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), modulus_bits) != 1 ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context.get(), exponent.get()) != 1) {
        throw_openssl_error("RSA keygen parameters");
    }
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_generate(context.get(), &key) != 1) {
        throw_openssl_error("RSA keygen");
    }
    return RsaPrivateKey{share(key)};
}

Task<RsaPrivateKey> generate_rsa_key_on(ThreadPool& pool) {
    return run_on_pool(pool, [] { return generate_rsa_key(); });
}

RsaPublicKey public_half(const RsaPrivateKey& key) {
    return RsaPublicKey{key.key};
}

int modulus_bits(const RsaPublicKey& key) {
    return EVP_PKEY_get_bits(key.key.get());
}

Bytes rsa_oaep_encrypt(const RsaPublicKey& key, ByteView plaintext) {
    const PKeyContext context = context_for(key.key.get());
    // Init failures throw, because they concern the key or the library rather than the input.
    if (EVP_PKEY_encrypt_init(context.get()) != 1 || !use_oaep_sha256(context.get())) {
        throw_openssl_error("RSA-OAEP encrypt init");
    }
    std::size_t length = 0;
    // This first call passes a null output and only asks for the size; the second call writes, and
    // resize trims to the length it reports.
    if (EVP_PKEY_encrypt(context.get(), nullptr, &length, plaintext.data(), plaintext.size()) !=
        1) {
        throw_openssl_error("RSA-OAEP encrypt size");
    }
    Bytes ciphertext(length);
    if (EVP_PKEY_encrypt(context.get(), ciphertext.data(), &length, plaintext.data(),
                         plaintext.size()) != 1) {
        throw_openssl_error("RSA-OAEP encrypt");
    }
    ciphertext.resize(length);
    return ciphertext;
}

std::optional<SecureBytes> rsa_oaep_decrypt(const RsaPrivateKey& key, ByteView ciphertext) {
    const PKeyContext context = context_for(key.key.get());
    // Init failures still throw; only failures caused by the ciphertext itself become an empty
    // result.
    if (EVP_PKEY_decrypt_init(context.get()) != 1 || !use_oaep_sha256(context.get())) {
        throw_openssl_error("RSA-OAEP decrypt init");
    }
    std::size_t length = 0;
    if (EVP_PKEY_decrypt(context.get(), nullptr, &length, ciphertext.data(), ciphertext.size()) !=
        1) {
        // Clears the queued OpenSSL errors so that a later throw_openssl_error does not report
        // this expected failure.
        ERR_clear_error();
        return std::nullopt;
    }
    SecureBytes plaintext(length);
    // Fails for a ciphertext of another key or an altered one: an expected outcome.
    if (EVP_PKEY_decrypt(context.get(), plaintext.data(), &length, ciphertext.data(),
                         ciphertext.size()) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    plaintext.resize(length);
    return plaintext;
}

}  // namespace corvexa::crypto
