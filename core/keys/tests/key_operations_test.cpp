// The key pair operations, the key service's scoping and the text-encryption service against the
// devserver.
#include "against_devserver.h"
#include "crypto/jwk.h"
#include "crypto/key_wrap.h"
#include "crypto/text_forms.h"
#include "keys/key_calls.h"
#include "keys/key_endpoints.h"
#include "keys/key_pair.h"
#include "keys/text_encryption_service.h"
#include "net/endpoint.h"
#include "store/device_id.h"

namespace corvexa::keys::testing {
namespace {

using crypto::TextKeyMode;

// Uses the shared devserver setup as it stands. Each test signs in by itself, or stays signed out
// on purpose.
class KeyOperations : public AgainstDevserver {};

TEST_F(KeyOperations, EnsureKeyPairMakesStoresAndSavesOnceOnly) {
    sign_in("alice");
    // The first call makes the pair, stores both halves and saves them to the server.
    ASSERT_TRUE(run_on_loop(loop_, ensure_key_pair(services_, {})).has_value());

    const json public_text = stored(account::kPublicKey);
    const json private_text = stored(account::kPrivateKey);
    // Both halves are stored as JSON strings that hold the JWK text, never as parsed objects.
    ASSERT_TRUE(public_text.is_string());  // JSON texts, never objects
    ASSERT_TRUE(private_text.is_string());
    const auto public_key = crypto::import_public_jwk(json::parse(public_text.get<std::string>()));
    ASSERT_TRUE(public_key);
    // A newly made pair has a 4096-bit modulus.
    EXPECT_EQ(crypto::modulus_bits(*public_key), 4096);
    EXPECT_TRUE(import_private_key_text(private_text));

    const auto record = run_on_loop(loop_, fetch_server_key_record(api_, {}));
    ASSERT_TRUE(record.has_value() && record.value());
    // The server's record holds the same two texts as the store, byte for byte.
    EXPECT_EQ(record.value()->public_jwk, public_text);
    EXPECT_EQ(record.value()->private_jwk, private_text);

    // A second call finds the stored pair and keeps it, so the public text is unchanged.
    ASSERT_TRUE(run_on_loop(loop_, ensure_key_pair(services_, {})).has_value());
    EXPECT_EQ(stored(account::kPublicKey), public_text);
}

TEST_F(KeyOperations, AdoptingTheServersRecordStoresItsHalvesAsTexts) {
    sign_in("bob");
    ServerKeyRecord record{.key_id = 7,
                           .last_updated = 1700000000,
                           .public_jwk = R"({"e":"AQAB","kty":"RSA","n":"abc"})",
                           .private_jwk = std::nullopt};
    // A record with no private half stores the public text as given and leaves the private key
    // absent, so it reads as null.
    run_on_loop(loop_, adopt_server_key_record(store_, record));
    EXPECT_EQ(stored(account::kPublicKey), R"({"e":"AQAB","kty":"RSA","n":"abc"})");
    EXPECT_TRUE(stored(account::kPrivateKey).is_null());

    // A server that sends the JWK as an object: stored as its text all the same.
    const auto parsed = parse_server_key_record(json::array(
        {{{"key_id", 1},
          {"last_updated", 5},
          {"data", {{"public_key", {{"n", "x"}, {"e", "AQAB"}}}, {"private_key", nullptr}}}}}));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->public_jwk, R"({"e":"AQAB","n":"x"})");
    EXPECT_FALSE(parsed->private_jwk);
    EXPECT_FALSE(parse_server_key_record(json::array()));
}

TEST_F(KeyOperations, PublicKeysOfUsersListEachUsersKeys) {
    sign_in("carol");
    ASSERT_TRUE(run_on_loop(loop_, ensure_key_pair(services_, {})).has_value());
    const json carol_key = stored(account::kPublicKey);
    // Creates a second account that has never made keys.
    dev(net::HttpMethod::Post, "/dev/accounts", {{"username", "dave"}});  // no keys yet

    const auto answer =
        run_on_loop(loop_, fetch_public_keys_of_users(api_, {"carol", "dave", "nobody"}, {}));
    ASSERT_TRUE(answer.has_value());
    // The known user lists its one key, the keyless user an empty array, and the unknown user is
    // left out of the answer.
    EXPECT_EQ(answer.value(), json({{"carol", {carol_key}}, {"dave", json::array()}}));
}

TEST_F(KeyOperations, NobodyReachesAnotherUsersPrivateKey) {
    sign_in("erin");
    ASSERT_TRUE(run_on_loop(loop_, ensure_key_pair(services_, {})).has_value());
    const auto erins = run_on_loop(loop_, fetch_server_key_record(api_, {}));
    const json erins_key_id = erins.value()->key_id;

    // Signing in stores the second account's tokens over the first, so every call after this is
    // made as that account.
    sign_in("mallory");
    const auto mallorys = run_on_loop(loop_, fetch_server_key_record(api_, {}));
    ASSERT_TRUE(mallorys.has_value());
    EXPECT_FALSE(mallorys.value());  // erin's record is not hers

    // The delete, the listing and the update on the first account's key_id must each fail with
    // status 404 for the second account.
    const auto deleted = run_on_loop(loop_, delete_server_private_key(api_, erins_key_id, {}));
    ASSERT_TRUE(deleted.is_error());
    EXPECT_EQ(deleted.error().status, 404);
    const auto listed = run_on_loop(loop_, fetch_symmetric_keys(api_, erins_key_id, {}));
    ASSERT_TRUE(listed.is_error());
    EXPECT_EQ(listed.error().status, 404);
    const auto updated = run_on_loop(
        loop_, update_symmetric_keys(api_, erins_key_id, json::array(),
                                     KeyPairTexts{.public_jwk = "{}", .private_jwk = "{}"}, {}));
    ASSERT_TRUE(updated.is_error());
    EXPECT_EQ(updated.error().status, 404);

    // Back as the first account, its private copy is still on the server, so none of the refused
    // calls changed it.
    sign_in("erin");
    const auto again = run_on_loop(loop_, fetch_server_key_record(api_, {}));
    EXPECT_TRUE(again.value()->private_jwk.has_value());
}

TEST_F(KeyOperations, SavingWithoutATokenEndsQuietlyAndAServerRefusalPropagates) {
    put(account::kPublicKey, R"({"e":"AQAB","kty":"RSA","n":"abc"})");
    // No tokens are stored yet, so saving ends with no result rather than an error.
    EXPECT_TRUE(run_on_loop(loop_, save_key_pair(api_, {})).is_no_result());  // not signed in

    sign_in("frank");
    put(account::kPublicKey, "not a JWK");
    // A public key text that is not a JWK also gives no result: nothing is sent.
    EXPECT_TRUE(run_on_loop(loop_, save_key_pair(api_, {})).is_no_result());  // nothing to save
    const auto refused =
        run_on_loop(loop_, save_key_pair_texts(api_, "[1]", std::nullopt, CancellationScope{}));
    ASSERT_TRUE(refused.is_error());
    EXPECT_EQ(refused.error().status, 400);
}

TEST_F(KeyOperations, PkModeMakesAndSavesAKeyPairWhenNoneIsStored) {
    sign_in("grace");
    // Passphrase mode with no stored pair makes one first, stores it and saves its public half to
    // the server.
    const auto encrypted = run_on_loop(
        loop_, encrypt_text(services_, "[\"contact\"]", TextKeyMode::Passphrase, std::nullopt, {}));
    ASSERT_TRUE(encrypted.has_value());

    const json private_text = stored(account::kPrivateKey);
    ASSERT_TRUE(private_text.is_string());
    const auto record = run_on_loop(loop_, fetch_server_key_record(api_, {}));
    EXPECT_EQ(record.value()->public_jwk, stored(account::kPublicKey));
    // The passphrase is the first 32 characters of the private key's "d" member. Decrypting with
    // it outside the service must give the plain text back.
    const std::string passphrase =
        json::parse(private_text.get<std::string>())["d"].get<std::string>().substr(0, 32);
    EXPECT_EQ(crypto::decrypt_passphrase_form(passphrase, encrypted.value()), "[\"contact\"]");

    const auto decrypted = run_on_loop(
        loop_,
        decrypt_text(services_, encrypted.value(), TextKeyMode::Passphrase, std::nullopt, {}));
    ASSERT_TRUE(decrypted.has_value());
    EXPECT_EQ(decrypted.value(), "[\"contact\"]");
    // Decrypting reuses the pair that encrypting made; no second pair is created.
    EXPECT_EQ(stored(account::kPrivateKey), private_text);  // made once
}

TEST_F(KeyOperations, DeviceModeUsesTheSha256OfTheDeviceIdAndIskNeedsTheCallersKey) {
    const std::string id = run_on_loop(loop_, device_id(services_));
    // The device id carries the platform part of the fixture's user agent, with spaces and the
    // semicolon turned into underscores.
    EXPECT_NE(id.find("_web_X11_Linux_x86_64"), std::string::npos) << id;
    const auto encrypted =
        run_on_loop(loop_, encrypt_text(services_, "value", TextKeyMode::Device, std::nullopt, {}));
    ASSERT_TRUE(encrypted.has_value());
    // The device key comes from the id, and its 32 bytes serve as an AES-256 key that must open
    // the device-mode form.
    const crypto::SecureBytes key = crypto::device_key(id);
    EXPECT_EQ(crypto::decrypt_raw_key_form(crypto::Aes256Key(key.data(), 32), encrypted.value()),
              "value");

    const auto no_key = run_on_loop(
        loop_, decrypt_text(services_, encrypted.value(), TextKeyMode::ChatKey, std::nullopt, {}));
    ASSERT_TRUE(no_key.is_error());
    EXPECT_EQ(logs_.debug().back(), "|decrypt() → no key, skipping decryption");
    const auto wrong_key =
        run_on_loop(loop_, decrypt_text(services_, encrypted.value(), TextKeyMode::ChatKey,
                                        crypto::new_chat_key(), {}));
    EXPECT_TRUE(wrong_key.is_error());
}

}  // namespace
}  // namespace corvexa::keys::testing
