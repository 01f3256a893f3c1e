/*
 * Implements the two encrypted-text forms on top of AES-256-CBC, random bytes, hex and Base64.
 * Each encryption draws a fresh random vector or salt. Decryption checks lengths and encodings,
 * decrypts, and passes the result through utf8_text, which turns a failed decryption or non-UTF-8
 * bytes into nothing. The passphrase form derives its key and vector into a DerivedKey that wipes
 * itself when destroyed, using MD5 and AES-256-CBC handles that are fetched once per process.
 */
#include "crypto/text_forms.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

#include "crypto/aes_cbc.h"
#include "crypto/base64.h"
#include "crypto/crypto_error.h"
#include "crypto/evp_handles.h"
#include "crypto/hex.h"
#include "crypto/random.h"
#include "crypto/secure_bytes.h"

namespace corvexa::crypto {
namespace {

// Key and vector of the passphrase form, side by side (EVP_BytesToKey fills both at once).
struct DerivedKey {
    std::array<std::uint8_t, kAes256KeySize> key{};
    std::array<std::uint8_t, kAesBlockSize> vector{};
    DerivedKey() = default;
    // Copying is deleted so the key material exists in one place and is wiped exactly once, by the
    // destructor.
    DerivedKey(const DerivedKey&) = delete;
    DerivedKey& operator=(const DerivedKey&) = delete;
    DerivedKey(DerivedKey&&) = delete;
    DerivedKey& operator=(DerivedKey&&) = delete;
    ~DerivedKey() {
        OPENSSL_cleanse(key.data(), key.size());
        OPENSSL_cleanse(vector.data(), vector.size());
    }
};

const EVP_MD* md5_algorithm() {
    // Fetched on first use and kept for the process. If the fetch fails, the static stays empty,
    // so every call reaches the error path.
    static const FetchedDigest algorithm{EVP_MD_fetch(nullptr, "MD5", nullptr)};
    if (!algorithm) {
        throw_openssl_error("EVP_MD_fetch MD5");
    }
    return algorithm.get();
}

const EVP_CIPHER* aes256_cbc_cipher() {
    static const FetchedCipher algorithm{EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr)};
    if (!algorithm) {
        throw_openssl_error("EVP_CIPHER_fetch AES-256-CBC");
    }
    return algorithm.get();
}

// With one iteration, EVP_BytesToKey reads an 8-byte salt and returns the key length, 32, on
// success. Any other return value is treated as failure.
void derive_from_passphrase(std::string_view passphrase, ByteView salt, DerivedKey& out) {
    const int length =
        EVP_BytesToKey(aes256_cbc_cipher(), md5_algorithm(), salt.data(),
                       reinterpret_cast<const unsigned char*>(passphrase.data()),
                       static_cast<int>(passphrase.size()), 1, out.key.data(), out.vector.data());
    if (length != static_cast<int>(kAes256KeySize)) {
        throw_openssl_error("EVP_BytesToKey");
    }
}

std::optional<std::string> utf8_text(std::optional<Bytes> plaintext) {
    if (!plaintext) {
        return std::nullopt;
    }
    std::string text(as_text(*plaintext));
    if (!is_valid_utf8(text)) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

std::string encrypt_raw_key_form(Aes256Key key, std::string_view text) {
    std::array<std::uint8_t, kAesBlockSize> vector{};
    fill_random(vector);
    return to_hex(vector) + base64_encode(aes256_cbc_encrypt(key, vector, as_bytes(text)));
}

std::optional<std::string> decrypt_raw_key_form(Aes256Key key, std::string_view encrypted) {
    // The first 32 characters are the vector's hex. A text of 32 characters or fewer has no
    // ciphertext, so it is rejected.
    if (encrypted.size() <= kVectorHexSize) {
        return std::nullopt;
    }
    const auto vector = from_hex(encrypted.substr(0, kVectorHexSize));
    const auto ciphertext = base64_decode(encrypted.substr(kVectorHexSize));
    // Non-hex characters in the prefix or invalid Base64 after it make the text malformed.
    if (!vector || !ciphertext) {
        return std::nullopt;
    }
    return utf8_text(
        aes256_cbc_decrypt(key, CbcVector(vector->data(), kAesBlockSize), *ciphertext));
}

std::string encrypt_passphrase_form(std::string_view passphrase, std::string_view text) {
    // Random filler that decrypt_passphrase_form skips without reading; it plays no part in
    // deriving the key.
    std::array<std::uint8_t, kAesBlockSize> prefix{};
    fill_random(prefix);
    // Layout: 8 magic bytes, 8 salt bytes, then the ciphertext. For "x", padding gives one 16-byte
    // block, so the buffer is 32 bytes, its Base64 is 44 characters and the whole text is 76
    // characters.
    Bytes salted(kSaltedMagic.begin(), kSaltedMagic.end());
    salted.resize(kSaltedMagic.size() + kSaltSize);
    const std::span<std::uint8_t> salt(salted.data() + kSaltedMagic.size(), kSaltSize);
    fill_random(salt);
    DerivedKey derived;
    derive_from_passphrase(passphrase, salt, derived);
    const Bytes ciphertext = aes256_cbc_encrypt(derived.key, derived.vector, as_bytes(text));
    salted.insert(salted.end(), ciphertext.begin(), ciphertext.end());
    return to_hex(prefix) + base64_encode(salted);
}

std::optional<std::string> decrypt_passphrase_form(std::string_view passphrase,
                                                   std::string_view encrypted) {
    if (encrypted.size() <= kVectorHexSize) {
        return std::nullopt;
    }
    const auto salted = base64_decode(encrypted.substr(kVectorHexSize));
    const std::size_t header = kSaltedMagic.size() + kSaltSize;
    // Requires at least one byte after the 16-byte header, which also keeps the 8-byte magic
    // comparison in bounds.
    if (!salted || salted->size() <= header ||
        !std::equal(kSaltedMagic.begin(), kSaltedMagic.end(), salted->begin())) {
        return std::nullopt;
    }
    const ByteView all(*salted);
    DerivedKey derived;
    // The salt is read from bytes 8 to 15 and the ciphertext from byte 16 on.
    derive_from_passphrase(passphrase, all.subspan(kSaltedMagic.size(), kSaltSize), derived);
    return utf8_text(aes256_cbc_decrypt(derived.key, derived.vector, all.subspan(header)));
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80U) {
            ++i;
            continue;
        }
        // Example: the bytes C3 A9 have one continuation byte. The code starts at 0x03 and becomes
        // (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so the pair is accepted.
        if ((lead & 0xE0U) == 0xC0U) {
            extra = 1;
            code = lead & 0x1FU;
            minimum = 0x80U;
        } else if ((lead & 0xF0U) == 0xE0U) {
            extra = 2;
            code = lead & 0x0FU;
            minimum = 0x800U;
        } else if ((lead & 0xF8U) == 0xF0U) {
            extra = 3;
            code = lead & 0x07U;
            minimum = 0x10000U;
        } else {
            // Continuation bytes 0x80 to 0xBF and bytes 0xF8 and above cannot start a sequence.
            return false;
        }
        // Rejects a sequence that would run past the end, such as a lone C3 as the last byte.
        if (i + extra >= text.size()) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0U) != 0x80U) {
                return false;
            }
            code = (code << 6U) | (next & 0x3FU);
        }
        // Rejects overlong forms such as C0 80 (code 0, below 0x80), leads F5 to F7 whose code
        // passes U+10FFFF, and encoded surrogates.
        if (code < minimum || code > 0x10FFFFU || (code >= 0xD800U && code <= 0xDFFFU)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace corvexa::crypto
