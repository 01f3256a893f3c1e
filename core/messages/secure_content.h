// The content of secure chats. An encrypted content travels and is stored on the service as
// {"encrypt_data": payload}; the payload is a fresh 16-byte initialisation vector in 32 lower-case
// hex digits immediately followed by the standard Base64 of the content's JSON text, encrypted
// with AES-256-CBC (PKCS#7 padding) under the chat key. The chat key and the decrypted contents
// stay in the core.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crypto/bytes.h"
#include "crypto/secure_bytes.h"

namespace corvexa::messages {

inline constexpr std::string_view kEncryptedField = "encrypt_data";

// The shortest payload: the vector's 32 hex digits and one Base64 block of 16 bytes.
inline constexpr std::size_t kShortestPayload = 32 + 24;

// The payload of `plaintext` under a 32-byte chat key, with a fresh vector.
[[nodiscard]] std::string encrypt_payload(crypto::ByteView chat_key, std::string_view plaintext);

// The plaintext of a payload; nothing when the key is not 32 bytes, the payload is malformed or
// it does not decrypt.
[[nodiscard]] std::optional<std::string> decrypt_payload(crypto::ByteView chat_key,
                                                         std::string_view payload);

// Whether a content is an encrypted one (an object with a text `encrypt_data`).
[[nodiscard]] bool is_encrypted(const nlohmann::json& content);

// {"encrypt_data": payload of the content's JSON text}.
[[nodiscard]] nlohmann::json encrypt_content(const nlohmann::json& content,
                                             crypto::ByteView chat_key);

// A content without `encrypt_data` unchanged; an encrypted one decrypted and parsed. Nothing when
// it does not decrypt or its plaintext is not a JSON object: "Error decrypting value" goes to the
// error console (never the key, the payload or the plaintext).
[[nodiscard]] std::optional<nlohmann::json> decrypt_content(const nlohmann::json& content,
                                                            crypto::ByteView chat_key);

// As above with the first of the keys that decrypts it, tried in order (a chat's current key,
// then its earlier ones). Nothing when none does (logged once) or there is no key (not logged).
[[nodiscard]] std::optional<nlohmann::json> decrypt_content(
    const nlohmann::json& content, std::span<const crypto::SecureBytes> chat_keys);

// Each record's `content` decrypted with the key; a record whose content does not decrypt keeps
// its encrypted content (the conversation shows it as undecryptable).
void decrypt_records(nlohmann::json& records, crypto::ByteView chat_key);
// The same with the first of the keys that decrypts each record.
void decrypt_records(nlohmann::json& records, std::span<const crypto::SecureBytes> chat_keys);

}  // namespace corvexa::messages
