// The user's key pair in the store (storedAccount): stored_account_public_key and
// stored_account_private_key, each the JSON text of its JWK (never the object itself).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/task.h"
#include "crypto/rsa_oaep.h"
#include "store/store.h"

namespace corvexa::keys {

// Both halves as JWK texts.
struct KeyPairTexts {
    std::string public_jwk;
    std::string private_jwk;
};

// The JWK text to store for a value from the server or a file: a text holding a JSON object as
// it is, an object as its JSON text. Nothing for anything else.
[[nodiscard]] std::optional<std::string> jwk_text(const nlohmann::json& value);

// The stored texts; nothing when absent (or not a JWK text).
Task<std::optional<std::string>> load_public_key_text(store::Store& store);
Task<std::optional<std::string>> load_private_key_text(store::Store& store);

Task<> store_key_pair(store::Store& store, KeyPairTexts pair);
Task<> store_public_key_text(store::Store& store, std::string text);
Task<> store_private_key_text(store::Store& store, std::string text);

// The fingerprint of the stored public key; nothing when there is none.
Task<std::optional<std::string>> own_fingerprint(store::Store& store);

// Imports a private JWK text; nothing when it is not a usable RSA-OAEP private key. CPU work
// (run it on the pool).
[[nodiscard]] std::optional<crypto::RsaPrivateKey> import_private_key_text(
    const std::string& private_jwk);

}  // namespace corvexa::keys
