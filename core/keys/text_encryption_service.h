// The text-encryption service: encrypt(text, mode, key) and decrypt(encrypted text, mode, key).
// The modes (crypto/text_encryption.h) take their key from:
//  - Device: the device key, SHA-256 of this device's id, made once and kept in memory only;
//  - Passphrase ("pk"): the first 32 characters of the stored private JWK's "d"; when no private
//    key is stored, a key pair is first made, stored and saved (replacing the stored public key
//    and the server copy);
//  - ChatKey ("isk"): the caller's 32 bytes.
// A failure to decrypt only fails the call; nothing stored changes.
#pragma once

#include <optional>
#include <string>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "crypto/secure_bytes.h"
#include "crypto/text_encryption.h"
#include "keys/key_services.h"

namespace corvexa::keys {

// "<uuid>_web_<os part>" (store/device_id.h), from the UI's user agent.
Task<std::string> device_id(KeyServices& services);

Task<crypto::SecureBytes> device_key(KeyServices& services);

Task<Result<std::string>> encrypt_text(KeyServices& services, std::string text,
                                       crypto::TextKeyMode mode,
                                       std::optional<crypto::SecureBytes> chat_key,
                                       CancellationScope scope);

Task<Result<std::string>> decrypt_text(KeyServices& services, std::string encrypted,
                                       crypto::TextKeyMode mode,
                                       std::optional<crypto::SecureBytes> chat_key,
                                       CancellationScope scope);

}  // namespace corvexa::keys
