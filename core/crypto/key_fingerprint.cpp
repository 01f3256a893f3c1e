/*
 * Hashes a public key's modulus and exponent texts, joined by a colon, with SHA-256 and returns
 * the digest in lower-case hex. The JSON overload first accepts a JWK object or its text through
 * parse_jwk_text. The texts are hashed as they stand, so "n" "abc" and "e" "AQAB" hash "abc:AQAB",
 * and a padded and an unpadded text of the same number give different fingerprints.
 */
#include "crypto/key_fingerprint.h"

#include "crypto/hex.h"
#include "crypto/jwk.h"
#include "crypto/sha256.h"

namespace corvexa::crypto {

std::string key_fingerprint(std::string_view n, std::string_view e) {
    std::string text;
    text.reserve(n.size() + 1 + e.size());
    text.append(n).append(":").append(e);
    return to_hex(sha256(as_bytes(text)));
}

std::optional<std::string> key_fingerprint(const nlohmann::json& public_jwk) {
    const auto jwk = parse_jwk_text(public_jwk);
    if (!jwk) {
        return std::nullopt;
    }
    const auto n = jwk->find("n");
    const auto e = jwk->find("e");
    if (n == jwk->end() || e == jwk->end() || !n->is_string() || !e->is_string()) {
        return std::nullopt;
    }
    return key_fingerprint(n->get_ref<const std::string&>(), e->get_ref<const std::string&>());
}

}  // namespace corvexa::crypto
