/*
 * Routes text encryption and decryption to the matching form in text_forms.h, after a key check
 * that runs before any cipher work. A missing key writes its debug line and fails with
 * kNoKeyMessage. A decryption that yields nothing becomes kUndecryptableMessage with no log line.
 * The helpers beside these map a mode name to its mode, derive the device key from a device id and
 * derive the pk passphrase from a private JWK.
 */
#include "crypto/text_encryption.h"

#include "base/log.h"
#include "crypto/aes_gcm.h"
#include "crypto/sha256.h"
#include "crypto/text_forms.h"

namespace corvexa::crypto {
namespace {

// Passphrase mode accepts any non-empty key. The raw-key modes need exactly 32 bytes, so a 16-byte
// key is treated as missing.
bool has_key(TextKeyMode mode, ByteView key) {
    return mode == TextKeyMode::Passphrase ? !key.empty() : key.size() == kAes256KeySize;
}

Error failure(std::string_view message) {
    return Error{.status = 0, .message = std::string(message), .body = nullptr};
}

}  // namespace

std::optional<TextKeyMode> text_key_mode(std::string_view name) {
    if (name.empty()) {
        return TextKeyMode::Device;
    }
    if (name == "pk") {
        return TextKeyMode::Passphrase;
    }
    if (name == "isk") {
        return TextKeyMode::ChatKey;
    }
    return std::nullopt;
}

SecureBytes device_key(std::string_view device_id) {
    const Sha256Digest digest = sha256(as_bytes(device_id));
    return SecureBytes(digest.begin(), digest.end());
}

std::optional<std::string> pk_passphrase(const nlohmann::json& private_jwk) {
    if (!private_jwk.is_object()) {
        return std::nullopt;
    }
    const auto d = private_jwk.find("d");
    if (d == private_jwk.end() || !d->is_string() ||
        d->get_ref<const std::string&>().size() < kPassphraseSize) {
        return std::nullopt;
    }
    // A 44-character d yields its first 32 characters; a 31-character d was already rejected
    // above.
    return d->get_ref<const std::string&>().substr(0, kPassphraseSize);
}

Result<std::string> encrypt_text(std::string_view text, TextKeyMode mode, ByteView key) {
    if (!has_key(mode, key)) {
        debug_log(std::string(kEncryptNoKeyLine));
        return failure(kNoKeyMessage);
    }
    if (mode == TextKeyMode::Passphrase) {
        return encrypt_passphrase_form(as_text(key), text);
    }
    return encrypt_raw_key_form(Aes256Key(key.data(), kAes256KeySize), text);
}

Result<std::string> decrypt_text(std::string_view encrypted, TextKeyMode mode, ByteView key) {
    if (!has_key(mode, key)) {
        debug_log(std::string(kDecryptNoKeyLine));
        return failure(kNoKeyMessage);
    }
    auto text = mode == TextKeyMode::Passphrase
                    ? decrypt_passphrase_form(as_text(key), encrypted)
                    : decrypt_raw_key_form(Aes256Key(key.data(), kAes256KeySize), encrypted);
    if (!text) {
        return failure(kUndecryptableMessage);
    }
    return std::move(*text);
}

}  // namespace corvexa::crypto
