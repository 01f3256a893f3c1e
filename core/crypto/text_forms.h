// The service's two encrypted-text forms, both AES-256-CBC with PKCS#7 padding.
//
// Raw-key form (device key, chat keys): 32 lower-case hex characters of a fresh random 16-byte
// vector, immediately followed by the Base64 text of the ciphertext.
//
// Passphrase form (pk mode): 32 random hex characters (skipped when decrypting), then the Base64
// text of OpenSSL's salted format: "Salted__", an 8-byte random salt and the ciphertext, with key
// and vector derived from passphrase and salt by EVP_BytesToKey (MD5, one iteration), as
// `openssl enc -aes-256-cbc -md md5` and common JavaScript AES libraries do.
//
// Decryption gives the plaintext as text and fails (nothing) when the text is malformed, does not
// decrypt, or does not decrypt to UTF-8: the forms carry no integrity check, so invalid padding or
// text is how a wrong key shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crypto/aes_gcm.h"  // Aes256Key
#include "crypto/bytes.h"

namespace corvexa::crypto {

inline constexpr std::size_t kVectorHexSize = 32;
inline constexpr std::size_t kSaltSize = 8;
inline constexpr std::string_view kSaltedMagic = "Salted__";

[[nodiscard]] std::string encrypt_raw_key_form(Aes256Key key, std::string_view text);
[[nodiscard]] std::optional<std::string> decrypt_raw_key_form(Aes256Key key,
                                                              std::string_view encrypted);

[[nodiscard]] std::string encrypt_passphrase_form(std::string_view passphrase,
                                                  std::string_view text);
[[nodiscard]] std::optional<std::string> decrypt_passphrase_form(std::string_view passphrase,
                                                                 std::string_view encrypted);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
[[nodiscard]] bool is_valid_utf8(std::string_view text);

}  // namespace corvexa::crypto
