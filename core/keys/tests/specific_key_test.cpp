// Key maps (`specific_key`) and chat keys: parsing, the own entry, a member with two devices, and
// the pieces whose absence gives no key.
#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "base/testing/run_on_loop.h"
#include "base/testing/temp_dir.h"
#include "crypto/base64.h"
#include "crypto/jwk.h"
#include "crypto/key_fingerprint.h"
#include "crypto/key_wrap.h"
#include "keys/key_pair.h"
#include "keys/rewrap.h"
#include "keys/specific_key.h"
#include "store/keys/account.h"

namespace corvexa::keys {
namespace {

using nlohmann::json;
namespace account = store::keys::account;

// One device: its own store holding one key pair.
class Device {
  public:
    // Stores both halves of the pair as texts in a fresh store that lives in this device's own
    // temporary folder.
    explicit Device(const crypto::RsaPrivateKey& key) : pair_(key_pair_texts(key)) {
        store_.run_blocking([&](store::SyncStore& store) {
            store.set(store::Record::Account, account::kPublicKey, pair_.public_jwk);
            store.set(store::Record::Account, account::kPrivateKey, pair_.private_jwk);
        });
    }

    // Runs obtain_chat_key on this device's loop and store. It gives nullopt whenever any piece
    // needed to unwrap is missing.
    std::optional<crypto::SecureBytes> chat_key(const json& specific_key) {
        return corvexa::testing::run_on_loop(loop_, obtain_chat_key(store_, pool_, specific_key));
    }
    void forget(std::string_view key) {
        store_.run_blocking(
            [&](store::SyncStore& store) { store.remove(store::Record::Account, key); });
    }
    [[nodiscard]] const KeyPairTexts& pair() const { return pair_; }
    [[nodiscard]] std::string fingerprint() const {
        // The fingerprint of this device's public text, under which a map holds this device's
        // entry.
        return *crypto::key_fingerprint(json(pair_.public_jwk));
    }

  private:
    KeyPairTexts pair_;
    // Declared before store_, so the folder exists when the store opens and outlives it on
    // destruction.
    corvexa::testing::TempDir dir_;
    EventLoop loop_;  // before the store and the pool: their threads finish while it exists
    store::Store store_{dir_.path()};
    ThreadPool pool_{1};
};

// Two 2048-bit pairs for the suite (the size does not matter to these rules).
class KeyMaps : public ::testing::Test {
  protected:
    // Generated once for the whole suite and shared by every test. The raw pointers are deleted in
    // TearDownTestSuite.
    static void SetUpTestSuite() {
        first_ = new crypto::RsaPrivateKey(crypto::generate_rsa_key(2048));
        second_ = new crypto::RsaPrivateKey(crypto::generate_rsa_key(2048));
    }
    static void TearDownTestSuite() {
        delete first_;
        delete second_;
    }
    static inline crypto::RsaPrivateKey* first_ = nullptr;   // NOLINT: shared by the suite
    static inline crypto::RsaPrivateKey* second_ = nullptr;  // NOLINT
};

// Concatenates piece times times; zero or fewer repetitions give an empty string.
std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(KeyMapParsing, AcceptsObjectsJsonTextAndTheSingleQuotedForm) {
    const json map = {{"f1", "w1"}, {"f2", "w2"}};
    struct Case {
        const char* name;
        json specific_key;
        std::optional<json> expected;
    };
    // Objects, JSON text and the single-quoted form all give the same map. Everything else gives
    // nullopt, including unclosed, unbounded or deeply nested texts.
    const Case cases[] = {
        {"object", map, map},
        {"JSON text", json(map.dump()), map},
        {"single-quoted names and values", json("{'f1': 'w1', 'f2': 'w2'}"), map},
        {"single-quoted after a comma", json(R"({"f1": "w1", 'f2': 'w2'})"), map},
        {"empty map", json("{}"), json::object()},
        {"null", json(), std::nullopt},
        {"number", json(3), std::nullopt},
        {"list text", json("[\"f1\"]"), std::nullopt},
        {"text of a text", json("\"{}\""), std::nullopt},
        {"not JSON, not single-quoted", json("f1=w1"), std::nullopt},
        {"quotes but not around a name", json("{f1: 'w1'}"), std::nullopt},
        {"wrapped in single quotes", json("'{\"f1\":\"w1\"}'"), std::nullopt},
        // Hostile texts: read in one pass (no regular expression to overflow the stack), and
        // no parse recursing without bound.
        {"an opening quote never closed", json("{'" + std::string(27'000, 'a')), std::nullopt},
        {"30,000 quoted names without a colon", json(repeated(",'a'", 30'000)), std::nullopt},
        {"100,000 nested arrays", json(std::string(100'000, '[') + std::string(100'000, ']')),
         std::nullopt},
        {"100,000 nested objects, single-quoted", json(repeated("{'a':", 100'000)), std::nullopt},
    };
    for (const Case& c : cases) {
        // std::optional<json> compares equal to nullopt only when parsing gave nothing, so every
        // rejection is checked exactly.
        EXPECT_EQ(parse_key_map(c.specific_key), c.expected) << c.name;
    }
}

TEST(KeyMapParsing, TheOwnEntryIsFoundByFingerprintInEveryForm) {
    // The fingerprint of a public key with n "abc" and e "AQAB". It serves as the key of this
    // device's own entry.
    const std::string mine = crypto::key_fingerprint("abc", "AQAB");
    const json map = {{"other", "wrapped-for-other"}, {mine, "wrapped-for-me"}};
    std::string single_quoted = map.dump();
    // Turning every double quote into a single quote gives the single-quoted form of the same map.
    std::replace(single_quoted.begin(), single_quoted.end(), '"', '\'');

    EXPECT_EQ(own_wrapped_key(map, mine), "wrapped-for-me");
    EXPECT_EQ(own_wrapped_key(json(map.dump()), mine), "wrapped-for-me");
    EXPECT_EQ(own_wrapped_key(json(single_quoted), mine), "wrapped-for-me");
    EXPECT_FALSE(own_wrapped_key(json{{"other", "x"}}, mine));
    // A missing fingerprint, a non-string value such as 42 and unparsable text each give no
    // wrapped key.
    EXPECT_FALSE(own_wrapped_key(json{{mine, 42}}, mine));
    EXPECT_FALSE(own_wrapped_key(json("garbage"), mine));
}

TEST_F(KeyMaps, AMemberWithTwoDevicesHasTwoEntriesAndEachDeviceFindsItsOwn) {
    Device laptop(*first_);
    Device phone(*second_);
    const crypto::SecureBytes chat_key = crypto::new_chat_key();
    const json public_keys = {laptop.pair().public_jwk, phone.pair().public_jwk};

    // One entry per public key, keyed by its fingerprint. The two wrapped values differ because
    // each is wrapped for a different key.
    const json map = key_map_for(chat_key, public_keys);
    ASSERT_EQ(map.size(), 2U);
    EXPECT_TRUE(map.contains(laptop.fingerprint()));
    EXPECT_TRUE(map.contains(phone.fingerprint()));
    EXPECT_NE(map[laptop.fingerprint()], map[phone.fingerprint()]);

    // Each device finds its own entry and unwraps it to the same chat key.
    EXPECT_EQ(laptop.chat_key(map), chat_key);
    EXPECT_EQ(phone.chat_key(map), chat_key);
    std::string single_quoted = map.dump();
    std::replace(single_quoted.begin(), single_quoted.end(), '"', '\'');
    EXPECT_EQ(phone.chat_key(json(single_quoted)), chat_key);
}

TEST_F(KeyMaps, EveryMissingPieceGivesNoChatKey) {
    Device device(*first_);
    const crypto::SecureBytes chat_key = crypto::new_chat_key();
    const json own_map = key_map_for(chat_key, json::array({device.pair().public_jwk}));

    // A map without this device's fingerprint.
    EXPECT_FALSE(
        device.chat_key(key_map_for(chat_key, json::array({key_pair_texts(*second_).public_jwk}))));
    // This device's fingerprint, but wrapped for another key.
    const json misfiled = {
        {device.fingerprint(),
         *wrap_chat_key_for(chat_key, json(key_pair_texts(*second_).public_jwk))}};
    // The entry sits under this device's fingerprint, but its own private key cannot unwrap it.
    EXPECT_FALSE(device.chat_key(misfiled));
    EXPECT_FALSE(device.chat_key(json()));  // no map at all

    // Without its private key, the device gets nothing even from a map made for its own pair.
    device.forget(account::kPrivateKey);
    EXPECT_FALSE(device.chat_key(own_map));
    Device other(*first_);
    // A second device with the same pair, but without its stored public key, also gets nothing
    // from that map.
    other.forget(account::kPublicKey);
    EXPECT_FALSE(other.chat_key(own_map));
}

TEST_F(KeyMaps, KeysThatCannotBeUsedAreLeftOutOfAMap) {
    const crypto::SecureBytes chat_key = crypto::new_chat_key();
    // One member's unusable key (its numbers cannot encrypt) leaves only that key out.
    const json good = json::parse(key_pair_texts(*first_).public_jwk);
    const auto with_modulus = [&good](const crypto::Bytes& modulus) {
        json jwk = good;
        jwk["n"] = crypto::base64url_encode(modulus);
        return jwk;
    };
    // Clearing the lowest bit of the last, least significant byte makes the modulus even.
    auto even = crypto::base64url_decode(good["n"].get<std::string>()).value();
    even.back() &= 0xFEU;
    // Three unusable moduli: the single byte 1, the even one, and 4096 bytes of 0xFF. Wrapping
    // fails for each.
    const json unusable[] = {with_modulus({1}), with_modulus(even),
                             with_modulus(crypto::Bytes(4096, 0xFF))};
    for (const json& jwk : unusable) {
        EXPECT_FALSE(wrap_chat_key_for(chat_key, jwk)) << jwk["n"].get<std::string>().size();
    }
    const json map = key_map_for(
        chat_key, json::array({unusable[0], key_pair_texts(*first_).public_jwk, "not a key",
                               R"({"kty":"EC"})", unusable[1], unusable[2]}));
    EXPECT_EQ(map.size(), 1U);
    EXPECT_FALSE(wrap_chat_key_for(chat_key, json("not a key")));
    // A 2048-bit block is 256 bytes, and Base64 with padding gives ceil(256 / 3) * 4 = 86 * 4 =
    // 344 characters.
    EXPECT_EQ(wrap_chat_key_for(chat_key, json::parse(key_pair_texts(*first_).public_jwk))->size(),
              344U);  // 2048-bit block in Base64
}

TEST_F(KeyMaps, RewrappingKeepsOtherFieldsAndFailsWholeOnABadEntry) {
    const crypto::SecureBytes chat_key = crypto::new_chat_key();
    const json keys = {
        {{"id", 1},
         {"chat_id", 10},
         {"symmetric_key", crypto::wrap_chat_key(chat_key, crypto::public_half(*first_))}},
    };
    const Result<json> rewrapped =
        rewrap_symmetric_keys(keys, *first_, crypto::public_half(*second_));
    ASSERT_TRUE(rewrapped.has_value());
    EXPECT_EQ(rewrapped.value()[0]["id"], 1);
    EXPECT_EQ(rewrapped.value()[0]["chat_id"], 10);
    EXPECT_EQ(
        crypto::unwrap_chat_key(rewrapped.value()[0]["symmetric_key"].get<std::string>(), *second_),
        chat_key);

    json bad = keys;
    // An entry with no symmetric_key makes the whole call an error, not just that entry.
    bad.push_back({{"id", 2}});
    EXPECT_TRUE(rewrap_symmetric_keys(bad, *first_, crypto::public_half(*second_)).is_error());
    // The wrong private key for unwrapping and an object instead of a list each give an error as
    // well.
    EXPECT_TRUE(rewrap_symmetric_keys(keys, *second_, crypto::public_half(*first_)).is_error());
    EXPECT_TRUE(
        rewrap_symmetric_keys(json::object(), *first_, crypto::public_half(*second_)).is_error());
}

}  // namespace
}  // namespace corvexa::keys
