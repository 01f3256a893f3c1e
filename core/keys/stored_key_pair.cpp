/*
 * Reads and writes the key pair's two account records. Loads pass the stored value through
 * jwk_text, so a stored object comes back as its text, and anything that is not an object or a JWK
 * text reads as absent. Writes store the given texts unchecked. own_fingerprint and
 * import_private_key_text build on the loaded or given texts.
 */
#include "keys/stored_key_pair.h"

#include "crypto/jwk.h"
#include "crypto/key_fingerprint.h"
#include "store/keys/account.h"

namespace corvexa::keys {
namespace {

using nlohmann::json;
namespace account = store::keys::account;

Task<std::optional<std::string>> load_jwk_text(store::Store& store, std::string_view key) {
    const json stored = co_await store.get(store::Record::Account, key);
    co_return jwk_text(stored);
}

}  // namespace

std::optional<std::string> jwk_text(const json& value) {
    if (value.is_object()) {
        // An object is dumped as compact JSON text.
        return value.dump();
    }
    // A text is kept only when parse_jwk_text accepts it; any other text counts as absent.
    if (value.is_string() && crypto::parse_jwk_text(value)) {
        return value.get<std::string>();
    }
    return std::nullopt;
}

Task<std::optional<std::string>> load_public_key_text(store::Store& store) {
    return load_jwk_text(store, account::kPublicKey);
}

Task<std::optional<std::string>> load_private_key_text(store::Store& store) {
    return load_jwk_text(store, account::kPrivateKey);
}

Task<> store_key_pair(store::Store& store, KeyPairTexts pair) {
    // Two separate writes, public half first.
    co_await store.set(store::Record::Account, account::kPublicKey, std::move(pair.public_jwk));
    co_await store.set(store::Record::Account, account::kPrivateKey, std::move(pair.private_jwk));
}

// The text is not checked; a text that is not a JWK later reads as absent through jwk_text.
Task<> store_public_key_text(store::Store& store, std::string text) {
    return store.set(store::Record::Account, account::kPublicKey, std::move(text));
}

Task<> store_private_key_text(store::Store& store, std::string text) {
    return store.set(store::Record::Account, account::kPrivateKey, std::move(text));
}

Task<std::optional<std::string>> own_fingerprint(store::Store& store) {
    const auto text = co_await load_public_key_text(store);
    if (!text) {
        co_return std::nullopt;
    }
    // The text is passed as a JSON string, the text form that key_fingerprint is given here.
    co_return crypto::key_fingerprint(json(*text));
}

std::optional<crypto::RsaPrivateKey> import_private_key_text(const std::string& private_jwk) {
    // The text is wrapped as a JSON string for parse_jwk_text, so a text that does not parse gives
    // nothing before any import is tried.
    const auto jwk = crypto::parse_jwk_text(json(private_jwk));
    if (!jwk) {
        return std::nullopt;
    }
    return crypto::import_private_jwk(*jwk);
}

}  // namespace corvexa::keys
