// The text-encryption service's cipher step, once the key of its mode is at hand:
//  - Device: the device key (SHA-256 of the device id), raw-key form;
//  - Passphrase ("pk"): the first 32 characters of the private JWK's "d", passphrase form;
//  - ChatKey ("isk"): the caller's 32-byte key, raw-key form.
// Obtaining the key (the device id, the stored private key, creating a pair when there is none)
// is the service's other half, in keys/text_encryption_service.h.
//
// A missing key (only possible in isk mode, when the caller passes none) writes the debug line
// "encrypt() → no key, skipping encryption" or "decrypt() → no key, skipping decryption" and fails.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "crypto/bytes.h"
#include "crypto/secure_bytes.h"

namespace corvexa::crypto {

enum class TextKeyMode { Device, Passphrase, ChatKey };

inline constexpr std::string_view kEncryptNoKeyLine = "encrypt() → no key, skipping encryption";
inline constexpr std::string_view kDecryptNoKeyLine = "decrypt() → no key, skipping decryption";
inline constexpr std::string_view kNoKeyMessage = "no key";
inline constexpr std::string_view kUndecryptableMessage = "the text does not decrypt";

// The mode named "" (device key), "pk" or "isk"; nothing for any other name.
[[nodiscard]] std::optional<TextKeyMode> text_key_mode(std::string_view name);

// The device key: the SHA-256 digest of the device id's UTF-8 text.
[[nodiscard]] SecureBytes device_key(std::string_view device_id);

inline constexpr std::size_t kPassphraseSize = 32;

// The pk passphrase: the first 32 characters of the private JWK's "d"; nothing when the JWK has
// no "d" text of at least that length.
[[nodiscard]] std::optional<std::string> pk_passphrase(const nlohmann::json& private_jwk);

// `key`: 32 bytes in the Device and ChatKey modes, the passphrase's text in Passphrase mode; a
// key that is empty (or of another size in the raw-key modes) counts as missing.
[[nodiscard]] Result<std::string> encrypt_text(std::string_view text, TextKeyMode mode,
                                               ByteView key);
// Fails with kUndecryptableMessage when the text is malformed, does not decrypt under the key or
// does not decrypt to UTF-8 text.
[[nodiscard]] Result<std::string> decrypt_text(std::string_view encrypted, TextKeyMode mode,
                                               ByteView key);

}  // namespace corvexa::crypto
