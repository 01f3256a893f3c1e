/*
 * Finds the key each text mode needs and passes it, with the text, to crypto::encrypt_text or
 * crypto::decrypt_text. mode_key serves both directions. Device mode takes the device key, which
 * is worked out from the device id and kept in services.device_key once the user agent is known.
 * Passphrase mode reads the stored private JWK, first creating and saving a key pair when none is
 * stored. Only making that key pair can end a call early, with NoResult or an error.
 */
#include "keys/text_encryption_service.h"

#include "crypto/jwk.h"
#include "keys/key_pair.h"
#include "keys/stored_key_pair.h"
#include "store/device_id.h"

namespace corvexa::keys {
namespace {

// The key of the mode, as crypto::encrypt_text takes it: raw bytes or the passphrase's text.
// NoResult/Error when making the pk key pair ended so.
Task<Result<crypto::SecureBytes>> mode_key(KeyServices& services, crypto::TextKeyMode mode,
                                           std::optional<crypto::SecureBytes> chat_key,
                                           CancellationScope scope) {
    // Device and ChatKey return from inside the switch; only Passphrase breaks out to the key-pair
    // code below.
    switch (mode) {
        case crypto::TextKeyMode::Device:
            co_return co_await device_key(services);
        case crypto::TextKeyMode::ChatKey:
            // A missing chat key becomes empty bytes, the same empty key the passphrase path
            // returns when it finds nothing.
            co_return chat_key.value_or(crypto::SecureBytes{});
        case crypto::TextKeyMode::Passphrase:
            break;
    }
    auto private_jwk = co_await load_private_key_text(services.api.store);
    if (!private_jwk) {
        // Runs only when nothing is stored; the scope goes here because creating the pair is the
        // one step that can stop the call.
        Result<Done> made = co_await create_store_and_save_key_pair(services, std::move(scope));
        if (made.is_no_result()) {
            co_return NoResult{};
        }
        if (made.is_error()) {
            co_return made.error();
        }
        // Creation reports only Done, so the new private key is read back from the store.
        private_jwk = co_await load_private_key_text(services.api.store);
    }
    // If the text is still absent after creation, jwk stays empty and the call ends with empty
    // bytes.
    const auto jwk =
        private_jwk ? crypto::parse_jwk_text(nlohmann::json(*private_jwk)) : std::nullopt;
    const auto passphrase = jwk ? crypto::pk_passphrase(*jwk) : std::nullopt;
    if (!passphrase) {
        co_return crypto::SecureBytes{};  // counts as no key
    }
    co_return crypto::SecureBytes(passphrase->begin(), passphrase->end());
}

}  // namespace

Task<std::string> device_id(KeyServices& services) {
    // Without a user-agent callback the id is loaded with an empty user agent.
    std::string user_agent = services.user_agent ? services.user_agent() : std::string();
    co_return co_await store::load_device_id(services.api.store, std::move(user_agent));
}

Task<crypto::SecureBytes> device_key(KeyServices& services) {
    // The outer dereference reaches the shared slot, so a key kept here serves every later call on
    // these services.
    if (*services.device_key) {
        co_return **services.device_key;
    }
    const std::string id = co_await device_id(services);
    crypto::SecureBytes key = crypto::device_key(id);
    // Kept once the UI has told its user agent: the id is final from then on.
    if (services.user_agent && !services.user_agent().empty()) {
        *services.device_key = key;
    }
    co_return key;
}

Task<Result<std::string>> encrypt_text(KeyServices& services, std::string text,
                                       crypto::TextKeyMode mode,
                                       std::optional<crypto::SecureBytes> chat_key,
                                       CancellationScope scope) {
    Result<crypto::SecureBytes> key =
        co_await mode_key(services, mode, std::move(chat_key), std::move(scope));
    // With no value, an error is passed on as that error and anything else becomes NoResult.
    if (!key.has_value()) {
        co_return key.is_error() ? Result<std::string>(key.error()) : NoResult{};
    }
    // Empty key bytes from ChatKey or Passphrase still reach the crypto call, which receives them
    // like any other key.
    co_return crypto::encrypt_text(text, mode, key.value());
}

Task<Result<std::string>> decrypt_text(KeyServices& services, std::string encrypted,
                                       crypto::TextKeyMode mode,
                                       std::optional<crypto::SecureBytes> chat_key,
                                       CancellationScope scope) {
    Result<crypto::SecureBytes> key =
        co_await mode_key(services, mode, std::move(chat_key), std::move(scope));
    if (!key.has_value()) {
        co_return key.is_error() ? Result<std::string>(key.error()) : NoResult{};
    }
    co_return crypto::decrypt_text(encrypted, mode, key.value());
}

}  // namespace corvexa::keys
