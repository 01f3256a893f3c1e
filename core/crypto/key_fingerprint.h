// The fingerprint that names a public key in key maps: the lower-case hex SHA-256 digest of the
// JWK's "n", ":" and its "e", both exactly as they stand in the JWK.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace corvexa::crypto {

[[nodiscard]] std::string key_fingerprint(std::string_view n, std::string_view e);

// Of a public JWK (object, or its JSON text); nothing when "n" or "e" is missing or not a text.
[[nodiscard]] std::optional<std::string> key_fingerprint(const nlohmann::json& public_jwk);

}  // namespace corvexa::crypto
