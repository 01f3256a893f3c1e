// RSA-OAEP keys as JSON Web Keys, in the form browsers' Web Crypto exports and accepts for
// {name: "RSA-OAEP", hash: "SHA-256"}: "kty" "RSA", the Base64url (unpadded, big-endian, no
// leading zero bytes) members "n" and "e" (and "d", "p", "q", "dp", "dq", "qi" for the private
// half), "alg" "RSA-OAEP-256", "ext" true, and "key_ops" ["encrypt"] or ["decrypt"].
//
// Import follows Web Crypto's checks: "kty" must be "RSA"; "alg", "use" and "key_ops" may be
// absent, but when present must be "RSA-OAEP-256", "enc" and a list naming the operation; the
// private members "p", "q", "dp", "dq", "qi" come all together or not at all.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "crypto/rsa_oaep.h"

namespace corvexa::crypto {

inline constexpr std::string_view kJwkAlgorithm = "RSA-OAEP-256";

[[nodiscard]] nlohmann::json export_public_jwk(const RsaPublicKey& key);
[[nodiscard]] nlohmann::json export_private_jwk(const RsaPrivateKey& key);

// Why a JWK was refused, in words fit for the debug log and for the person (no key material).
struct KeyRefusal {
    std::string reason;
};

// The key, or why the JWK is not an RSA key usable for this operation. Besides the members'
// form, the numbers are checked (crypto/rsa_key_checks.h): a key that imports here encrypts
// and decrypts without failing.
[[nodiscard]] std::variant<RsaPublicKey, KeyRefusal> read_public_jwk(const nlohmann::json& jwk);
[[nodiscard]] std::variant<RsaPrivateKey, KeyRefusal> read_private_jwk(const nlohmann::json& jwk);

// The same without the reason: nothing when the JWK is refused.
[[nodiscard]] std::optional<RsaPublicKey> import_public_jwk(const nlohmann::json& jwk);
[[nodiscard]] std::optional<RsaPrivateKey> import_private_jwk(const nlohmann::json& jwk);

// The key as stored: the JSON text of the JWK object (a JSON object given in place of the text is
// taken as it is). Nothing when the text is not a JSON object.
[[nodiscard]] std::optional<nlohmann::json> parse_jwk_text(const nlohmann::json& stored);

}  // namespace corvexa::crypto
