/*
 * Checks the secure content format used for chat messages. encrypt_content turns a JSON object
 * into an object holding only an encrypt_data string, whose first 32 characters are a lowercase
 * hex vector, fresh on each call, and decrypt_content gives the object back under the same key.
 * Payloads that do not decrypt under the given keys give nullopt, and plain content passes through
 * untouched. decrypt_records replaces a record's content only when it decrypts. When several keys
 * are given they are tried in turn, so content written under an earlier key still reads.
 */
#include "messages/secure_content.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "crypto/random.h"

namespace corvexa::messages {
namespace {

using nlohmann::json;

class SecureContent : public ::testing::Test {
  protected:
    // A fresh random 32-byte key for each test; a 16-byte key is one of the refused cases below.
    crypto::Bytes key_ = crypto::random_bytes(32);
    // Non-ASCII letters and markup in the text check that the round trip gives back the object
    // exactly.
    json content_ = {{"text", "Привет <b>there</b>"}, {"client_id", "c-1"}};
};

TEST_F(SecureContent, EncryptedContentHasOnlyThePayloadAndDecryptsBack) {
    const json encrypted = encrypt_content(content_, key_);
    ASSERT_EQ(encrypted.size(), 1U);
    ASSERT_TRUE(is_encrypted(encrypted));
    const std::string payload = encrypted.at("encrypt_data");
    // No payload is shorter than kShortestPayload, the length that the empty-plaintext test below
    // pins.
    EXPECT_GE(payload.size(), kShortestPayload);
    // Only the first 32 characters are the hex vector; what follows is the ciphertext, which the
    // refusal cases expect as base64.
    for (const char c : payload.substr(0, 32)) {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << payload;
    }
    EXPECT_EQ(decrypt_content(encrypted, key_), content_);
}

TEST_F(SecureContent, EveryEncryptionHasAFreshVector) {
    const std::string first = encrypt_content(content_, key_).at("encrypt_data");
    const std::string second = encrypt_content(content_, key_).at("encrypt_data");
    // Two encryptions of the same content differ in the vector and so in the whole payload, yet
    // both decrypt to the same text.
    EXPECT_NE(first.substr(0, 32), second.substr(0, 32));
    EXPECT_NE(first, second);
    EXPECT_EQ(decrypt_payload(key_, first), decrypt_payload(key_, second));
}

TEST_F(SecureContent, TheShortestPayloadIsOneBlock) {
    EXPECT_EQ(encrypt_payload(key_, "").size(), kShortestPayload);
    EXPECT_EQ(decrypt_payload(key_, encrypt_payload(key_, "")), "");
}

TEST_F(SecureContent, PlainContentPassesUnchanged) {
    EXPECT_EQ(decrypt_content(content_, key_), content_);
    // Content without encrypt_data comes back as it is, an empty object included.
    EXPECT_EQ(decrypt_content(json::object(), key_), json::object());
}

TEST_F(SecureContent, UndecryptablePayloadsAreRefused) {
    const std::string good = encrypt_content(content_, key_).at("encrypt_data");
    const crypto::Bytes other_key = crypto::random_bytes(32);
    const struct {
        const char* name;
        json content;
        crypto::Bytes key;
    } cases[] = {
        {"another key", json{{"encrypt_data", good}}, other_key},
        {"too short", json{{"encrypt_data", good.substr(0, 40)}}, key_},
        {"vector not hex", json{{"encrypt_data", "zz" + good.substr(2)}}, key_},
        {"ciphertext not base64",
         json{{"encrypt_data", good.substr(0, 32) + "!!!!" + good.substr(36)}}, key_},
        {"ciphertext cut", json{{"encrypt_data", good.substr(0, good.size() - 4)}}, key_},
        {"plaintext not an object", json{{"encrypt_data", encrypt_payload(key_, "[1]")}}, key_},
        {"plaintext not json", json{{"encrypt_data", encrypt_payload(key_, "hello")}}, key_},
        {"key of the wrong size", json{{"encrypt_data", good}}, crypto::random_bytes(16)},
    };
    // The cases break one layer each: the key, the payload length, the hex vector, the base64
    // ciphertext and its length, then the decrypted text as JSON and as an object. Every one of
    // them must give nullopt.
    for (const auto& c : cases) {
        EXPECT_EQ(decrypt_content(c.content, c.key), std::nullopt) << c.name;
    }
}

TEST_F(SecureContent, RecordsThatDoNotDecryptKeepTheirEncryptedContent) {
    // Sixty 'a' characters make a payload that does not decrypt; decrypt_records must keep it as
    // it came while the records beside it are decrypted or kept plain.
    const json broken = {{"encrypt_data", std::string(60, 'a')}};
    json records = json::array({
        {{"message_id", 1}, {"content", encrypt_content(content_, key_)}},
        {{"message_id", 2}, {"content", broken}},
        {{"message_id", 3}, {"content", {{"text", "plain"}}}},
    });
    decrypt_records(records, key_);
    EXPECT_EQ(records[0]["content"], content_);
    EXPECT_EQ(records[1]["content"], broken);
    EXPECT_EQ(records[2]["content"]["text"], "plain");
}

TEST_F(SecureContent, SeveralKeysAreTriedInOrder) {
    // Turns the test keys into SecureBytes for the overload that takes a list of keys.
    const auto secure = [](const crypto::Bytes& bytes) {
        return crypto::SecureBytes(bytes.begin(), bytes.end());
    };
    const crypto::SecureBytes current = secure(crypto::random_bytes(32));
    const crypto::SecureBytes earlier = secure(key_);
    const json written_before = encrypt_content(content_, key_);
    struct Case {
        const char* name;
        std::vector<crypto::SecureBytes> keys;
        bool reads;
    };
    // written_before was encrypted under key_, the "earlier" key. It reads whenever earlier is in
    // the list, whatever comes before it, and never with current alone or with no keys.
    const std::vector<Case> cases = {
        {"the current key, then the earlier one", {current, earlier}, true},
        {"the earlier one alone", {earlier}, true},
        {"only the current key", {current}, false},
        {"no key", {}, false},
    };
    for (const Case& c : cases) {
        const auto plain = decrypt_content(written_before, c.keys);
        EXPECT_EQ(plain.has_value(), c.reads) << c.name;
        if (plain) {
            EXPECT_EQ(*plain, content_) << c.name;
        }
    }
    // Even with an empty key list, plain content still passes unchanged.
    EXPECT_EQ(decrypt_content(content_, std::vector<crypto::SecureBytes>{}), content_);

    // One record under the earlier key, one under the current key, and one under a key not in the
    // list: the first two decrypt, and the third keeps its encrypted content.
    json records =
        json::array({{{"content", written_before}},
                     {{"content", encrypt_content(content_, current)}},
                     {{"content", encrypt_content(content_, crypto::random_bytes(32))}}});
    decrypt_records(records, std::vector<crypto::SecureBytes>{current, earlier});
    EXPECT_EQ(records[0]["content"], content_);
    EXPECT_EQ(records[1]["content"], content_);
    EXPECT_TRUE(is_encrypted(records[2]["content"])) << "kept as it came";
}

}  // namespace
}  // namespace corvexa::messages
