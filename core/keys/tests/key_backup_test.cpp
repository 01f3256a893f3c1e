// The key backup screen's methods against the devserver.
#include <fstream>
#include <sstream>

#include "against_devserver.h"
#include "crypto/jwk.h"
#include "crypto/key_fingerprint.h"
#include "crypto/key_wrap.h"
#include "keys/key_calls.h"
#include "keys/key_pair.h"

namespace corvexa::keys::testing {
namespace {

// Reads the file in binary mode through its stream buffer, so the bytes come back exactly as
// written, with no newline translation, and can be compared with the stored key text character for
// character.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Fixture for the backup screen's bridge methods: each test starts signed in with a key pair
// already made, and can read the server's copy of the key record through server_record.
class KeyBackup : public AgainstDevserver {
  protected:
    // Signed in with a key pair made, stored and saved (as registration leaves it).
    void sign_in_with_keys(const std::string& username) {
        sign_in(username);
        // Turns the backup switch on before the pair is made, so the first status reports
        // backupOnServer as true.
        put(account::kStoreKeyBackupOnServer, true);
        // An ASSERT inside a helper returns only from the helper; the calling test carries on and
        // fails on its own later checks.
        ASSERT_TRUE(run_on_loop(loop_, ensure_key_pair(services_, {})).has_value());
    }

    // Flattens this account's server key record to JSON. A failed fetch and an account with no
    // record both give null. An absent public half becomes an empty string, and an absent private
    // half becomes null, which the tests use to see that the server copy is gone.
    json server_record() {
        const auto record = run_on_loop(loop_, fetch_server_key_record(api_, {}));
        if (!record.has_value() || !record.value()) {
            return nullptr;
        }
        return {{"key_id", record.value()->key_id},
                {"public_key", record.value()->public_jwk.value_or("")},
                {"private_key",
                 record.value()->private_jwk ? json(*record.value()->private_jwk) : json()}};
    }
};

TEST_F(KeyBackup, StatusShowsTheKeysTheSwitchAndTheRecordsTime) {
    sign_in_with_keys("alice");
    const json status = method_value("keys.status");

    EXPECT_EQ(status["deviceKey"], true);
    EXPECT_EQ(status["privateKey"], true);
    EXPECT_EQ(status["backupOnServer"], true);
    EXPECT_EQ(status["publicKey"], stored(account::kPublicKey));
    EXPECT_EQ(status["fingerprint"], *crypto::key_fingerprint(stored(account::kPublicKey)));
    // lastUpdated comes as a number; the label is that time formatted for display.
    ASSERT_TRUE(status["lastUpdated"].is_number());
    const std::string label = status["lastUpdatedLabel"];
    // A well-formed label such as "05.03.2024 14:07:09" is 19 characters long.
    ASSERT_EQ(label.size(), 19U);  // dd.MM.yyyy HH:mm:ss
    // Indexes 2 and 5 hold the dots, 10 the space, and 13 and 16 the colons, so joining those five
    // characters gives ".. ::" whatever the digits are.
    EXPECT_EQ(label.substr(2, 1) + label.substr(5, 1) + label.substr(10, 1) + label.substr(13, 1) +
                  label.substr(16, 1),
              ".. ::");
    // The status never carries the private key.
    const std::string private_text = stored(account::kPrivateKey);
    // The private JWK's "d" member is searched for in the whole dumped status. npos means the
    // secret exponent appears nowhere in it.
    EXPECT_EQ(status.dump().find(json::parse(private_text)["d"].get<std::string>()),
              std::string::npos);
}

TEST_F(KeyBackup, AServerBackupIsStoredOnEntryAndMissingKeysClearTheFlag) {
    sign_in_with_keys("bob");
    const json private_key = stored(account::kPrivateKey);

    // Another device of bob's: nothing stored yet; the server's backup is taken.
    forget(account::kPublicKey);
    // With both halves gone, the store looks like that of a device that never held the keys. The
    // status call then takes the server's backup and stores it, so the stored private text equals
    // the original one.
    forget(account::kPrivateKey);
    EXPECT_EQ(method_value("keys.status")["privateKey"], true);
    EXPECT_EQ(stored(account::kPrivateKey), private_key);

    // Without a server backup and without a local private key: the keys are missing.
    const json record = server_record();
    // Once the server's private copy and the local one are both gone, no private key exists
    // anywhere. The status then answers false for the private key and the backup, null for the
    // public key, and removes the switch from the store.
    ASSERT_TRUE(
        run_on_loop(loop_, delete_server_private_key(api_, record["key_id"], {})).has_value());
    forget(account::kPrivateKey);
    const json status = method_value("keys.status");
    EXPECT_EQ(status["privateKey"], false);
    EXPECT_EQ(status["backupOnServer"], false);
    EXPECT_TRUE(status["publicKey"].is_null());
    EXPECT_TRUE(stored(account::kStoreKeyBackupOnServer).is_null());  // the flag is removed
    // The public key text stored again by the first status call stays in the store, even though
    // the answer shows none.
    EXPECT_TRUE(stored(account::kPublicKey).is_string());
}

TEST_F(KeyBackup, DownloadWritesTheStoredTextAndRestoringItGivesTheSameText) {
    sign_in_with_keys("carol");
    const json private_key = stored(account::kPrivateKey);

    // The fixture's dialog answers downloads/private_key.txt for the suggested name, so the method
    // reports saved as true.
    EXPECT_EQ(method_value("keys.downloadBackup"), json({{"saved", true}}));
    EXPECT_EQ(suggested_names(), std::vector<std::string>{"private_key.txt"});
    const std::filesystem::path file = downloads_ / "private_key.txt";
    EXPECT_EQ(file_text(file), private_key.get<std::string>());
    // Masking with perms::all keeps only the permission bits. They must be exactly owner read and
    // write, which is 0600, with no group or other bits.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    forget(account::kPrivateKey);
    // The restore takes the file's text from the "text" parameter and stores it back unchanged.
    const json status = method_value("keys.restoreBackup", {{"text", file_text(file)}});
    EXPECT_EQ(status["privateKey"], true);
    EXPECT_EQ(stored(account::kPrivateKey), private_key);

    // From now on the dialog answers nullopt, so the same method reports saved as false instead of
    // failing.
    cancel_save_dialogs();
    EXPECT_EQ(method_value("keys.downloadBackup"), json({{"saved", false}}));
}

TEST_F(KeyBackup, ARestoreFileThatIsNotThePrivateKeyChangesNothing) {
    sign_in_with_keys("dave");
    const json private_key = stored(account::kPrivateKey);
    // A valid key of a different pair. A restore must accept only the key that belongs to this
    // account.
    const crypto::RsaPrivateKey other = crypto::generate_rsa_key(2048);
    json no_d = json::parse(private_key.get<std::string>());
    // Keeps every public member but drops the private exponent.
    no_d.erase("d");

    json tiny_d = json::parse(private_key.get<std::string>());
    for (const char* member : {"p", "q", "dp", "dq", "qi"}) {
        tiny_d.erase(member);
    }
    tiny_d["d"] = "Aw";  // d = 3, no CRT members
    json one_bit_modulus = json::parse(private_key.get<std::string>());
    one_bit_modulus["n"] = "AQ";
    std::string deep_objects;
    // 100,000 unclosed `{"a":` openings: never valid JSON, and nested 100,000 deep.
    for (int i = 0; i < 100'000; ++i) {
        deep_objects += R"({"a":)";
    }

    // Ten texts, every one to be refused: not JSON, an array, a bare RSA header, a key without d,
    // another pair's key, deep arrays, deep objects, a one-megabyte modulus, a tiny d and a
    // one-bit modulus.
    const std::string files[] = {
        "not json at all",
        "[1, 2, 3]",
        R"({"kty":"RSA"})",
        no_d.dump(),
        crypto::export_private_jwk(other).dump(),  // a key of another pair
        std::string(100'000, '[') + std::string(100'000, ']'),
        deep_objects,
        R"({"kty":"RSA","n":")" + std::string(1024 * 1024, 'A') + R"("})",
        tiny_d.dump(),
        one_bit_modulus.dump(),
    };
    // After each refusal the stored private key must still equal the original, so a failed restore
    // writes nothing.
    for (const std::string& text : files) {
        const Result<json> result = call_method("keys.restoreBackup", {{"text", text}});
        EXPECT_TRUE(result.is_error()) << text.substr(0, 80);
        EXPECT_EQ(stored(account::kPrivateKey), private_key);
    }
    // Each refusal must log exactly one debug line that starts with the prefix, so the count
    // equals std::size(files), which is 10.
    const auto lines = logs_.debug();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.starts_with("Error reading or parsing the file:|");
                            }),
              static_cast<std::ptrdiff_t>(std::size(files)));
    for (const std::string& line : lines) {  // the reason only, never the file's text
        EXPECT_EQ(line.find("not json at all"), std::string::npos) << line;
    }
    // A params object without "text" is refused as well.
    EXPECT_TRUE(call_method("keys.restoreBackup", {{"file", "x"}}).is_error());
}

TEST_F(KeyBackup, SwitchingOffDeletesTheServerCopyAndOffersTheFileSwitchingOnSavesIt) {
    sign_in_with_keys("erin");
    method_value("keys.status");

    // Switching off deletes the server's private copy and saves the key to a file through the
    // dialog, so savedFile is true. The local key stays in place.
    const json off = method_value("keys.setBackup", {{"enabled", false}});
    EXPECT_EQ(off["savedFile"], true);
    EXPECT_EQ(off["backupOnServer"], false);
    EXPECT_EQ(off["privateKey"], true);  // still held here
    EXPECT_EQ(suggested_names(), std::vector<std::string>{"private_key.txt"});
    EXPECT_EQ(file_text(downloads_ / "private_key.txt"),
              stored(account::kPrivateKey).get<std::string>());
    // The switch is stored as false here. This differs from the missing-keys case above, where it
    // is removed and reads as null.
    EXPECT_EQ(stored(account::kStoreKeyBackupOnServer), false);
    EXPECT_TRUE(server_record()["private_key"].is_null());

    // Switching on uploads the local private text again, so the server's private_key equals the
    // stored text. No file is offered, so savedFile is false.
    const json on = method_value("keys.setBackup", {{"enabled", true}});
    EXPECT_EQ(on["backupOnServer"], true);
    EXPECT_EQ(on["savedFile"], false);
    EXPECT_EQ(stored(account::kStoreKeyBackupOnServer), true);
    EXPECT_EQ(server_record()["private_key"], stored(account::kPrivateKey));
}

TEST_F(KeyBackup, ReissueRewrapsEveryChatKeySoTheNewKeyUnwrapsThem) {
    sign_in_with_keys("frank");
    const json old_public = stored(account::kPublicKey);
    const auto old_key = crypto::import_public_jwk(json::parse(old_public.get<std::string>()));
    ASSERT_TRUE(old_key);
    std::vector<crypto::SecureBytes> chat_keys;
    // Plants three chat keys, for chats 1 to 3, on the devserver, each wrapped with the old public
    // key.
    for (int chat = 1; chat <= 3; ++chat) {
        chat_keys.push_back(crypto::new_chat_key());
        dev(net::HttpMethod::Post, "/dev/keys/symmetric",
            {{"username", "frank"},
             {"chat_id", chat},
             {"symmetric_key", crypto::wrap_chat_key(chat_keys.back(), *old_key)}});
    }
    method_value("keys.status");

    const json status = method_value("keys.reissue");

    // Every progress update must report 6 steps. The step numbers must arrive in order from 1 to
    // 6, none skipped or repeated.
    std::vector<int> steps;
    for (const json& update : published()) {
        if (update["type"] == "keys.reissueProgress") {
            EXPECT_EQ(update["steps"], 6);
            steps.push_back(update["step"]);
        }
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    const json new_public = stored(account::kPublicKey);
    EXPECT_NE(new_public, old_public);
    EXPECT_EQ(status["publicKey"], new_public);
    // Both halves on the server must match the new pair stored on this device.
    EXPECT_EQ(server_record()["public_key"], new_public);
    EXPECT_EQ(server_record()["private_key"], stored(account::kPrivateKey));

    const auto new_private = import_private_key_text(stored(account::kPrivateKey));
    ASSERT_TRUE(new_private);
    const json record = server_record();
    // The listing keeps its order, so entry i belongs to chat i + 1. For example, i = 0 is chat 1.
    const auto keys = run_on_loop(loop_, fetch_symmetric_keys(api_, record["key_id"], {}));
    ASSERT_TRUE(keys.has_value());
    ASSERT_EQ(keys.value().size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(keys.value()[i]["chat_id"], i + 1);  // other fields kept
        // The new private key must unwrap every rewrapped entry back to the original chat key
        // bytes.
        EXPECT_EQ(crypto::unwrap_chat_key(keys.value()[i]["symmetric_key"].get<std::string>(),
                                          *new_private),
                  chat_keys[i]);
    }
}

TEST_F(KeyBackup, AReissueThatCannotLoadTheChatKeysChangesNothing) {
    sign_in_with_keys("grace");
    method_value("keys.status");
    const json public_key = stored(account::kPublicKey);
    const json private_key = stored(account::kPrivateKey);
    // Makes the devserver answer 404 on the symmetric-key listing, so the reissue fails while
    // loading the chat keys.
    dev(net::HttpMethod::Post, "/dev/faults",
        {{"path", "/api-general/key/v1/get-symmetric-keys/{key_id}/"}, {"status", 404}});

    EXPECT_TRUE(call_method("keys.reissue").is_error());
    // Neither half stored here nor the server's public key may change when the reissue fails at
    // that step.
    EXPECT_EQ(stored(account::kPublicKey), public_key);
    EXPECT_EQ(stored(account::kPrivateKey), private_key);
    EXPECT_EQ(server_record()["public_key"], public_key);
}

TEST_F(KeyBackup, AChatKeyThatDoesNotUnwrapStopsTheReissueBeforeTheServerChanges) {
    sign_in_with_keys("heidi");
    const crypto::RsaPrivateKey stranger = crypto::generate_rsa_key(2048);
    // A chat key wrapped for an unrelated pair's public key, which this account's private key
    // cannot unwrap. No chat_id is given.
    dev(net::HttpMethod::Post, "/dev/keys/symmetric",
        {{"username", "heidi"},
         {"symmetric_key",
          crypto::wrap_chat_key(crypto::new_chat_key(), crypto::public_half(stranger))}});
    const json public_key = stored(account::kPublicKey);

    const Result<json> result = call_method("keys.reissue");
    ASSERT_TRUE(result.is_error());
    // The error message must name the entry, as "symmetric key 0" for this single planted entry.
    EXPECT_NE(result.error().message.find("symmetric key 0"), std::string::npos);
    EXPECT_EQ(stored(account::kPublicKey), public_key);
    // The server still holds the old public key, so the failed unwrap stopped the reissue before
    // any upload.
    EXPECT_EQ(server_record()["public_key"], public_key);
}

}  // namespace
}  // namespace corvexa::keys::testing
